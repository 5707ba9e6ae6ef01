// The window renderer's position memory in the application-data stores.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/App/CAppData.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/MonitorLookup.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qlx {

namespace {

// Logical pixels of a window per screen pixel: its visual scale without the pixel factor.
double unscaledFactor(const CWindowRenderer& window)
{
    // The window must have a root view with an area; callers check or rely on this beforehand.
    const double* record = window.mRootView->mArea->getScaleRecord();
    return record[0] / record[2];
}

// A failed refresh is logged and dropped, so callers continue with the origin the window already
// holds.
void refreshOrigin(CWindowRenderer& window)
{
    if (CErrorChain* error = window.updateWindowPosition(true)) {
        logError(error);
        discardError(error);
    }
}

} // namespace

// Writes the form that parseWindowPosition reads: 100.6 and -20.4 become "101 -20".
CFlexString CWindowRenderer::formatWindowPosition(double x, double y)
{
    CFlexString text = formatInt(static_cast<int32_t>(roundHalfAwayDouble(x)));
    text.appendChars(" ");
    text.append(formatInt(static_cast<int32_t>(roundHalfAwayDouble(y))));
    return text;
}

// Accepts exactly two parts and leaves x and y untouched otherwise, so callers must test the
// result before using them.
bool CWindowRenderer::parseWindowPosition(const CFlexString& text, int32_t& x, int32_t& y)
{
    COwnedArray<CFlexString> parts;
    text.split(' ', parts, true, true);
    if (parts.count() != 2)
        return false;
    // The text may be held in wide or narrow characters, and each form has its own parser.
    const auto readInt = [](const CFlexString& part) {
        return part.isWide() ? parseIntW(part.textW()) : parseIntA(part.textA());
    };
    x = readInt(*parts[0]);
    y = readInt(*parts[1]);
    return true;
}

// The parent is found through the view tree: the root view of an owned window hangs below a view
// of another window, and that view's renderer is the parent. Null when there is no such view.
CWindowRenderer* CWindowRenderer::getParentWindow()
{
    CView* holder = mRootView ? dynamic_cast<CView*>(mRootView->getParent()) : nullptr;
    return holder ? holder->getWindowRenderer() : nullptr;
}

// Stores nothing until the mouse has moved the state mHasMouseMoved records, so opening and
// closing a window alone does not overwrite its entry.
void CWindowRenderer::saveWindowPosition()
{
    if (!mIsPositionStored || !mHasMouseMoved || !mRootView)
        return;
    CWindowRenderer* parent = getParentWindow();
    CFlexString name("winpos-");
    // The key includes the parent's id, so one window keeps a separate position under each parent:
    // ids "main" and "settings" give "winpos-main-settings". restoreWindowPosition must build the
    // same key.
    if (parent) {
        name.append(parent->mRootView->getAttrString("window-position-id"));
        name.appendChars("-");
    }
    name.append(mRootView->getAttrString("window-position-id"));
    refreshOrigin(*this);
    double x = mWindowOriginX;
    double y = mWindowOriginY;
    if (parent) {
        refreshOrigin(*parent);
        // Stored relative to the parent and in logical pixels, so the entry follows a parent that
        // moves or is scaled. Parent at 100, window at 400 and factor 1.5 store 450; with the
        // parent at 200 and factor 3 that restores to 450 / 3 + 200 = 350.
        x = (x - parent->mWindowOriginX) * unscaledFactor(*parent);
        y = (y - parent->mWindowOriginY) * unscaledFactor(*parent);
    }
    // The cast gives both branches the common base type, which the conditional operator needs for
    // two different store classes.
    CAppData& store = mIsPositionStoredGlobally ? static_cast<CAppData&>(CAppDataGlobal::instance())
                                                : CAppDataLocal::instance();
    store.writeString(name, formatWindowPosition(x, y), this);
}

// openWindow calls this after alignWindow, so a stored position is written over the aligned one.
// Without a usable entry it returns without an error and the aligned position stays.
CErrorChain* CWindowRenderer::restoreWindowPosition()
{
    if (mIsScaleChanged || !mIsPositionStored || !mRootView ||
        !mRootView->getAttrBool("is-window-position-storing-enabled"))
        return nullptr;
    CWindowRenderer* parent = getParentWindow();
    CFlexString name("winpos-");
    if (parent) {
        const CFlexString& parentId = parent->mRootView->getAttrString("window-position-id");
        // An empty parent id is only logged and the window still opens, whereas an empty id of the
        // window itself, checked below, is an error.
        if (parentId.isEmpty()) {
            std::string line = "Parent window position ID is empty.";
            if (!getFullName().isEmpty())
                line += " // " + narrowForDebugLog(getFullName());
            writeDebugLog(line.c_str());
            return nullptr;
        }
        name.append(parentId);
        name.appendChars("-");
    }
    const CFlexString& id = mRootView->getAttrString("window-position-id");
    if (id.isEmpty())
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CWindowRenderer_restoreWindowPosition_NoWinPosId Window position ID is empty.");
    name.append(id);

    CFlexString stored;
    CAppData& store = mIsPositionStoredGlobally ? static_cast<CAppData&>(CAppDataGlobal::instance())
                                                : CAppDataLocal::instance();
    store.readString(stored, name, CFlexString());
    if (stored.isEmpty())
        return nullptr;
    if (parent) {
        refreshOrigin(*parent);
        // A position relative to a parent whose origin is on no monitor is not applied.
        if (!findMonitorAt(int32_t(parent->mWindowOriginX), int32_t(parent->mWindowOriginY)))
            return nullptr;
    }
    int32_t storedX, storedY;
    if (!parseWindowPosition(stored, storedX, storedY))
        return nullptr;
    double x = storedX;
    double y = storedY;
    if (parent) {
        // The inverse of the conversion in saveWindowPosition; the two must change together.
        x = x / unscaledFactor(*parent) + parent->mWindowOriginX;
        y = y / unscaledFactor(*parent) + parent->mWindowOriginY;
    }
    const double* record = mRootView->mArea->getScaleRecord();
    const CAreaRect& size = mRootView->mArea->getClipRect();
    const double width = size.width * record[1];
    const double height = size.height * record[1];
    // A stored point on no monitor (one was removed) is ignored.
    const std::optional<CMonitorInfo> monitor = findMonitorAt(int32_t(x), int32_t(y));
    if (!monitor)
        return nullptr;
    const CPixelRect& work = monitor->workRect;
    // The lower bound is applied last, so a window too large for the work area keeps its left and
    // top edges visible. On a work area from 0 to 1920, x = 1700 with width 400 becomes 1520, and
    // with width 2000 it becomes 0.
    x = std::max<double>(work.x, std::min(x, work.x + work.width - width));
    y = std::max<double>(work.y, std::min(y, work.y + work.height - height));
    if (CErrorChain* error = setAttrDouble("x", x, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrDouble("y", y, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
