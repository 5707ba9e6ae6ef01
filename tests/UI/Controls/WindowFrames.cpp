// The frames of windows: the drag that moves the window object by the pointer's way since the
// press and asks it to keep the window on its monitor at every release, the error window's copy of
// its message, and the hint line that jumps away from the pointer. Without a native window: a test
// object stands in for the window renderer.
#include "ControlTestSupport.h"
#include "support/DebugLogRecorder.h"

#include "Platform/Clipboard.h"
#include "UI/Controls/CStatusLineController.h"
#include "UI/Controls/CWinDrag.h"
#include "UI/Controls/CWinErrorMessage.h"
#include "UI/Windows/CHIDInfo.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

// The window object's side of a drag: its position attributes and the positions it was moved to
// (each time the handler of "y" runs, as the renderer moves on that one), and the count of
// "constrain-window".
class CDragWindow : public CObject {
public:
    static CObject* create() { return new CDragWindow; }
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addAttr<&CDragWindow::attrY>("y");
        table.addEvent<&CDragWindow::onConstrainWindow>("constrain-window");
    }
    std::vector<std::pair<double, double>> mMoves;
    int mConstrainCount = 0;

private:
    CErrorChain* attrY(CAttrValue& value)
    {
        mMoves.emplace_back(getAttrDouble("x"), value.getDouble());
        return nullptr;
    }
    CErrorChain* onConstrainWindow()
    {
        ++mConstrainCount;
        return nullptr;
    }
};

class WindowFrames : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        objecttest::ensureCreator("test:drag-window", CDragWindow::create, CDragWindow::registerHandlers);
    }
    // A draggable root (or not) of the given tag whose window object is "win2" at (50, 60).
    template <class T>
    T* loadWindow(const char* tag, const std::string& attributes, const std::string& views = "")
    {
        CView* root = load("", R"(width="200" height="100" )" + attributes, views, nullptr, tag);
        if (!root)
            return nullptr;
        mWindow = dynamic_cast<CDragWindow*>(add(root, "win2", "test:drag-window"));
        EXPECT_EQ(objecttest::takeFirstLine(mWindow->setAttrDouble("actual-x", 50, true)), "");
        EXPECT_EQ(objecttest::takeFirstLine(mWindow->setAttrDouble("actual-y", 60, true)), "");
        EXPECT_EQ(objecttest::takeFirstLine(root->setAttrText("window", mWindow->getFullName(), true)), "");
        return dynamic_cast<T*>(root);
    }
    // The pointer at (x, y) on the screen, then the event.
    std::string mouse(CView& view, const char* event, double x, double y)
    {
        CHIDInfo& pointer = view.getHIDInfo();
        pointer.mCursorX = x;
        pointer.mCursorY = y;
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(x);
        parameters.valueFor("y").setDouble(y);
        return objecttest::takeFirstLine(view.runEvent(event, parameters));
    }

    CDragWindow* mWindow = nullptr;
};

