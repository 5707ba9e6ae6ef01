// zentrova-error-window: the "Application Message" window when the desktop has no dialog program.
// The crashing program starts it from its signal handler, so it is a process of its own on plain
// Xlib: the X server's own fonts, no toolkit, nothing of the program's drawn interface. Its title
// is the first argument; the message comes on standard input. The window is 600 by 600 pixels in
// the middle of the work area, scrolls with the wheel and the keys, puts the whole message on the
// CLIPBOARD on Ctrl+Insert (or Ctrl+C), and closes on its close glyph, Escape or Return. What was
// copied stays: the clipboard manager is asked to keep it, and where none runs a process of its own
// serves it on, as command-line clipboard tools do.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "Platform/Clipboard.h"
#include "Platform/DisplayClipboard.h"
#include "Platform/Utf8Text.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <langinfo.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWindowSide = 600;
constexpr int kMargin = 10;
constexpr unsigned long kBackground = 0xF0F0F0;
constexpr unsigned long kInk = 0x000000;
// How long the copied report is served once the window closed, where no clipboard manager keeps it.
constexpr auto kServeLimit = std::chrono::hours(1);

// The message's text as drawn: valid UTF-8 without carriage returns.
std::string drawableText(const std::string& message)
{
    std::string text = qlx::validUtf8(message);
    std::erase(text, '\r');
    return text;
}

// The server's fixed font as a font set of the UTF-8 locale, so that a file name's non-ASCII
// characters draw as themselves; the plain font with Latin-1 text where the locale has no font set.
class CTextFont {
public:
    explicit CTextFont(Display* display) : mDisplay(display)
    {
        if (XSupportsLocale()) {
            char** missing = nullptr;
            int missingCount = 0;
            char* fallback = nullptr;
            mFontSet = XCreateFontSet(display, "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-*-*,"
                                      "-misc-fixed-medium-r-normal--13-*-*-*-*-*-*-*,fixed,*",
                                      &missing, &missingCount, &fallback);
            if (missing)
                XFreeStringList(missing);
        }
        if (mFontSet) {
            const XFontSetExtents* extents = XExtentsOfFontSet(mFontSet);
            mAscent = -extents->max_logical_extent.y;
            mDescent = extents->max_logical_extent.height - mAscent;
            return;
        }
        mFont = XLoadQueryFont(display, "fixed");
        mIsFontLoaded = mFont != nullptr;
        if (!mFont)
            mFont = XQueryFont(display, XGContextFromGC(DefaultGC(display, DefaultScreen(display))));
        if (mFont)
            mAscent = mFont->ascent, mDescent = mFont->descent;
    }

    ~CTextFont()
    {
        if (mFontSet)
            XFreeFontSet(mDisplay, mFontSet);
        else if (mIsFontLoaded)
            XFreeFont(mDisplay, mFont);
        else if (mFont)
            XFreeFontInfo(nullptr, mFont, 0);
    }

    CTextFont(const CTextFont&) = delete;
    CTextFont& operator=(const CTextFont&) = delete;

    void select(GC gc) const
    {
        if (!mFontSet && mFont)
            XSetFont(mDisplay, gc, mFont->fid);
    }
    int ascent() const { return mAscent; }
    int lineHeight() const { return mAscent + mDescent; }

    // Pixels of a piece of drawable text.
    int width(const std::string& utf8) const
    {
        if (mFontSet)
            return Xutf8TextEscapement(mFontSet, utf8.data(), int(utf8.size()));
        const std::string latin1 = qlx::latin1FromUtf8(utf8);
        return mFont ? XTextWidth(mFont, latin1.data(), int(latin1.size())) : 0;
    }

