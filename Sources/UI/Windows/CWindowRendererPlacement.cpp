// The window renderer's placement: alignment to the opener, the flip above it, centring, the
// pull back onto a monitor and the rectangle given to the native window.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Rounding.h"
#include "Platform/NativeWindow.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowSharedData.h"
#include "UI/Windows/MonitorLookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qlx {

namespace {

constexpr double kFlipMargin = 50;        // screen pixels kept free below a popup, and above it when flipped
constexpr double kPullInSizeLimit = 0.8;  // windows larger than this share of the work area stay
constexpr double kPullInOutside = 2.0 / 3; // share of a window outside its monitor that brings it back
// Added to the cursor position for the "cursor" alignment, so the window's corner lands 5 pixels
// right of the pointer and 3 below it.
constexpr double kCursorOffsetX = 5;
constexpr double kCursorOffsetY = 3;

// The tolerance shrinks with the value itself, so among finite numbers only zero passes; a tiny
// offset such as 1e-9 still counts as an offset.
bool isZero(double value) { return std::abs(value) <= 0x1p-52 * std::abs(value); }

// The tolerance grows with the operands: around 1000 it is about 4e-13, so this absorbs rounding
// in the last bits and not a visible distance. Two zeros compare equal.
bool nearlyEqual(double a, double b) { return std::abs(a - b) <= 0x1p-52 * (std::abs(a) + std::abs(b)); }

// alignWindow rejects a name missing here. A name added here without a branch there would be
// accepted and keep the initial position, as "bottom" does.
const char* const kAlignments[] = {"bottom",         "bottom-center", "bottom-local-center", "center",
                                   "center-overlay", "left",          "right",               "cursor"};

bool isAlignment(const CFlexString& alignment)
{
    return std::any_of(std::begin(kAlignments), std::end(kAlignments),
                       [&](const char* name) { return alignment == name; });
}

} // namespace

// Returns true only when the window has to move. On false the caller must not use x and y: they
// may be unset.
bool CWindowRenderer::findPullInPosition(const CPixelRect& rect, const CPixelRect& work, double& x, double& y)
{
    const double width = rect.width;
    const double height = rect.height;
    // On a work area of 1920 x 1040, a window wider than 1536 or higher than 832 is left where it
    // is, and so is one below a pixel in size.
    if (width > kPullInSizeLimit * work.width || height > kPullInSizeLimit * work.height || width < 1 || height < 1)
        return false;
    // Any overlap past the top edge counts, while the other edges tolerate up to two thirds of the
    // window. With a width of 300 on a work area ending at 1920, x = 1800 puts 180 outside and
    // stays; x = 1830 puts 210 outside and comes back to 1620.
    const bool isOutside = rect.y < work.y || (rect.x + width) - (work.x + work.width) > kPullInOutside * width ||
                           (rect.y + height) - (work.y + work.height) > kPullInOutside * height ||
                           rect.x - work.x < -kPullInOutside * width;
    if (!isOutside)
        return false;
    // Both axes are clamped whichever edge caused the move, so a window pulled down from above the
    // top also loses a small overhang at the side.
    x = std::max<double>(work.x, std::min(work.x + work.width - width, double(rect.x)));
    y = std::max<double>(work.y, std::min(work.y + work.height - height, double(rect.y)));
    return !(nearlyEqual(x, rect.x) && nearlyEqual(y, rect.y));
}

