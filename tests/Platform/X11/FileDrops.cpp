// Files dropped on a window by a test XDND source of its own (version 5, text/uri-list): local
// file URIs arrive percent-decoded as one WM_DROPFILES at the drop point; what names no local file
// is left out; a window that takes no files refuses the offer.
#include "X11Fixture.h"

#include "Platform/DroppedFiles.h"

#include "XdndSource.h"

#include <string>

namespace qlx::test {
namespace {

class FileDrops : public X11Fixture {
protected:
    // Runs a whole drop from the source on the window at client (x, y).
    void dropOn(WindowHandle target, CDropSource& source, int x, int y)
    {
        peerEvents = [&] { source.readEvents(); };
        const Window id = Window(getWindowNativeId(target));
        source.enter(id);
        source.position(id, kWindowX + x, kWindowY + y);
        ASSERT_TRUE(pumpUntil([&] { return source.hasStatus; }));
        source.drop(id);
        ASSERT_TRUE(pumpUntil([&] { return source.isFinished; }));
        pumpFor(30);
        peerEvents = nullptr;
    }
};

TEST_F(FileDrops, TwoLocalFilesArriveDecodedAtTheDropPoint)
{
    CNativeWindowParams params;
    params.acceptsFiles = true;
    const WindowHandle target = openWindow(params, false);
    ASSERT_NE(target, WindowHandle::none);
    CDropSource source(peer, "# dragged from a file manager\r\n"
                             "file:///tmp/a%20b.wav\r\n"
                             "http://example.org/remote.wav\r\n"
                             "file://elsewhere.example/shared/c.wav\r\n"
                             "file:///tmp/cut%00off.wav\r\n"
                             "file://localhost/tmp/%C3%BC.aiff\r\n");
    dropOn(target, source, 30, 40);
    EXPECT_TRUE(source.isAccepted);
    EXPECT_TRUE(source.isFinishAccepted);
    const auto drops = received({WM_DROPFILES});
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].window, target);
    const DropHandle drop = static_cast<DropHandle>(drops[0].wParam);
    ASSERT_EQ(getDropFileCount(drop), 2u);
    std::string name;
    ASSERT_TRUE(getDropFileName(drop, 0, name));
    EXPECT_EQ(name, "/tmp/a b.wav");
    ASSERT_TRUE(getDropFileName(drop, 1, name));
    EXPECT_EQ(name, "/tmp/\xC3\xBC.aiff");
    int32_t x = 0, y = 0;
    ASSERT_TRUE(getDropPoint(drop, x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    finishDrop(drop);
    destroyNativeWindow(target);
}

TEST_F(FileDrops, WindowThatTakesNoFilesRefusesTheOffer)
{
    CDropSource source(peer, "file:///tmp/a.wav\r\n");
    dropOn(window, source, 10, 10);
    EXPECT_FALSE(source.isAccepted);
    EXPECT_FALSE(source.isFinishAccepted);
    EXPECT_TRUE(received({WM_DROPFILES}).empty());
}

} // namespace
} // namespace qlx::test
