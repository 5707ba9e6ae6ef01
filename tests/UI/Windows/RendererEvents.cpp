// The renderer's popup and close events and the window procedure's registry cases, on renderers in
// a tree with the window shared data and no native window.
#include "Platform/WindowMessages.h"
#include "UI/Views/CView.h"
#include "UI/Views/CViewCommand.h"
#include "UI/Windows/CWindowProc.h"
#include "UI/Windows/CWindowSharedData.h"

#include "RecordingRenderer.h"
#include "support/ObjectTestSupport.h"

namespace qlx {
namespace {

using objecttest::ensureCreator;
using objecttest::takeFirstLine;
using test::CRecordingRenderer;

// Counts the "popup-closed" it gets.
class COpenerProbe : public CObject {
public:
    static CObject* create() { return new COpenerProbe; }
    static void registerHandlers(CClassEventTable& table)
    {
        // The base class's handlers go in first; the probe then adds its own event to the same
        // table.
        CObject::registerHandlers(table);
        table.addEvent<&COpenerProbe::onPopupClosed>("popup-closed");
    }
    int closedCount = 0;

private:
    CErrorChain* onPopupClosed()
    {
        ++closedCount;
        return nullptr;
    }
};

// A root view that counts the "close-window" its close glyph would send it.
class CCloseCountingView : public CView {
public:
    // The count is kept in an override of the virtual handler, so the class can be registered with
    // CView's own handlers. Returning null reports success.
    CErrorChain* onCloseWindow() override
    {
        ++closeCount;
        return nullptr;
    }
    int closeCount = 0;
};

// Builds the tree the tests share: "ui" under the root, holding the window shared data and the
// opener probe. Each test adds its own renderers under the root, and every recording renderer
// writes to the one list, so an event that reaches the wrong window shows up there too.
class RendererEvents : public objecttest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The creators must be known before add() can make objects by these type names.
        ensureCreator("ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::registerHandlers);
        ensureCreator("ui:window-renderer", CWindowRenderer::create, CWindowRenderer::registerHandlers);
        ensureCreator("test:recording-renderer", CRecordingRenderer::create, CRecordingRenderer::registerHandlers);
        ensureCreator("test:opener-probe", COpenerProbe::create, COpenerProbe::registerHandlers);
        CObject* ui = add(root, "ui");
        sharedData = static_cast<CWindowSharedData*>(add(ui, "window-shared-data", "ui:window-shared-data"));
        opener = static_cast<COpenerProbe*>(add(ui, "opener", "test:opener-probe"));
        // The list pointer is static while the list belongs to the fixture, so it is set for each
        // test and cleared again in TearDown().
        CRecordingRenderer::sSeen = &seen;
    }
    void TearDown() override
    {
        // Cleared before the base fixture is torn down, so that no recording renderer can write to
        // the list from then on.
        CRecordingRenderer::sSeen = nullptr;
        ObjectFixture::TearDown();
    }

