// The shared data's life, clock, window registry, window names and modal blocking; hover, focus,
// timers and the prepare pass have files of their own.
#include "UI/Windows/CWindowSharedData.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/System/ProcessValues.h"
#include "Platform/MessageLoop.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowRenderer.h"

namespace qlx {

// Keeps the list of open windows and the names of windows and views with a special role as full
// names, and resolves a name to an object only when it is asked for. Registering or unregistering
// a window edits the list first and then recomputes which root views a modal window blocks. While
// a modal window is open, that recompute also resets the hover and mouse-over views. Unregistering
// the main window ends the program as well, even if the recompute failed.
CObject* CWindowSharedData::create() { return new CWindowSharedData; }

void CWindowSharedData::registerHandlers(CClassEventTable& table) { CObject::registerHandlers(table); }

CErrorChain* CWindowSharedData::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mWindowCloser.init(*this, ".window-closer", CFlexString(), nullptr, CFlexString());
    mWindowCloser.setRequired(true);
    mWindowOpener.init(*this, ".window-opener", CFlexString(), nullptr, CFlexString());
    mWindowOpener.setRequired(true);
    // Until the first call, getCurrentTime would return the initial 0.
    updateTime();
    return nullptr;
}

double CWindowSharedData::updateTime()
{
    mCurrentTime = secondsSinceStart();
    return mCurrentTime;
}

// --- Window registry ---

CErrorChain* CWindowSharedData::registerWindow(CWindowRenderer* window)
{
    // Listed before the recompute, so the new window takes part at once: a modal one blocks the
    // others, an ordinary one may be blocked itself. The name stays listed when the recompute
    // fails.
    mOpenWindows.addCopy(window->getFullName());
    if (CErrorChain* error = updateModalBlocking())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowSharedData::unregisterWindow(CWindowRenderer* window)
{
    // Removed before the recompute, so that a closing modal window no longer counts and the
    // windows it blocked are released. A window that is not listed is no error; the steps below
    // still run.
    const int index = mOpenWindows.indexOf(window->getFullName());
    if (index >= 0)
        mOpenWindows.removeAt(index);
    // A failure here must not keep the program alive without its main window: the main-window
    // rule still applies, and the error is returned after it.
    CErrorChain* blockingError = updateModalBlocking();
    // The main window is looked up by name, so this matches only while the window can still be
    // found under that name.
    if (getMainWindow() == window) {
        mMainWindowName = CFlexString();
        if (!window->mIsEmbedded)
            postQuitMessage(0);
    }
    if (blockingError)
        return QLX_PASS_OBJ(blockingError, getFullName());
    return nullptr;
}

// --- Window names ---

CWindowRenderer* CWindowSharedData::findWindow(const CFlexString& name) const
{
    return dynamic_cast<CWindowRenderer*>(findObject(name));
}

CWindowRenderer* CWindowSharedData::getMainWindow() const { return findWindow(mMainWindowName); }

CWindowRenderer* CWindowSharedData::getPopupWindow() const { return findWindow(mPopupWindowName); }

CView* CWindowSharedData::getPopupRootView() const
{
    CWindowRenderer* popup = getPopupWindow();
    return popup ? popup->mRootView : nullptr;
}

CWindowRenderer* CWindowSharedData::getLastPressWindow() const { return findWindow(mLastPressWindowName); }

// Unlike the setters below, this one needs a window that is not null.
void CWindowSharedData::setMainWindow(CWindowRenderer* window) { mMainWindowName = window->getFullName(); }

void CWindowSharedData::setPopupWindow(CObject* opener, CWindowRenderer* popup)
{
    mPopupOpenerViewName = opener ? opener->getFullName() : CFlexString();
    mPopupWindowName = popup ? popup->getFullName() : CFlexString();
}

void CWindowSharedData::setLastPressWindow(CWindowRenderer* window)
{
    mLastPressWindowName = window ? window->getFullName() : CFlexString();
}

void CWindowSharedData::setCaptureView(CView* view) { mCaptureViewName = view ? view->getFullName() : CFlexString(); }

void CWindowSharedData::setPressedView(CView* view) { mPressedViewName = view ? view->getFullName() : CFlexString(); }

// --- Modal blocking ---

CErrorChain* CWindowSharedData::updateModalBlocking()
{
    if (mOpenWindows.isEmpty())
        return nullptr;
    // All names are resolved before an attribute is changed: one that cannot be resolved ends the
    // call with every "is-blocked" as it was.
    CInlineArray<CWindowRenderer*> windows;
    for (const CFlexString* name : mOpenWindows) {
        CWindowRenderer* window = nullptr;
        if (CErrorChain* error = findObjectChecked(window, *name))
            return QLX_PASS_OBJ(error, getFullName());
        windows.append(window);
    }
    // The loop has no break, so the last match wins. With A, B (modal) and C (modal) registered in
    // that order, C's root is kept, and B is blocked too unless it lies inside C.
    CView* modalRoot = nullptr;
    for (CWindowRenderer* window : windows)
        if (window->mRootView && window->mRootView->getAttrBool("is-modal-window"))
            modalRoot = window->mRootView;
    for (CWindowRenderer* window : windows) {
        CView* root = window->mRootView;
        if (!root)
            continue;
        // Without a modal root this is false for every window, so the same loop also lifts earlier
        // blocks. With a main window M, a modal D and a popup inside D, M gets 1, D and the popup
        // get 0.
        const bool isBlocked = modalRoot && root != modalRoot && !root->isDescendantOf(modalRoot->getFullName());
        if (CErrorChain* error = root->setAttrInt("is-blocked", isBlocked ? 1 : 0, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (!modalRoot)
        return nullptr;
    // The views under the pointer may just have been blocked: they get their exit events.
    if (CErrorChain* error = setHoverView(nullptr, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    // When a mouse-over event handler led here, the call only leaves a request, and the exit
    // events follow after the running pass.
    if (CErrorChain* error = setMouseOverView(nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