    void draw(Window window, GC gc, int x, int y, const std::string& utf8) const
    {
        if (mFontSet) {
            Xutf8DrawString(mDisplay, window, mFontSet, gc, x, y, utf8.data(), int(utf8.size()));
            return;
        }
        const std::string latin1 = qlx::latin1FromUtf8(utf8);
        XDrawString(mDisplay, window, gc, x, y, latin1.data(), int(latin1.size()));
    }

private:
    Display* mDisplay;
    XFontSet mFontSet = nullptr;
    XFontStruct* mFont = nullptr;
    bool mIsFontLoaded = false; // else mFont describes the server's default font, which stays
    int mAscent = 10, mDescent = 3;
};

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The message broken into lines that fit width pixels: at blanks where a line has one, inside a
// word that is longer than a line, never inside a character.
std::vector<std::string> wrappedLines(const CTextFont& font, const std::string& text, int width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string rest = text.substr(start, end - start);
        do {
            size_t fit = rest.size();
            while (fit > 1 && font.width(rest.substr(0, fit)) > width)
                do
                    --fit;
                while (fit > 1 && isContinuationByte(rest[fit]));
            if (fit < rest.size()) {
                const size_t blank = rest.rfind(' ', fit);
                if (blank != std::string::npos && blank > 0)
                    fit = blank + 1;
            }
            lines.push_back(rest.substr(0, fit));
            rest.erase(0, fit);
        } while (!rest.empty());
        start = end + 1;
    }
    return lines;
}

// The desktop's work area, or the whole screen when the window manager names none.
XRectangle workArea(Display* display)
{
    const int screen = DefaultScreen(display);
    XRectangle area{0, 0, (unsigned short)DisplayWidth(display, screen), (unsigned short)DisplayHeight(display, screen)};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, RootWindow(display, screen), XInternAtom(display, "_NET_WORKAREA", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const long* values = reinterpret_cast<const long*>(data);
        area = XRectangle{short(values[0]), short(values[1]), (unsigned short)values[2], (unsigned short)values[3]};
    }
    if (data)
        XFree(data);
    return area;
}

// A requestor of the clipboard may be gone by the time its answer is sent: no error ends the window.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

bool hasWindowManager(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool isFound = XGetWindowProperty(display, DefaultRootWindow(display),
                                            XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                            XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                         data && count == 1;
    if (data)
        XFree(data);
    return isFound;
}

class CErrorWindow {
public:
    CErrorWindow(Display* display, const std::string& title, std::string message)
        : mDisplay(display), mMessage(std::move(message))
    {
        const int screen = DefaultScreen(display);
        const XRectangle area = workArea(display);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = kBackground;
        attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
        mWindow = XCreateWindow(display, RootWindow(display, screen), area.x + (area.width - kWindowSide) / 2,
                                area.y + (area.height - kWindowSide) / 2, kWindowSide, kWindowSide, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        XSizeHints hints{};
        hints.flags = PPosition | PSize;
        XSetWMNormalHints(display, mWindow, &hints);
        XStoreName(display, mWindow, qlx::latin1FromUtf8(title).c_str());
        const std::string utf8Title = qlx::validUtf8(title);
        XChangeProperty(display, mWindow, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8Title.data()), int(utf8Title.size()));
        Atom closeProtocol = atom("WM_DELETE_WINDOW");
        XSetWMProtocols(display, mWindow, &closeProtocol, 1);
        mGc = XCreateGC(display, mWindow, 0, nullptr);
        XSetForeground(display, mGc, kInk);
        mFont.select(mGc);
        mLines = wrappedLines(mFont, drawableText(mMessage), kWindowSide - 2 * kMargin);
        XMapRaised(display, mWindow);
    }

    ~CErrorWindow()
    {
        XFreeGC(mDisplay, mGc);
        XDestroyWindow(mDisplay, mWindow);
    }

    CErrorWindow(const CErrorWindow&) = delete;
    CErrorWindow& operator=(const CErrorWindow&) = delete;

    // Serves the window until the user closes it.
    void run()
    {
        const bool isFocusOurs = !hasWindowManager(mDisplay);
        for (;;) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (qlx::handleDisplayClipboardEvent(&event))
                continue;
            switch (event.type) {
            case MapNotify:
                // Nobody else gives a window the keyboard where no window manager runs.
                if (isFocusOurs)
                    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
                break;
            case ConfigureNotify:
                mHeight = event.xconfigure.height;
                break;
            case Expose:
                if (event.xexpose.count == 0)
                    draw();
                break;
            case ButtonPress:
                if (event.xbutton.button == Button4 || event.xbutton.button == Button5)
                    scrollBy(event.xbutton.button == Button4 ? -3 : 3);
                break;
            case KeyPress:
                if (!onKey(event.xkey))
                    return;
                break;
            case ClientMessage:
                if (Atom(event.xclient.data.l[0]) == atom("WM_DELETE_WINDOW"))
                    return;
                break;
            default:
                break;
            }
        }
    }

private:
    Atom atom(const char* name) const { return XInternAtom(mDisplay, name, False); }

    int lineHeight() const { return mFont.lineHeight(); }
    int visibleLineCount() const { return std::max(1, (mHeight - 2 * kMargin) / lineHeight()); }

    void draw()
    {
        XClearWindow(mDisplay, mWindow);
        const int last = std::min(int(mLines.size()), mFirstLine + visibleLineCount());
        for (int index = mFirstLine; index < last; ++index)
            mFont.draw(mWindow, mGc, kMargin, kMargin + mFont.ascent() + (index - mFirstLine) * lineHeight(),
                       mLines[size_t(index)]);
        XFlush(mDisplay);
    }

    void scrollBy(int lineCount)
    {
        const int lastFirst = std::max(0, int(mLines.size()) - visibleLineCount());
        const int first = std::clamp(mFirstLine + lineCount, 0, lastFirst);
        if (first == mFirstLine)
            return;
        mFirstLine = first;
        draw();
    }

    // False when the key closes the window.
    bool onKey(XKeyEvent& key)
    {
        const KeySym symbol = XLookupKeysym(&key, 0);
        const bool isControl = (key.state & ControlMask) != 0;
        if (isControl && (symbol == XK_Insert || symbol == XK_KP_Insert || symbol == XK_c)) {
            qlx::CServiceSlot<qlx::IClipboard>::current().setText(qlx::utf16FromUtf8(mMessage));
            return true;
        }
        const int page = visibleLineCount() - 1;
        switch (symbol) {
        case XK_Escape:
        case XK_Return:
        case XK_KP_Enter:
            return false;
        case XK_Up:
            scrollBy(-1);
            break;
        case XK_Down:
            scrollBy(1);
            break;
        case XK_Page_Up:
            scrollBy(-page);
            break;
        case XK_Page_Down:
            scrollBy(page);
            break;
        case XK_Home:
            scrollBy(-int(mLines.size()));
            break;
        case XK_End:
            scrollBy(int(mLines.size()));
            break;
        default:
            break;
        }
        return true;
    }

    Display* mDisplay;
    std::string mMessage;
    CTextFont mFont{mDisplay};
    Window mWindow = 0;
    GC mGc = nullptr;
    std::vector<std::string> mLines;
    int mFirstLine = 0;
    int mHeight = kWindowSide;
};