// Measures the native window's real rectangle instead of mPosX and mPosY, so it has an effect only
// once the window exists. The result goes into the "x" and "y" attributes; the members are not
// assigned here. An embedded window is left alone.
CErrorChain* CWindowRenderer::pullIntoMonitor()
{
    CPixelRect rect;
    if (mIsEmbedded || !mWindowHandle || !getWindowRect(WindowHandle(mWindowHandle), rect))
        return nullptr;
    const std::optional<CMonitorInfo> monitor = findNearestMonitor(rect);
    double x, y;
    if (!monitor || !findPullInPosition(rect, monitor->workRect, x, y))
        return nullptr;
    if (CErrorChain* error = setAttrDouble("x", x, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrDouble("y", y, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Brings the native window to the current position and size, and skips the call when nothing
// changed since the last one. sizeChanged is reset first, so it is valid on each return path.
CErrorChain* CWindowRenderer::applyWindowRect(bool& sizeChanged)
{
    sizeChanged = false;
    if (!mRootView || !mRootView->mArea)
        return nullptr;
    // The flag is cleared before the pull, so one request gives one attempt, even if that attempt
    // fails. The pull comes before the rectangle is built so that a position it changes can still
    // be picked up below.
    if (mIsConstrained) {
        mIsConstrained = false;
        if (CErrorChain* error = pullIntoMonitor())
            return QLX_PASS_OBJ(error, getFullName());
    }
    const double inversePixelFactor = mRootView->mArea->getScaleRecord()[1];
    const CAreaRect& size = mRootView->mArea->getClipRect();
    CPixelRect rect;
    rect.width = int32_t(roundHalfAwayDouble(size.width * inversePixelFactor));
    rect.height = int32_t(roundHalfAwayDouble(size.height * inversePixelFactor));
    // An embedded window takes only its size from here; mPosX and mPosY play no part in its
    // rectangle.
    if (!mIsEmbedded) {
        rect.x = int32_t(roundHalfAwayDouble(mPosX));
        rect.y = int32_t(roundHalfAwayDouble(mPosY));
    }
    if (std::memcmp(&rect, &mAppliedRect, sizeof rect) == 0)
        return nullptr;
    // Must be compared before mAppliedRect is overwritten. The new rectangle is then recorded
    // ahead of moveWindow, so a nested call during the move would find it already applied, and it
    // is recorded even without a native window.
    sizeChanged = rect.width != mAppliedRect.width || rect.height != mAppliedRect.height;
    mAppliedRect = rect;
    if (mWindowHandle)
        moveWindow(WindowHandle(mWindowHandle), rect);
    return nullptr;
}

// Recomputes the position of a laid-out window from one of three sources: centred on its parent,
// aligned again from its initial position, or kept and only checked for the flip above the opener.
// A layout without a full pixel in either direction is ignored.
CErrorChain* CWindowRenderer::updateWindowPlacement()
{
    if (getLoadState() < 3 || !mRootView || !mRootView->mArea)
        return nullptr;
    const CAreaRect& size = mRootView->mArea->getClipRect();
    if (size.width < 1 || size.height < 1)
        return nullptr;
    const double pixelFactor = mRootView->mArea->getScaleRecord()[0];
    // Done ahead of the embedded check because an embedded window needs its sector map to follow
    // the size too, though its position is not managed here.
    if (mRootView->mSectorMap)
        mRootView->mSectorMap->resize(mRootView, size.width, size.height, pixelFactor);
    if (mIsEmbedded)
        return nullptr;

    CWindowRenderer* parent = getParentWindow();
    if (parent && parent->mRootView && mRootView->getAttrBool("is-window-centered-at-parent")) {
        // The centring needs the parent's current origin. A failure to refresh it is logged and
        // dropped, and the origin already held is used, so the child still gets a position.
        if (CErrorChain* error = parent->updateWindowPosition(true)) {
            logError(error);
            discardError(error);
        }
        const CAreaRect& parentSize = parent->mRootView->mArea->getClipRect();
        const double parentPixelFactor = parent->mRootView->mArea->getScaleRecord()[0];
        // Each size is divided by its own window's factor, so windows of different scale can be
        // compared. Parent origin 100, parent width 2000 at factor 2 and own width 400 at factor 1
        // give 100 + 0.5 * (1000 - 400) = 400.
        mPosX = parent->mWindowOriginX + 0.5 * (parentSize.width / parentPixelFactor - size.width / pixelFactor);
        mPosY = parent->mWindowOriginY + 0.5 * (parentSize.height / parentPixelFactor - size.height / pixelFactor);
        if (CErrorChain* error = setAttrDouble("x", mPosX, false))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = setAttrDouble("y", mPosY, false))
            return QLX_PASS_OBJ(error, getFullName());
    } else if (mRootView->getAttrBool("is-window-alignment-auto")) {
        // alignWindow ends with fitWindowToMonitor itself, which is why the fit has a branch of
        // its own only for windows that are not realigned.
        if (CErrorChain* error = alignWindow())
            return QLX_PASS_OBJ(error, getFullName());
    } else if (CErrorChain* error = fitWindowToMonitor()) {
        return QLX_PASS_OBJ(error, getFullName());
    }

    const int32_t x = int32_t(roundHalfAwayDouble(mPosX));
    const int32_t y = int32_t(roundHalfAwayDouble(mPosY));
    const int32_t width = int32_t(roundHalfAwayDouble(size.width / pixelFactor));
    const int32_t height = int32_t(roundHalfAwayDouble(size.height / pixelFactor));
    // A new size is applied by the render pass together with the content drawn for it.
    if ((x == mAppliedRect.x && y == mAppliedRect.y) || width != mAppliedRect.width ||
        height != mAppliedRect.height)
        return nullptr;
    bool sizeChanged = false;
    if (CErrorChain* error = applyWindowRect(sizeChanged))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Starts from mInitialX and mInitialY on each call, so repeated calls do not add up their offsets
// and an earlier flip is undone before it is decided anew.
CErrorChain* CWindowRenderer::alignWindow()
{
    if (!mRootView || !mRootView->mArea)
        return nullptr;
    const CAreaRect& size = mRootView->mArea->getClipRect();
    if (size.width < 1 || size.height < 1)
        return nullptr;
    const CFlexString alignment = mRootView->getAttrString("window-alignment");
    if (!isAlignment(alignment))
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CWindow_createWindow_InvalidWinAlign Invalid window alignment '%1'",
                             alignment);
    const double* record = mRootView->mArea->getScaleRecord();
    const double pixelFactor = record[0];
    mPosX = mInitialX;
    mPosY = mInitialY;
    // Returns before the monitor fit and the centring of the main window, so neither changes a
    // cursor position. Without shared data the cursor counts as 0, 0.
    if (alignment == "cursor") {
        CWindowSharedData* sharedData = getSharedData();
        mPosX = (sharedData ? sharedData->getHIDInfo().mCursorX : 0) + kCursorOffsetX;
        mPosY = (sharedData ? sharedData->getHIDInfo().mCursorY : 0) + kCursorOffsetY;
        if (CErrorChain* error = setAttrDouble("x", mPosX, false))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = setAttrDouble("y", mPosY, false))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    // "bottom" is the initial position itself and needs no opener here. For the other names a
    // missing opener, or one without a laid-out window, likewise leaves the initial position.
    CView* opener = alignment == "bottom" ? nullptr : dynamic_cast<CView*>(findObject(mRootView->getAttrString("opener")));
    CWindowRenderer* openerWindow = opener ? opener->getWindowRenderer() : nullptr;
    if (opener && opener->mArea && openerWindow && openerWindow->mRootView && openerWindow->mRootView->mArea) {
        const CAreaRect& o = opener->mArea->getTotalRect();
        const CAreaRect& ow = openerWindow->mRootView->mArea->getTotalRect();
        const CAreaRect& own = mRootView->mArea->getTotalRect();
        // dx and dy are in the opener window's pixels, sx and sy in this window's. The "center",
        // "left" and "right" offsets count from the opener's lower left corner, hence the - o.x
        // and - o.y - o.height. For "center" with o.x = 100, ow.width = 1000 and own.width = 400
        // at equal scales, 400 - 200 = 200 puts the left edge at 300 in the opener window, which
        // is (1000 - 400) / 2.
        double dx = 0, sx = 0, dy = 0, sy = 0;
        if (alignment == "bottom-center") {
            dx = ow.width / 2 - o.x, sx = -own.width / 2;
        } else if (alignment == "bottom-local-center") {
            dx = o.width / 2, sx = -own.width / 2;
        } else if (alignment == "center") {
            dx = ow.width / 2 - o.x, sx = -own.width / 2, dy = ow.height / 2 - o.y - o.height, sy = -own.height / 2;
        } else if (alignment == "center-overlay") {
            dx = o.width / 2, sx = -own.width / 2, dy = o.height / 2, sy = -own.height / 2;
        } else if (alignment == "left") {
            dx = -o.x, sx = -own.width, dy = -o.y - o.height;
        } else if (alignment == "right") {
            dx = ow.width - o.x, dy = -o.y - o.height;
        }
        // Opener window pixels to this window's: through logical pixels.
        const double toOwn = record[2] / openerWindow->mRootView->mArea->getScaleRecord()[2];
        // sx and sy are already in this window's pixels, so only dx and dy are converted; dividing
        // the sum by pixelFactor then gives screen pixels.
        const double offsetX = sx + dx * toOwn;
        const double offsetY = sy + dy * toOwn;
        if (!isZero(offsetX)) {
            mPosX = mInitialX + offsetX / pixelFactor;
            if (CErrorChain* error = setAttrDouble("x", mPosX, false))
                return QLX_PASS_OBJ(error, getFullName());
        }
        if (!isZero(offsetY)) {
            mPosY = mInitialY + offsetY / pixelFactor;
            if (CErrorChain* error = setAttrDouble("y", mPosY, false))
                return QLX_PASS_OBJ(error, getFullName());
        }
    }
    // Has to follow the offsets, because the fit judges the popup by the mPosY they produce.
    if (CErrorChain* error = fitWindowToMonitor())
        return QLX_PASS_OBJ(error, getFullName());
    // Replaces whatever the alignment gave: the main window opens in the middle of the primary
    // work area. For 800 x 600 screen pixels on 1920 x 1040 at 0, 0 that is 560, 220.
    if (mIsMainWindow && !mIsEmbedded) {
        const std::optional<CMonitorInfo> primary = findPrimaryMonitor();
        const CPixelRect work = primary ? primary->workRect : CPixelRect{};
        mPosX = work.x + (work.width - size.width / pixelFactor) * 0.5;
        mPosY = work.y + (work.height - size.height / pixelFactor) * 0.5;
        if (CErrorChain* error = setAttrDouble("x", mPosX, false))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = setAttrDouble("y", mPosY, false))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

// Flips a popup that drops down from its opener to above it when there is too little room below.
// Only y changes. Each missing piece (opener, its native window, a monitor) leaves the position as
// it is.
CErrorChain* CWindowRenderer::fitWindowToMonitor()
{
    if (!mIsPopupWindow || !mRootView || !mRootView->mArea)
        return nullptr;
    const CFlexString alignment = mRootView->getAttrString("window-alignment");
    if (!(alignment == "bottom" || alignment == "bottom-local-center"))
        return nullptr;
    const double* record = mRootView->mArea->getScaleRecord();
    const CAreaRect& size = mRootView->mArea->getClipRect();
    const double popupWidth = size.width / record[0];
    const double popupHeight = size.height / record[0];
    if (popupWidth < 1 || popupHeight < 1)
        return nullptr;
    CView* opener = dynamic_cast<CView*>(findObject(mRootView->getAttrString("opener")));
    CWindowRenderer* openerWindow = opener ? opener->getWindowRenderer() : nullptr;
    CPixelRect openerRect;
    if (!opener || !opener->mArea || !openerWindow || !openerWindow->mRootView || !openerWindow->mWindowHandle ||
        !getWindowRect(WindowHandle(openerWindow->mWindowHandle), openerRect))
        return nullptr;
    // The opener's monitor decides, not the popup's, since the popup's own position may already
    // reach past that monitor.
    const std::optional<CMonitorInfo> monitor = findNearestMonitor(openerRect);
    if (!monitor)
        return nullptr;
    const double workTop = monitor->workRect.y;
    const double workBottom = monitor->workRect.y + monitor->workRect.height;
    double candidate;
    // With manual coordinates the popup flips around the initial point instead of the opener view.
    // For a work area ending at 1040, mInitialY = 900 and a height of 200, 1100 exceeds 990, so
    // the candidate is 700.
    if (mRootView->getAttrBool("is-manual-coords")) {
        if (!(mInitialY + popupHeight > workBottom - kFlipMargin))
            return nullptr;
        candidate = mInitialY - popupHeight;
    } else {
        // Opener window pixels to screen pixels of this window's scale.
        const double toScreen = record[2] / openerWindow->mRootView->mArea->getScaleRecord()[2] / record[0];
        const CAreaRect& o = opener->mArea->getTotalRect();
        const CAreaRect& ow = openerWindow->mRootView->mArea->getTotalRect();
        const double openerTop = o.y * toScreen;
        // An opener whose middle lies below the middle of its window flips the popup even with
        // room beneath. At scale 1, an opener at y = 500, 20 high, in a window 800 high gives 510
        // > 400; with the window at screen y 100 and a popup 200 high the candidate is 100 + 500 -
        // 200 = 400.
        const bool isInLowerHalf = (o.y + o.height / 2) * toScreen > ow.height / 2 * toScreen;
        if (!(mPosY + popupHeight > workBottom - kFlipMargin || isInLowerHalf))
            return nullptr;
        candidate = openerRect.y + openerTop - popupHeight;
    }
    // Without the margin above as well, the popup stays below, even if it runs past the bottom of
    // the work area.
    if (candidate < workTop + kFlipMargin)
        return nullptr;
    mPosY = candidate;
    if (CErrorChain* error = setAttrDouble("y", mPosY, false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
