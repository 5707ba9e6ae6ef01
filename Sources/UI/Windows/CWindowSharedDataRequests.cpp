// The shared data's requests for whole windows: opening one through the window opener, and closing
// one with the windows inside it through a close queue of the window closer (modal ones first).
#include "UI/Windows/CWindowSharedData.h"

#include "UI/Views/CView.h"
#include "UI/Windows/CWindowCloser.h"
#include "UI/Windows/CWindowOpener.h"
#include "UI/Windows/CWindowRenderer.h"

namespace qlx {

CErrorChain* CWindowSharedData::openWindow(const CFlexString& ownerName, const CFlexString& templateTag,
                                           const CFlexString& windowName, const CAttrMap& attributes,
                                           const CFlexString& waitForWindow, bool showError)
{
    CWindowOpener* opener = mWindowOpener.getChecked();
    if (!opener)
        return nullptr;
    if (CErrorChain* error = opener->openWindow(ownerName, templateTag, windowName, attributes, waitForWindow, showError))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowSharedData::requestCloseWindow(CWindowRenderer* window)
{
    CWindowCloser* closer = mWindowCloser.getChecked();
    if (!closer)
        return nullptr;
    const int32_t queueId = closer->createQueue(window->getFullName());
    CView* closingRoot = window->mRootView;
    // Inside a window: below its root view (popups are children of their owner views).
    const CFlexString& insideName = closingRoot ? closingRoot->getFullName() : window->getFullName();
    for (const bool isModalPass : {true, false})
        for (int index = mOpenWindows.count() - 1; index >= 0; --index) {
            CWindowRenderer* listed = nullptr;
            if (CErrorChain* error = findObjectChecked(listed, *mOpenWindows[index]))
                return QLX_PASS_OBJ(error, getFullName());
            CView* root = listed->mRootView;
            if (!root || (root != closingRoot && !root->isDescendantOf(insideName)))
                continue;
            if (root->getAttrBool("is-modal-window") == isModalPass)
                closer->addQueueWindow(queueId, root->getFullName());
        }
    if (CErrorChain* error = closer->startQueue(queueId))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