TEST_F(WindowFrames, DragMovesTheWindowByThePointersWaySinceThePress)
{
    auto* frame = loadWindow<CWinDrag>("ui:window-drag", R"(is-window-draggable="true")");
    ASSERT_NE(frame, nullptr);
    // A move before any press moves nothing.
    EXPECT_EQ(mouse(*frame, "mouse-move", 10, 10), "");
    EXPECT_TRUE(mWindow->mMoves.empty());

    // Pressed at (100, 200), then a detour; only the last point counts: 15 right, 10 up.
    EXPECT_EQ(mouse(*frame, "mouse-press", 100, 200), "");
    EXPECT_TRUE(frame->isDragging());
    for (const auto& [x, y] : {std::pair{140.0, 260.0}, {90.0, 150.0}, {115.0, 190.0}})
        EXPECT_EQ(mouse(*frame, "mouse-move", x, y), "");
    ASSERT_EQ(mWindow->mMoves.size(), 3u);
    EXPECT_EQ(mWindow->mMoves.back(), (std::pair{65.0, 50.0}));
    EXPECT_EQ(mWindow->mMoves[0], (std::pair{90.0, 120.0}));
    EXPECT_EQ(mWindow->mConstrainCount, 0);

    EXPECT_EQ(mouse(*frame, "mouse-release", 115, 190), "");
    EXPECT_FALSE(frame->isDragging());
    EXPECT_EQ(mWindow->mConstrainCount, 1);
    EXPECT_EQ(mouse(*frame, "mouse-move", 0, 0), "");
    EXPECT_EQ(mWindow->mMoves.size(), 3u);
    // A click without movement, and a release without a press, still ask for the monitor.
    EXPECT_EQ(mouse(*frame, "mouse-press", 5, 5), "");
    EXPECT_EQ(mouse(*frame, "mouse-release", 5, 5), "");
    EXPECT_EQ(mouse(*frame, "mouse-release", 5, 5), "");
    EXPECT_EQ(mWindow->mConstrainCount, 3);
}

TEST_F(WindowFrames, AWindowThatIsNotDraggableOrHasNoWindowObjectStaysPut)
{
    auto* frame = loadWindow<CWinDrag>("ui:window-drag", "");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(mouse(*frame, "mouse-press", 100, 200), "");
    EXPECT_FALSE(frame->isDragging());
    EXPECT_EQ(mouse(*frame, "mouse-move", 120, 220), "");
    EXPECT_EQ(mouse(*frame, "mouse-release", 120, 220), "");
    EXPECT_TRUE(mWindow->mMoves.empty());
    EXPECT_EQ(mWindow->mConstrainCount, 0);

    // Before the window names itself the press does nothing but log the failed lookup.
    frame = loadWindow<CWinDrag>("ui:window-drag", R"(is-window-draggable="true")");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(frame->setAttrText("window", "", true)), "");
    testsupport::DebugLogRecorder log;
    EXPECT_EQ(mouse(*frame, "mouse-press", 100, 200), "");
    EXPECT_FALSE(frame->isDragging());
    bool isLogged = false;
    for (const std::string& line : log.take())
        isLogged |= line.rfind("Target object not found:", 0) == 0;
    EXPECT_TRUE(isLogged);
}

TEST_F(WindowFrames, ErrorWindowCopiesItsMessageAlone)
{
    CMemoryClipboard clipboard;
    CScopedService<IClipboard> scoped(clipboard);
    auto* window = loadWindow<CWinErrorMessage>("ui:win-error-message",
                                                R"(title="Error occured" title-message="Disk full: ü")");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(objecttest::takeFirstLine(window->runEvent("copy-to-clipboard")), "");
    EXPECT_EQ(clipboard.getText(0), u"Disk full: ü");
}

TEST_F(WindowFrames, HintLineJumpsToTheOtherEdgeOnEveryEntry)
{
    CView* root = load("", R"(width="200" height="100")",
                       R"(<ui:status-line-controller name="hint" placement="bottom" height="20"/>)");
    ASSERT_NE(root, nullptr);
    CView* hint = find<CView>(root, "main.hint");
    ASSERT_TRUE(dynamic_cast<CStatusLineController*>(hint));
    for (const char* expected : {"top", "bottom", "top"}) {
        EXPECT_EQ(objecttest::takeFirstLine(hint->runEvent("mouse-enter")), "");
        EXPECT_EQ(hint->getAttrString("placement").toUtf8(), expected);
    }
    ASSERT_EQ(objecttest::takeFirstLine(hint->setAttrText("placement", "left", true)), "");
    EXPECT_EQ(objecttest::takeFirstLine(hint->runEvent("mouse-enter")), "");
    EXPECT_EQ(hint->getAttrString("placement").toUtf8(), "bottom");
}

} // namespace
} // namespace controltest
