// Files dropped on a window by a test XDND source of its own (version 5, text/uri-list): local
// file URIs arrive percent-decoded as one WM_DROPFILES at the drop point; what names no local file
// is left out; a window that takes no files refuses the offer.
#include "X11Fixture.h"

#include "Platform/DroppedFiles.h"

#include <X11/Xatom.h>

#include <string>

namespace qlx::test {
namespace {

// The source side of the protocol on the test's connection.
class CDropSource {
public:
    CDropSource(Display* display, std::string uriList) : mDisplay(display), mUriList(std::move(uriList))
    {
        mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, atom("XdndSelection"), mWindow, CurrentTime);
        XFlush(display);
    }
    ~CDropSource() { XDestroyWindow(mDisplay, mWindow); }

    void enter(Window target) { send(target, "XdndEnter", {long(mWindow), 5L << 24, long(atom("text/uri-list")), 0, 0}); }
    void position(Window target, int rootX, int rootY)
    {
        send(target, "XdndPosition", {long(mWindow), 0, (long(rootX) << 16) | rootY, CurrentTime,
                                      long(atom("XdndActionCopy"))});
    }
    void drop(Window target) { send(target, "XdndDrop", {long(mWindow), 0, CurrentTime, 0, 0}); }

    // Answers what the target sent: its status, its request for the data, its end.
    void readEvents()
    {
        while (XPending(mDisplay)) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus"))
                isAccepted = event.xclient.data.l[1] & 1, hasStatus = true;
            if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished"))
                isFinished = true, isFinishAccepted = event.xclient.data.l[1] & 1;
            if (event.type == SelectionRequest)
                answer(event.xselectionrequest);
        }
    }

    bool hasStatus = false;
    bool isAccepted = false;
    bool isFinished = false;
    bool isFinishAccepted = false;

private:
    Atom atom(const char* name) { return XInternAtom(mDisplay, name, False); }
    void send(Window target, const char* type, const long (&data)[5])
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        std::copy(std::begin(data), std::end(data), event.xclient.data.l);
        XSendEvent(mDisplay, target, False, NoEventMask, &event);
        XFlush(mDisplay);
    }
    void answer(const XSelectionRequestEvent& request)
    {
        XChangeProperty(mDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(mUriList.data()), int(mUriList.size()));
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = request.property;
        notify.xselection.time = request.time;
        XSendEvent(mDisplay, request.requestor, False, NoEventMask, &notify);
        XFlush(mDisplay);
    }

    Display* mDisplay;
    std::string mUriList;
    Window mWindow;
};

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
