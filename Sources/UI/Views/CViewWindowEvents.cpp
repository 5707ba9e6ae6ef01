// The window and popup events of views: closing and minimising the view's window, answering close
// queues, recording and toggling popups, and passing popup results on.
#include "UI/Views/CView.h"

namespace qlx {

CErrorChain* CView::onCloseWindow() { return nullptr; }
CErrorChain* CView::onMinimizeWindow() { return nullptr; }
CErrorChain* CView::onPreCloseWindow(CAttrMap&) { return nullptr; }
CErrorChain* CView::onPopupToggle(CAttrMap&) { return nullptr; }
CErrorChain* CView::onPopupResult(CAttrMap&) { return nullptr; }
CErrorChain* CView::onDropFiles(CAttrMap&) { return nullptr; }
CErrorChain* CView::onPopupClosed() { return nullptr; }

CErrorChain* CView::onPopupCreated(CAttrMap& parameters)
{
    delete mPopupName;
    mPopupName = new CFlexString(parameters.valueFor("popup").getText());
    mIsPopupOpen = true;
    return nullptr;
}

} // namespace qlx