    CWindowSharedData* sharedData = nullptr;
    COpenerProbe* opener = nullptr;
    std::vector<std::string> seen;
};

TEST_F(RendererEvents, ClosingAPopupTwiceLeavesTheNextPopupRecorded)
{
    // Both are plain renderers, so the real close handler runs instead of a recording one.
    auto* popup = static_cast<CWindowRenderer*>(add(root, "popup", "ui:window-renderer"));
    auto* next = static_cast<CWindowRenderer*>(add(root, "next", "ui:window-renderer"));
    popup->mIsPopupWindow = true;
    sharedData->setPopupWindow(opener, popup);
    EXPECT_EQ(takeFirstLine(popup->runEvent("perform-close-window")), "");
    EXPECT_EQ(opener->closedCount, 1);
    EXPECT_EQ(sharedData->getPopupWindow(), nullptr);

    // A second close queue of the same window arrives after another popup opened.
    sharedData->setPopupWindow(opener, next);
    // The shared data now names the other popup. The handler has to notice that the closing window
    // is no longer the recorded one; otherwise it would clear the new popup's entry and tell the
    // opener a second time.
    EXPECT_EQ(takeFirstLine(popup->runEvent("perform-close-window")), "");
    EXPECT_EQ(opener->closedCount, 1);
    EXPECT_EQ(sharedData->getPopupWindow(), next);
}

TEST_F(RendererEvents, PopupChangedAndPopupClose)
{
    // A recording renderer stands as the popup, so the "close-window" sent to it is written down
    // and the popup stays open.
    auto* popup = static_cast<CRecordingRenderer*>(add(root, "popup", "test:recording-renderer"));
    auto* window = static_cast<CWindowRenderer*>(add(root, "window", "ui:window-renderer"));
    CObject* popupRoot = add(root, "popup-root");
    // "popup-changed" names the popup's root view and not its renderer. The renderer is reached
    // through this "window" attribute, so the path is popup-root, then its "window", then the
    // popup.
    EXPECT_EQ(takeFirstLine(popupRoot->setAttrText("window", popup->getFullName(), true)), "");

    CAttrMap parameters;
    parameters.valueFor("opener").setText(opener->getFullName());
    parameters.valueFor("popup").setText(popupRoot->getFullName());
    EXPECT_EQ(takeFirstLine(window->runEvent("popup-changed", parameters)), "");
    EXPECT_EQ(sharedData->getPopupWindow(), popup);
    EXPECT_EQ(sharedData->getPopupOpenerViewName().toUtf8(), opener->getFullName().toUtf8());

    EXPECT_EQ(takeFirstLine(window->runEvent("popup-close")), "");
    // The line holds the bare event name because the event came without parameters.
    EXPECT_EQ(seen, std::vector<std::string>{"close-window"});

    // An empty "popup" clears the popup and keeps the opener.
    CAttrMap cleared;
    cleared.valueFor("opener").setText(opener->getFullName());
    EXPECT_EQ(takeFirstLine(window->runEvent("popup-changed", cleared)), "");
    EXPECT_EQ(sharedData->getPopupWindow(), nullptr);
    EXPECT_EQ(sharedData->getPopupOpenerViewName().toUtf8(), opener->getFullName().toUtf8());
    seen.clear();
    EXPECT_EQ(takeFirstLine(window->runEvent("popup-close")), "");
    EXPECT_TRUE(seen.empty());
    // With no popup recorded, the position timer has nothing to place and must still return
    // without an error.
    EXPECT_EQ(takeFirstLine(window->runEvent("popup-position-timer")), "");
}

TEST_F(RendererEvents, ADeactivatedPopupClosesOnItsNextTick)
{
    auto* popup = static_cast<CRecordingRenderer*>(add(root, "popup", "test:recording-renderer"));
    auto* other = static_cast<CWindowRenderer*>(add(root, "other", "ui:window-renderer"));
    sharedData->setPopupWindow(opener, popup);
    // A plain renderer is used here so that its real handler runs. It is not the recorded popup,
    // so its flag must stay unset.
    EXPECT_EQ(takeFirstLine(other->runEvent("deactivate-window")), ""); // not the popup: nothing
    EXPECT_FALSE(other->getAttrBool("popup-deactivated"));
    // The recording class records "deactivate-window": the renderer's own handler runs directly.
    EXPECT_EQ(takeFirstLine(popup->onDeactivateWindow()), "");
    EXPECT_TRUE(popup->getAttrBool("popup-deactivated"));
    // Closing takes two steps: the deactivation only sets the flag, and the tick then sends
    // "close-window". "deactivate-timer" is not among the recorded events, so the base renderer's
    // handler runs for it.
    EXPECT_EQ(takeFirstLine(popup->runEvent("deactivate-timer")), "");
    EXPECT_EQ(seen, std::vector<std::string>{"close-window"});
}

TEST_F(RendererEvents, TheWindowProcedureClosesTheOpenPopupWhenTheProgramLosesTheFocus)
{
    auto* popup = static_cast<CRecordingRenderer*>(add(root, "popup", "test:recording-renderer"));
    auto* window = static_cast<CRecordingRenderer*>(add(root, "window", "test:recording-renderer"));
    intptr_t result = 0;
    // A wParam of 0 means the program is losing the focus. No popup is recorded yet, so nothing
    // may be sent.
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_ACTIVATEAPP, 0, 0, window, result)), "");
    EXPECT_TRUE(seen.empty());
    sharedData->setPopupWindow(opener, popup);
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_ACTIVATEAPP, 1, 0, window, result)), "");
    EXPECT_TRUE(seen.empty()) << "gaining the focus does nothing";
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_ACTIVATEAPP, 0, 0, window, result)), "");
    EXPECT_EQ(seen, std::vector<std::string>{"close-window"});
}

