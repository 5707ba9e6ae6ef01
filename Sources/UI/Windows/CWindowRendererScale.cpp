// The window renderer's visual scale: L from the host, the user's settings and the primary
// monitor, the pixel factor J from the main window's retina mode.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/App/CAppData.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowSharedData.h"
#include "UI/Windows/MonitorLookup.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

constexpr double kReferenceMonitorSide = 1080; // screen pixels at which the relative setting is 1
constexpr double kScaleStep = 0.05;
constexpr double kMinimumRelativeScale = 0.8;

bool isZeroScale(double value) { return std::abs(value) <= 0x1p-52 * std::abs(value); }

// The setting as a number, 1 when the text is not a complete number.
double readScaleSetting(CAppData& settings, const char* name)
{
    CFlexString text;
    settings.readString(text, name, "1.0");
    bool isValid = false;
    const double value = text.isWide() ? parseDoubleW(text.textW(), &isValid) : parseDoubleA(text.textA(), &isValid);
    return isValid ? value : 1.0;
}

} // namespace

double CWindowRenderer::computeVisualScale(double fixedScale, CAppData& settings)
{
    double scale = fixedScale;
    if (isZeroScale(scale)) {
        CFlexString followsMonitor;
        settings.readString(followsMonitor, "ui-scale-usesr", "true");
        const bool isRelative = followsMonitor != "0" && followsMonitor != "false";
        scale = readScaleSetting(settings, isRelative ? "ui-scale2" : "ui-scale");
        if (isRelative) {
            if (const std::optional<CMonitorInfo> primary = findPrimaryMonitor()) {
                const int32_t side = std::min(primary->rect.width, primary->rect.height);
                if (side != 0)
                    scale *= side / kReferenceMonitorSide;
            }
            scale = kScaleStep * roundHalfAwayDouble(scale / kScaleStep);
            scale = std::max(scale, kMinimumRelativeScale);
        }
    }
    // A scale of 0 or below would divide the layout by zero or turn its sizes negative.
    if (!(scale > 0) || !std::isfinite(scale))
        return 1.0;
    return scale;
}

CErrorChain* CWindowRenderer::updateVisualScale(bool isInitial)
{
    if (!mRootView || !mRootView->mArea)
        return nullptr;
    const double fixedScale = getRoot() ? getRoot()->getAttrDouble("VisualScale") : 0.0;
    double scale = computeVisualScale(fixedScale, CAppDataLocal::instance());
    CWindowRenderer* mainWindow = getMainWindow();
    const double pixelFactor = mainWindow && mainWindow->getAttrBool("is-retina-mode") ? 2.0 : 1.0;
    scale *= pixelFactor;

    CViewArea& area = *mRootView->mArea;
    double* record = area.getScaleRecord();
    if (!isInitial && record[0] == pixelFactor && record[2] == scale)
        return nullptr;
    record[0] = pixelFactor;
    record[1] = 1 / pixelFactor;
    record[2] = scale;
    record[3] = 1 / scale;
    area.setScale(scale, pixelFactor);
    if (isInitial)
        return nullptr;

    if (!mainWindow || !mainWindow->mIsEmbedded)
        mIsScaleChanged = true;
    if (CErrorChain* error = area.updateLayout())
        return QLX_PASS_OBJ(QLX_PASS_OBJ(error, mRootView->getFullName()), getFullName());
    if (CErrorChain* error = updateWindowPlacement())
        return QLX_PASS_OBJ(error, getFullName());
    mRootView->invalidate();
    return nullptr;
}

CErrorChain* CWindowRenderer::attrIsRetinaMode(CAttrValue& value)
{
    // Every window takes its pixel factor from the main window: the main window makes them all
    // recompute.
    CWindowSharedData* sharedData = getSharedData();
    if (sharedData && sharedData->getMainWindow() == this) {
        const int32_t isRetina = value.getBool() ? 1 : 0;
        for (const CFlexString* name : sharedData->getOpenWindows()) {
            auto* window = dynamic_cast<CWindowRenderer*>(findObject(*name));
            if (!window || window == this)
                continue;
            if (CErrorChain* error = window->setAttrInt("is-retina-mode", isRetina, true))
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    if (CErrorChain* error = updateVisualScale(false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
