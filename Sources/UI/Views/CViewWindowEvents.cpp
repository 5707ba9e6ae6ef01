// The window and popup events of views: closing and minimising the view's window, answering close
// queues, recording and toggling popups, passing popup results on, and the error popup.
#include "UI/Views/CView.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Text/NumberText.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <string>

namespace qlx {

namespace {

// The full names of the views a popup result passed through, one a line; a result that comes back
// to one of them is a loop of "popup-result-target"s.
constexpr char kVisitedParameter[] = "popup-result-visited";

// Compares whole lines, so a name that is merely the beginning of a listed one does not count as
// visited.
bool isListedLine(const CFlexString& lines, const CFlexString& name)
{
    COwnedArray<CFlexString> list;
    lines.split('\n', list, true, true);
    return list.indexOf(name) >= 0;
}

} // namespace

CErrorChain* CView::onCloseWindow()
{
    // A view without a window has nothing to close, which counts as success.
    if (CWindowRenderer* window = getWindowRenderer())
        if (CErrorChain* error = window->runEvent("close-window"))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CView::onMinimizeWindow()
{
    if (CWindowRenderer* window = getWindowRenderer())
        if (CErrorChain* error = window->runEvent("minimize-window"))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CView::onPreCloseWindow(CAttrMap& parameters)
{
    const int32_t queueId = parameters.valueFor("queue-id").getInt();
    CObject* closer = nullptr;
    // The closer is used below without a null test: a name that finds no object has to come back
    // as an error from this call.
    if (CErrorChain* error = findObjectChecked(closer, parameters.valueFor("window-closer").getText()))
        return QLX_PASS_OBJ(error, getFullName());
    CAttrMap answer;
    // The answer carries the same queue id, by which the closer can match it to its request, and
    // this view's name as the window that agrees.
    answer.valueFor("queue-id").setInt(queueId);
    answer.valueFor("window").setText(getFullName());
    if (CErrorChain* error = closer->runEvent("confirm-close-window", answer))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CView::onDropFiles(CAttrMap&) { return nullptr; }

CErrorChain* CView::onPopupClosed() { return nullptr; }

CErrorChain* CView::onPopupCreated(CAttrMap& parameters)
{
    const CFlexString& window = parameters.valueFor("window").getText();
    // A local popup is remembered by this view alone. mPopupName is owned and allocated when first
    // needed; null means that no local popup is known.
    if (parameters.valueFor("is-local-popup").getBool()) {
        if (window.isEmpty()) {
            delete mPopupName;
            mPopupName = nullptr;
        } else if (mPopupName) {
            *mPopupName = window;
        } else {
            mPopupName = new CFlexString(window);
        }
        mIsPopupOpen = true;
        return nullptr;
    }
    // Other popups are filed by tag at the top root view, where onPopupToggle of any view under
    // that root finds them. A second popup with the same tag replaces the first one's name.
    if (CView* topRoot = getWindowRenderer() ? getTopRootView() : nullptr)
        topRoot->mPopupWindows.findOrInsert(parameters.valueFor("window-tag").getText())->value = window;
    return nullptr;
}

CErrorChain* CView::onPopupToggle(CAttrMap& parameters)
{
    const CFlexString tag = parameters.valueFor("popup-tag").getText();
    const bool isAlwaysCreate = parameters.valueFor("is-popup-toggle-always-create").getBool();
    CFlexString waitFor;
    if (mPopupName) {
        // An open local popup is closed first. Normally the toggle ends there; with
        // "is-popup-toggle-always-create" it goes on to open a new window, and waitFor hands the
        // closed one's name to openWindow.
        if (CObject* localPopup = findObject(*mPopupName)) {
            waitFor = localPopup->getFullName();
            if (CErrorChain* error = localPopup->runEvent("close-window"))
                return QLX_PASS_OBJ(error, getFullName());
            if (!isAlwaysCreate) {
                delete mPopupName;
                mPopupName = nullptr;
                mIsPopupOpen = false;
                return nullptr;
            }
        } else {
            // The recorded window no longer exists, so its name is dropped and the toggle opens a
            // popup instead of closing one.
            delete mPopupName;
            mPopupName = nullptr;
            mIsPopupOpen = false;
        }
    }
    CWindowRenderer* window = getWindowRenderer();
    // The same toggle for a popup filed by tag. Its entry stays in the map after closing: once the
    // name finds no window, the next toggle passes over it and opens a new one.
    if (CView* topRoot = window ? getTopRootView() : nullptr)
        if (const auto* entry = topRoot->mPopupWindows.find(tag))
            if (auto* popup = dynamic_cast<CWindowRenderer*>(findObject(entry->value))) {
                waitFor = popup->getFullName();
                if (CErrorChain* error = popup->runEvent("close-window"))
                    return QLX_PASS_OBJ(error, getFullName());
                if (!isAlwaysCreate)
                    return nullptr;
            }
    // Fetched again because the close events above ran other code in between. With an empty tag
    // the toggle can close a popup but opens none.
    window = getWindowRenderer();
    if (tag.isEmpty() || !window)
        return nullptr;
    const bool isShowError = parameters.valueFor("do-showerror").getBool();
    const bool isManualCoords = parameters.valueFor("is-manual-coords").getBool();
    const bool isSameWidth = parameters.valueFor("is-same-width").getBool();
    const double shiftX = parameters.valueFor("shift-x").getDouble();
    const double shiftY = parameters.valueFor("shift-y").getDouble();
    const double widthModif = parameters.valueFor("width-modif").getDouble();
    // The remaining parameters travel on to the new window as its attributes. The erased ones
    // would otherwise show up there too, which is why those needed below are read beforehand.
    CAttrMap attributes(parameters);
    for (const char* name : {"do-showerror", "is-manual-coords", "is-same-width", "shift-x", "shift-y", "tag", "width-modif"})
        attributes.eraseKey(name);
    attributes.valueFor("opener").setText(getFullName());
    const double* scaleRecord = mArea->getScaleRecord();
    const double pixelFactor = scaleRecord[0];
    const double scale = scaleRecord[2];
    const CAreaRect& area = mArea->getTotalRect();
    // Shifts are scaled to the units of the view's area, and the sum is divided by the pixel
    // factor before the window's position is added. With scale 1.5, factor 2, shift-x 4 and area.x
    // 100, dx is 106 and the popup starts 53 right of "actual-x". Manual coordinates count from
    // the window's corner, others from the lower left corner of the view.
    double dx = shiftX * scale, dy = shiftY * scale;
    if (isManualCoords) {
        attributes.valueFor("is-manual-coords").setInt(1);
    } else {
        dx += area.x;
        dy += area.y + area.height;
    }
    attributes.valueFor("window-x").setDouble(window->getAttrDouble("actual-x") + dx / pixelFactor);
    attributes.valueFor("window-y").setDouble(window->getAttrDouble("actual-y") + dy / pixelFactor);
    // The width is given unscaled: an area of 300 at scale 1.5 with "width-modif" 10 gives (300 +
    // 15) / 1.5 = 210.
    if (isSameWidth)
        attributes.valueFor("popup-width").setDouble((area.width + widthModif * scale) / scale);
    else
        attributes.valueFor("popup-width").setText("compact");
    attributes.valueFor("window-tag").setText(tag);
    CFlexString windowName("popup-");
    // The counter lives in the shared data and is raised before use, so views that share it do not
    // reuse a name; after 6 comes "popup-7".
    windowName.append(formatInt(++mWindowSharedData->mPopupCounter));
    CView* owner = this;
    // This tag is opened in the name of the top root view, while "opener" still names the view
    // that was toggled.
    if (CFlexString::compare(tag, "ui:spectrum-editor") == 0)
        if (CView* topRoot = getTopRootView())
            owner = topRoot;
    if (CErrorChain* error =
            mWindowSharedData->openWindow(owner->getFullName(), tag, windowName, attributes, waitFor, isShowError))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CView::onPopupResult(CAttrMap& parameters)
{
    const CFlexString& name = getFullName();
    const CAttrValue* source = parameters.findValue("source");
    const CAttrValue* visited = parameters.findValue(kVisitedParameter);
    // "source" catches a result sent straight back to its sender, the visited list a longer ring
    // such as A to B to C to A. The loop ends with a log line and success, before commands run a
    // second time.
    if ((source && CFlexString::compare(source->getText(), name) == 0) ||
        (visited && isListedLine(visited->getText(), name))) {
        std::string line = "Infinite loop caused by popup-result-target";
        if (!name.isEmpty())
            line += " // " + narrowForDebugLog(name);
        writeDebugLog(line.substr(0, 1279).c_str());
        return nullptr;
    }
    if (CErrorChain* error = runCommand("popup-result", &parameters))
        return QLX_PASS_OBJ(error, getFullName());
    if (CObject* target = findObject(getAttrString("popup-result-target"))) {
        // The caller's parameters stay as they are; the copy gets this view as source and as a
        // further line of the visited list, which reads "\nA\nB" after A and B.
        CAttrMap forwarded(parameters);
        forwarded.valueFor("source").setText(name);
        CFlexString visitedLines = visited ? visited->getText() : CFlexString();
        visitedLines.appendChars("\n");
        visitedLines.append(name);
        forwarded.valueFor(kVisitedParameter).setLiteral(visitedLines);
        if (CErrorChain* error = target->runEvent("popup-result", forwarded))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // A drop-down stepped by the wheel or the extra buttons (the only results that combine their
    // changes) opened no popup: the open one is the window the user works in, which stays.
    const CAttrValue* combined = parameters.findValue("combine-changes");
    if (combined && combined->getInt() != 0)
        return nullptr;
    // Closing comes last, after the view's own commands and the target have had the result.
    if (CWindowRenderer* window = getWindowRenderer())
        if (CErrorChain* error = window->runEvent("popup-close"))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

bool CView::showErrorMessage(CErrorChain* error, const CFlexString& title, bool isCopyShown)
{
    CFlexString message;
    if (!takeErrorMessage(error, message, false))
        return false;
    CAttrMap parameters;
    parameters.valueFor("do-showerror").setInt(0);
    // Makes a new error replace one that is still open; a plain toggle would only close the old
    // popup and show nothing.
    parameters.valueFor("is-popup-toggle-always-create").setInt(1);
    parameters.valueFor("popup-tag").setText(getAttrString("win-error-message-tag"));
    // Titles and messages name files and settings, which may hold braces: never expanded.
    if (!title.isEmpty())
        parameters.valueFor("title").setLiteral(title.trim());
    parameters.valueFor("is-copy-to-clipboard-hidden").setInt(isCopyShown ? 0 : 1);
    parameters.valueFor("title-message").setLiteral(message.trim());
    parameters.valueFor("owner-window").setText(mRootView ? mRootView->getFullName() : CFlexString());
    // An error raised while showing an error is logged and discarded, as the caller gets only a
    // bool. True means that there was a message, not that the popup opened.
    if (CErrorChain* toggleError = runEvent("popup-toggle", parameters)) {
        logError(toggleError);
        discardError(toggleError);
    }
    return true;
}

} // namespace qlx