// A modal popup (the process manager, a question) waits for the user: closing it when the program
// loses the focus would stop the conversion jobs behind it.
TEST_F(RendererEvents, LosingTheFocusNeverClosesAModalPopup)
{
    ensureCreator("ui:view", createObject<CView>, CView::registerHandlers);
    for (const bool isModal : {false, true}) {
        SCOPED_TRACE(isModal ? "modal" : "not modal");
        // Both rounds add to the same tree, so each uses names of its own.
        auto* popup = static_cast<CRecordingRenderer*>(add(root, isModal ? "modal" : "plain", "test:recording-renderer"));
        auto* window = static_cast<CRecordingRenderer*>(add(root, isModal ? "w-modal" : "w-plain", "test:recording-renderer"));
        auto* popupRoot = static_cast<CView*>(add(root, isModal ? "modal-root" : "plain-root", "ui:view"));
        // Modality is an attribute of the root view, not of the renderer, so the popup needs its
        // mRootView set before either message can be judged.
        EXPECT_EQ(takeFirstLine(popupRoot->setAttrInt("is-modal-window", isModal ? 1 : 0, true)), "");
        popup->mRootView = popupRoot;
        sharedData->setPopupWindow(opener, popup);
        seen.clear();
        intptr_t result = 0;
        EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_ACTIVATEAPP, 0, 0, window, result)), "");
        // The recorded "close-window" closed nothing, so the popup is still the recorded one and
        // its deactivation can be checked in the same round. The non-modal popup gets the flag;
        // the modal one stays without it.
        EXPECT_EQ(takeFirstLine(popup->onDeactivateWindow()), "");
        EXPECT_EQ(popup->getAttrBool("popup-deactivated"), !isModal);
        EXPECT_EQ(seen, isModal ? std::vector<std::string>{} : std::vector<std::string>{"close-window"});
        // The links are cut by hand so that neither the renderer nor the shared data points at
        // this round's objects afterwards.
        popup->mRootView = nullptr;
        sharedData->setPopupWindow(nullptr, nullptr);
    }
}

// A window manager's close (WM_CLOSE) of an owned window closes that window as its close glyph
// does, unless a modal window blocks it; only the main window's close closes the main window.
TEST_F(RendererEvents, TheManagersCloseClosesTheWindowItGoesTo)
{
    ensureCreator("test:close-counting-view", createObject<CCloseCountingView>, CView::registerHandlers);
    // Makes a renderer and a counting root view named after it, and links the two. The main flag
    // is set on the renderer itself; the shared data learns of the main window separately below.
    const auto windowWithRoot = [&](const char* name, bool isMain) {
        auto* window = static_cast<CWindowRenderer*>(add(root, name, "ui:window-renderer"));
        window->mIsMainWindow = isMain;
        window->mRootView = static_cast<CView*>(add(root, (std::string(name) + "-root").c_str(), "test:close-counting-view"));
        return window;
    };
    CWindowRenderer* mainWindow = windowWithRoot("main", true);
    CWindowRenderer* owned = windowWithRoot("owned", false);
    sharedData->setMainWindow(mainWindow);
    // The cast holds because the helper above gives each window a counting view as its root.
    const auto closes = [](CWindowRenderer* window) { return static_cast<CCloseCountingView*>(window->mRootView)->closeCount; };
    intptr_t result = 0;
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_CLOSE, 0, 0, owned, result)), "");
    EXPECT_EQ(closes(owned), 1);
    EXPECT_EQ(closes(mainWindow), 0) << "the program goes on";

    // The block is an attribute of the window that gets the message. The count must stay at 1, and
    // the message still returns no error.
    EXPECT_EQ(takeFirstLine(owned->setAttrInt("is-blocked", 1, true)), "");
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_CLOSE, 0, 0, owned, result)), "");
    EXPECT_EQ(closes(owned), 1) << "blocked by a modal window";

    // The main window is not blocked, so its own root view takes the close; the owned window's
    // count does not move.
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_CLOSE, 0, 0, mainWindow, result)), "");
    EXPECT_EQ(closes(mainWindow), 1);
    EXPECT_EQ(closes(owned), 1);
    mainWindow->mRootView = owned->mRootView = nullptr;
}