// Xlib's UTF-8 font sets need a UTF-8 character type, whatever the crashing program ran under.
void useUtf8CharacterType()
{
    if (std::setlocale(LC_CTYPE, "C.UTF-8"))
        return;
    std::setlocale(LC_CTYPE, "");
}

// The copied report outlives the window: the clipboard manager keeps it, or a process of its own
// serves it (detached from the crashing program's terminal and pipes) until another client takes the
// CLIPBOARD, the time is over or the display closes. False when this process still owns the display.
bool keepCopy(Display* display)
{
    if (!qlx::handDisplayClipboardToManager())
        return false;
    XSync(display, False);
    const pid_t server = fork();
    if (server < 0)
        return false;
    if (server == 0) {
        setsid();
        const int nowhere = open("/dev/null", O_RDWR);
        for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            dup2(nowhere, descriptor);
        // Whatever else the crashing program left open (its readers wait for the ends of pipes).
        const unsigned connection = unsigned(ConnectionNumber(display));
        if (connection > STDERR_FILENO + 1)
            close_range(STDERR_FILENO + 1, connection - 1, 0);
        close_range(connection + 1, ~0U, 0);
        qlx::serveDisplayClipboard(kServeLimit);
    }
    // The connection is the server's now: closing it here would read the answers meant for it.
    return true;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    const std::string title = argumentCount > 1 ? arguments[1] : "";
    const std::string message((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    useUtf8CharacterType();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zentrova-error-window: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreError);
    qlx::openDisplayClipboard(display);
    {
        CErrorWindow window(display, title, message);
        window.run();
    }
    if (keepCopy(display))
        _exit(0);
    qlx::closeDisplayClipboard();
    XCloseDisplay(display);
    return 0;
}
