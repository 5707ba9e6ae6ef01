#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CClassEventTable.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"

namespace qlx {

CObject* CWindowRenderer::create() { return new CWindowRenderer; }

void CWindowRenderer::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CWindowRenderer::onContentReady>("content-ready");
    table.addEvent<&CWindowRenderer::onUpdateWindowBounds>("update-window-bounds");
}

// Minimal bodies: without a native window there is nothing to open, fit or read.
CErrorChain* CWindowRenderer::onContentReady() { return nullptr; }

CErrorChain* CWindowRenderer::onUpdateWindowBounds() { return nullptr; }

CErrorChain* CWindowRenderer::updateWindowPosition(bool) { return nullptr; }

double CWindowRenderer::getCursorMonitorScale() { return 1.0; }

void CWindowRenderer::getWindowBounds(double& x, double& y, double& width, double& height) const
{
    x = mWindowOriginX;
    y = mWindowOriginY;
    width = height = 0;
    if (!mRootView || !mRootView->mArea)
        return;
    const double inversePixelFactor = mRootView->mArea->getScaleRecord()[1];
    width = mRootView->mArea->getTotalRect().width * inversePixelFactor;
    height = mRootView->mArea->getTotalRect().height * inversePixelFactor;
}

CWindowRenderer* CWindowRenderer::getTopLevelRenderer()
{
    CWindowRenderer* renderer = this;
    // A popup's root view names its opener view, whose window opened it.
    while (renderer->mRootView) {
        CObject* opener = renderer->mRootView->findObject(renderer->mRootView->getAttrString("opener"));
        CView* openerView = dynamic_cast<CView*>(opener);
        CWindowRenderer* outer = openerView ? openerView->getWindowRenderer() : nullptr;
        if (!outer || outer == renderer)
            break;
        renderer = outer;
    }
    return renderer;
}

} // namespace qlx