// A window without a close glyph (a job's question) takes the manager's close for the release of
// the control its "window-close-path" names (its Cancel), so that whoever waits for its answer
// gets one; the window itself is not closed behind the control's back.
TEST_F(RendererEvents, TheManagersCloseOfAQuestionIsItsNamedControlsRelease)
{
    ensureCreator("test:close-counting-view", createObject<CCloseCountingView>, CView::registerHandlers);
    ensureCreator("ui:view", createObject<CView>, CView::registerHandlers);
    ensureCreator("ui:view-command", CViewCommand::create, CObject::registerHandlers);
    auto* question = static_cast<CWindowRenderer*>(add(root, "question", "ui:window-renderer"));
    auto* questionRoot = static_cast<CCloseCountingView*>(add(root, "question-root", "test:close-counting-view"));
    // Stands for whoever waits for the answer: its count shows that the control's command ran,
    // while the question root's count shows a direct close.
    auto* answered = static_cast<CCloseCountingView*>(add(root, "manager", "test:close-counting-view"));
    question->mRootView = questionRoot;
    CObject* cancel = add(add(questionRoot, "buttons", "ui:view"), "cancel", "ui:view");
    CObject* command = add(cancel, "answer", "ui:view-command");
    // The command is set to answer a release of its control by sending "close-window" to the
    // waiting view.
    for (const auto& [name, value] : {std::pair<const char*, CFlexString>{"on-event", "mouse-release"},
                                      {"run-event", "close-window"},
                                      {"run-event-target", answered->getFullName()}})
        EXPECT_EQ(takeFirstLine(command->setAttrText(name, value, true)), "");
    EXPECT_EQ(takeFirstLine(command->init()), "");
    // The path starts at the root view: "buttons.cancel" leads to the control made above. WM_CLOSE
    // then becomes that control's release, its command sends "close-window" to the waiting view,
    // and the question's root is left alone.
    EXPECT_EQ(takeFirstLine(questionRoot->setAttrText("window-close-path", "buttons.cancel", true)), "");
    intptr_t result = 0;
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_CLOSE, 0, 0, question, result)), "");
    EXPECT_EQ(answered->closeCount, 1) << "the control's release did not run";
    EXPECT_EQ(questionRoot->closeCount, 0);

    // This path leads to no control. That is not an error: the close falls back to the window's
    // own root view, and the waiting view is not told again.
    EXPECT_EQ(takeFirstLine(questionRoot->setAttrText("window-close-path", "buttons.none", true)), "");
    EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_CLOSE, 0, 0, question, result)), "");
    EXPECT_EQ(questionRoot->closeCount, 1) << "without its control the window closes as any other";
    EXPECT_EQ(answered->closeCount, 1);
    question->mRootView = nullptr;
}

TEST_F(RendererEvents, FocusLostIsKeptFromHelperWindows)
{
    auto* window = static_cast<CRecordingRenderer*>(add(root, "window", "test:recording-renderer"));
    auto* helper = static_cast<CRecordingRenderer*>(add(root, "helper", "test:recording-renderer"));
    helper->mIsHelperWindow = true;
    // An invented handle: it only has to equal the new focus given in the second case below.
    helper->mOuterWindow = WindowHandle(77);
    // Registration lets the procedure find which window a handle belongs to; a helper that is not
    // registered could not be matched with 77.
    EXPECT_EQ(takeFirstLine(sharedData->registerWindow(window)), "");
    EXPECT_EQ(takeFirstLine(sharedData->registerWindow(helper)), "");
    intptr_t result = 0;
    // "focus-lost" is held back for either of two reasons: the focus goes to a helper's outer
    // window (77), or the last press was in a helper. In the third case 5 matches no helper, so
    // the last press alone decides.
    const struct {
        const char* name;
        uintptr_t newFocus;
        CWindowRenderer* lastPress;
        bool isRaised;
    } cases[] = {
        {"to another window", 5, nullptr, true},
        {"to a helper window", 77, nullptr, false},
        {"after a press in a helper window", 5, helper, false},
        {"after a press in an ordinary window", 5, window, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Set in every round, also to null, because the shared data keeps the last press from one
        // case to the next.
        sharedData->setLastPressWindow(test.lastPress);
        seen.clear();
        // For WM_KILLFOCUS, wParam carries the handle of the window that receives the focus.
        EXPECT_EQ(takeFirstLine(handleWindowMessage(WindowHandle::none, WM_KILLFOCUS, test.newFocus, 0, window, result)), "");
        EXPECT_EQ(seen.size(), test.isRaised ? 1u : 0u);
    }
    // Both are taken out of the shared data while they still exist, before the tree is torn down.
    EXPECT_EQ(takeFirstLine(sharedData->unregisterWindow(helper)), "");
    EXPECT_EQ(takeFirstLine(sharedData->unregisterWindow(window)), "");
}

} // namespace
} // namespace qlx
