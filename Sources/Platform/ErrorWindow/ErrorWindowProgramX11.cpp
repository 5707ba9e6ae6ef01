// zentrova-error-window: the "Application Message" window when the desktop has no dialog program.
// The crashing program starts it from its signal handler, so it is a process of its own on plain
// Xlib: the X server's own font, no toolkit, nothing of the program's drawn interface. Its title
// is the first argument; the message comes on standard input. The window is 600 by 600 pixels in
// the middle of the work area, scrolls with the wheel and the keys, puts the whole message on the
// CLIPBOARD on Ctrl+Insert (or Ctrl+C), and closes on its close glyph, Escape or Return.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWindowSide = 600;
constexpr int kMargin = 10;
constexpr unsigned long kBackground = 0xF0F0F0;
constexpr unsigned long kInk = 0x000000;

// The core font draws 8-bit characters: UTF-8 sequences show as one '?' each. The clipboard gets
// the message's own bytes.
std::string drawableText(const std::string& utf8)
{
    std::string text;
    for (size_t index = 0; index < utf8.size(); ++index) {
        const unsigned char byte = utf8[index];
        if (byte < 0x80) {
            if (byte != '\r')
                text += char(byte);
        } else if ((byte & 0xC0) != 0x80) {
            text += '?';
        }
    }
    return text;
}

// The message broken into lines that fit width pixels: at blanks where a line has one, inside a
// word that is longer than a line.
std::vector<std::string> wrappedLines(XFontStruct* font, const std::string& text, int width)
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
            while (fit > 1 && XTextWidth(font, rest.data(), int(fit)) > width)
                --fit;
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
        mFont = XLoadQueryFont(display, "fixed");
        mIsFontLoaded = mFont != nullptr;
        if (!mFont)
            mFont = XQueryFont(display, XGContextFromGC(DefaultGC(display, screen)));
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
        XStoreName(display, mWindow, title.c_str());
        XChangeProperty(display, mWindow, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        Atom closeProtocol = atom("WM_DELETE_WINDOW");
        XSetWMProtocols(display, mWindow, &closeProtocol, 1);
        mGc = XCreateGC(display, mWindow, 0, nullptr);
        XSetForeground(display, mGc, kInk);
        if (mFont)
            XSetFont(display, mGc, mFont->fid);
        mLines = wrappedLines(mFont, drawableText(mMessage), kWindowSide - 2 * kMargin);
        XMapRaised(display, mWindow);
    }

    ~CErrorWindow()
    {
        XFreeGC(mDisplay, mGc);
        XDestroyWindow(mDisplay, mWindow);
        if (mIsFontLoaded)
            XFreeFont(mDisplay, mFont);
        else if (mFont)
            XFreeFontInfo(nullptr, mFont, 0);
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
            case SelectionRequest:
                answer(event.xselectionrequest);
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

    int lineHeight() const { return mFont ? mFont->ascent + mFont->descent : 13; }
    int visibleLineCount() const { return std::max(1, (mHeight - 2 * kMargin) / lineHeight()); }

    void draw()
    {
        XClearWindow(mDisplay, mWindow);
        const int ascent = mFont ? mFont->ascent : 10;
        const int last = std::min(int(mLines.size()), mFirstLine + visibleLineCount());
        for (int index = mFirstLine; index < last; ++index) {
            const std::string& line = mLines[size_t(index)];
            XDrawString(mDisplay, mWindow, mGc, kMargin, kMargin + ascent + (index - mFirstLine) * lineHeight(),
                        line.data(), int(line.size()));
        }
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
            XSetSelectionOwner(mDisplay, atom("CLIPBOARD"), mWindow, key.time);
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

    // A request for the CLIPBOARD: the message as UTF-8 (or as its 8-bit form for STRING), or the
    // targets it is offered as. The message fits one request: the program's reports are bounded.
    void answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property != None ? request.property : request.target;
        const Atom utf8 = atom("UTF8_STRING");
        if (request.target == atom("TARGETS")) {
            const Atom targets[] = {atom("TARGETS"), utf8, XA_STRING};
            XChangeProperty(mDisplay, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), int(std::size(targets)));
        } else if (request.target == utf8 || request.target == XA_STRING) {
            const std::string& text = request.target == utf8 ? mMessage : drawableText(mMessage);
            XChangeProperty(mDisplay, request.requestor, reply.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(mDisplay);
    }

    Display* mDisplay;
    std::string mMessage;
    XFontStruct* mFont = nullptr;
    bool mIsFontLoaded = false; // else mFont describes the server's default font, which stays
    Window mWindow = 0;
    GC mGc = nullptr;
    std::vector<std::string> mLines;
    int mFirstLine = 0;
    int mHeight = kWindowSide;
};

} // namespace

int main(int argumentCount, char** arguments)
{
    const std::string title = argumentCount > 1 ? arguments[1] : "";
    const std::string message((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zentrova-error-window: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreError);
    {
        CErrorWindow window(display, title, message);
        window.run();
    }
    XCloseDisplay(display);
    return 0;
}
