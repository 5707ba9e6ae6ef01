// The window renderer's geometry events: its origin, its scale, the pull onto its monitor and the
// program's own moves of the mouse cursor.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Rounding.h"
#include "Platform/NativeWindow.h"
#include "UI/Windows/CWindowSharedData.h"
#include "UI/Windows/MonitorLookup.h"

namespace qlx {

namespace {

constexpr int32_t kScaleModeStorePosition = 1; // before the new scale setting is stored
constexpr int32_t kScaleModeRecompute = 2;     // after it
constexpr double kWrapMargin = 70;             // pixels from a work-area edge that wrap the cursor

} // namespace

CErrorChain* CWindowRenderer::onUpdateActualPosTimer()
{
    if (CErrorChain* error = updateWindowPosition(true))
        return QLX_PASS_OBJ(error, getFullName());
    // The position attributes follow the native window also when no pointer event comes to read
    // it: after the program moved the window itself (the pull back onto its monitor) the pointer
    // may never move again.
    if (!mWindowHandle)
        return nullptr;
    const struct {
        const char* name;
        double value;
    } origin[] = {{"actual-x", mWindowOriginX}, {"actual-y", mWindowOriginY}};
    for (const auto& [name, value] : origin)
        if (!isNearlyEqual(getAttrDouble(name), value))
            if (CErrorChain* error = setAttrDouble(name, value, true))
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

CErrorChain* CWindowRenderer::onMoveMouseCursor(CAttrMap& parameters)
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData)
        return nullptr;
    CHIDInfo& pointer = sharedData->getHIDInfo();
    pointer.setProgramPosition(parameters.valueFor("x").getDouble(), parameters.valueFor("y").getDouble());
    sharedData->mSkipNextMouseMove = true;
    setCursorPos(int32_t(roundHalfAway(pointer.mCursorX)), int32_t(roundHalfAway(pointer.mCursorY)));
    return nullptr;
}

CErrorChain* CWindowRenderer::onWrapAroundMouseCursor()
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData)
        return nullptr;
    double x = sharedData->getHIDInfo().mCursorX;
    double y = sharedData->getHIDInfo().mCursorY;
    const std::optional<CMonitorInfo> monitor = findMonitorAt(int32_t(x), int32_t(y));
    if (!monitor)
        return nullptr;
    const double left = monitor->workRect.x, top = monitor->workRect.y;
    const double right = left + monitor->workRect.width, bottom = top + monitor->workRect.height;
    bool isMoved = false;
    if (x > right - kWrapMargin) {
        x -= right - left - 2 * kWrapMargin;
        isMoved = true;
    }
    // On a work area too narrow for both margins the first step is undone here.
    if (x < left + kWrapMargin) {
        x += right - left - 2 * kWrapMargin;
        isMoved = true;
    }
    if (y > bottom - kWrapMargin) {
        y -= bottom - top - 2 * kWrapMargin;
        if (y < top + kWrapMargin)
            y += bottom - top - 2 * kWrapMargin;
        isMoved = true;
    } else if (y < top + kWrapMargin) {
        y += bottom - top - 2 * kWrapMargin;
        isMoved = true;
    }
    if (!isMoved)
        return nullptr;
    CAttrMap target;
    target.valueFor("x").setDouble(x);
    target.valueFor("y").setDouble(y);
    if (CErrorChain* error = runEvent("move-mouse-cursor", target))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
