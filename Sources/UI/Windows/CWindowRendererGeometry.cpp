// The window renderer's geometry events: its origin, its scale and the pull onto its monitor.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CAttrMap.h"

namespace qlx {

namespace {

constexpr int32_t kScaleModeStorePosition = 1; // before the new scale setting is stored
constexpr int32_t kScaleModeRecompute = 2;     // after it

} // namespace

CErrorChain* CWindowRenderer::onUpdateActualPosTimer()
{
    if (CErrorChain* error = updateWindowPosition(true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onUpdateWindowOrigin()
{
    if (CErrorChain* error = updateWindowPosition(false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onUpdatePixelSize()
{
    if (CErrorChain* error = updateVisualScale(false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onUpdateWindowScale(CAttrMap& parameters)
{
    switch (parameters.valueFor("mode").getInt()) {
    case kScaleModeStorePosition:
        saveWindowPosition();
        return nullptr;
    case kScaleModeRecompute: {
        // An embedded main window never moves itself: there is no position to restore.
        CWindowRenderer* mainWindow = getMainWindow();
        if (!mainWindow || !mainWindow->mIsEmbedded)
            mIsScaleChanged = true;
        if (CErrorChain* error = updateVisualScale(false))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    default:
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CWindowRenderer_onUpdateWindowScale_InvalidMode Invalid mode.");
    }
}

CErrorChain* CWindowRenderer::onConstrainWindow()
{
    mIsConstrained = true;
    return nullptr;
}

} // namespace qlx
