// Files dropped on a window of the program's renderer by an XDND source of the test's own, on its
// own Xvfb: the drop reaches the nearest view at or above the one under the drop point that takes
// files, with the paths and the screen point as they came; a drop where no view takes files does
// nothing.
#include "Platform/NativeWindow.h"

#include "X11WindowFixture.h"
#include "XdndSource.h"

#include <string>

namespace qlx {
namespace {

using namespace shareddatatest;

constexpr int kDropWindowWidth = 200, kDropWindowHeight = 120;

// Notes each drop: "name:drop-files@x,y count=N 0=... 1=...".
class CDropProbe : public CProbeView {
public:
    CErrorChain* onDropFiles(CAttrMap& parameters) override
    {
        const int32_t count = parameters.valueFor("count").getInt();
        std::string line = name() + ":drop-files@" + std::to_string(parameters.valueFor("x").getInt()) + "," +
                           std::to_string(parameters.valueFor("y").getInt()) + " count=" + std::to_string(count);
        for (int32_t index = 0; index < count; ++index) {
            const std::string key = std::to_string(index);
            line += " " + key + "=" + text(parameters.valueFor(key.c_str()).getText());
        }
        trace.push_back(line);
        return nullptr;
    }
};

class WindowFileDrops : public X11WindowFixture {
protected:
    void SetUp() override
    {
        X11WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!CCreatorRegistry::global().find("test:drop-probe")) {
            ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator(
                          "test:drop-probe", createObject<CDropProbe>, CView::registerHandlers)),
                      "");
        }
    }
    // A main window taking files: "target" (left half, takes files) holds "inner", which does not;
    // "plain" (the right half) takes none, nor does the root above it.
    CWindowRenderer* openWindow()
    {
        build("<test:probe-view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(kDropWindowWidth) +
                  "\" height=\"" + std::to_string(kDropWindowHeight) + "\" window-alignment=\"center\">" +
                  rendererXml(false, "ui:window-renderer", "is-main-window=\"true\" is-drop-files-enabled=\"true\"") +
                  "<test:drop-probe name=\"target\" placement=\"left\" width=\"100\" height=\"100%\" "
                  "is-drop-files-enabled=\"true\">"
                  "<test:drop-probe name=\"inner\" placement=\"full\" width=\"100%\" height=\"100%\"/></test:drop-probe>"
                  "<test:drop-probe name=\"plain\" placement=\"full\" width=\"100%\" height=\"100%\"/>"
                  "</test:probe-view>",
              "", "core:timer");
        CWindowRenderer* window = find<CWindowRenderer>("ui.main.window");
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(pumpUntil([&] { return window->mIsPainted; })) << "no paint came";
        }
        return window;
    }
    // A whole drop of the URI list at (x, y) window pixels; whether the window took the files.
    bool drop(CWindowRenderer& window, const std::string& uriList, int x, int y)
    {
        test::CDropSource source(peer, uriList);
        const Window id = Window(getWindowNativeId(WindowHandle(window.mWindowHandle)));
        CPixelRect rect;
        EXPECT_TRUE(getWindowRect(WindowHandle(window.mWindowHandle), rect));
        source.enter(id);
        source.position(id, rect.x + x, rect.y + y);
        EXPECT_TRUE(pumpUntil([&] { return source.readEvents(), source.hasStatus; })) << "no status came";
        source.drop(id);
        EXPECT_TRUE(pumpUntil([&] { return source.readEvents(), source.isFinished; })) << "the drop did not finish";
        pumpMessages();
        return source.isFinishAccepted;
    }
};

TEST_F(WindowFileDrops, ADropReachesTheNearestViewTakingFilesWithItsScreenPoint)
{
    CWindowRenderer* window = openWindow();
    ASSERT_NE(window, nullptr);
    CPixelRect rect;
    ASSERT_TRUE(getWindowRect(WindowHandle(window->mWindowHandle), rect));
    ASSERT_TRUE(drop(*window, "file:///tmp/a%20b.wav\r\nfile:///tmp/c.aiff\r\n", 30, 40));
    const std::string point = std::to_string(rect.x + 30) + "," + std::to_string(rect.y + 40);
    EXPECT_EQ(CProbeView::trace, std::vector<std::string>{"target:drop-files@" + point +
                                                          " count=2 0=/tmp/a b.wav 1=/tmp/c.aiff"});
    EXPECT_EQ(sharedData()->getHIDInfo().mCursorX, rect.x + 30) << "the drop point is the shared pointer's";
    EXPECT_EQ(sharedData()->getHIDInfo().mCursorY, rect.y + 40);

    // Over a view that takes no files, below a root that takes none either.
    CProbeView::trace.clear();
    ASSERT_TRUE(drop(*window, "file:///tmp/a.wav\r\n", 150, 40));
    EXPECT_EQ(CProbeView::trace, std::vector<std::string>{});
}

} // namespace
} // namespace qlx
