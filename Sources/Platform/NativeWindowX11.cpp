// Windows on Xlib and the translation of their events into window messages, with the XDND drop target.
#include "Platform/NativeWindow.h"

#include "Platform/DisplayConnection.h"
#include "Platform/DisplaySurface.h"
#include "Platform/DroppedFiles.h"
#include "Platform/Utf8Text.h"
#include "Platform/WindowMessages.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qlx {

namespace {

// Gives window handles their X windows and turns the X events of those windows into posted window
// messages. The first window or keyboard hook makes the one WindowSystem, which registers
// handleEvent and closeWindowSystem with the display connection. From then on handleEvent passes
// an event to the handler for its type, which finds the handle by the X window's id, updates the
// state in gSystem (capture, focus, mouse flags, key characters, drop offer) and posts the
// message. getKeyState and getKeyCharacters read that same state, so they answer for the last
// event handled, not for the moment of the call.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | EnterWindowMask |
                            FocusChangeMask;
// The events setCapture asks for while the pointer is grabbed. Enter and leave are not among them,
// and onLeave holds WM_MOUSELEAVE back during a capture anyway.
constexpr unsigned kPointerGrabMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
// Declared long because it is written as a 32-bit property, and Xlib reads the items of such a
// property as longs, whatever the size of a long.
constexpr long kXdndVersion = 5;
// In the unit of X event times, milliseconds; isDoubleClick accepts a gap of exactly 500.
constexpr Time kDoubleClickMs = 500;
constexpr int kDoubleClickHalfSize = 2; // the 4 x 4 rectangle around the first press

// Null when no connection is current. Code that runs only once gSystem exists uses the result
// unchecked; the entry points that can run earlier test it.
Display* currentDisplay()
{
    CDisplayConnection* connection = CDisplayConnection::current();
    return connection ? static_cast<Display*>(connection->nativeDisplay()) : nullptr;
}

// Interned once per WindowSystem, so that handlers compare event atoms without a round trip to the
// server.
struct Atoms {
    explicit Atoms(Display* d)
    {
        const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_WM_STATE",
                               "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_NAME", "UTF8_STRING", "_NET_ACTIVE_WINDOW",
                               "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
                               "XdndFinished", "XdndSelection", "XdndActionCopy", "XdndTypeList", "text/uri-list",
                               "ZENTROVA_DROP", "_NET_WM_PID", "_NET_WM_ICON", "WM_TAKE_FOCUS", "WM_STATE",
                               "_NET_WM_STATE_MODAL", "_NET_WM_USER_TIME", "_NET_WM_DESKTOP",
                               "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                               "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                               "_NET_WM_WINDOW_TYPE_POPUP_MENU"};
        // One round trip fills all the atoms, written as one array that starts at wmProtocols and
        // runs on through windowTypes. Names and members must therefore match in number and order:
        // a name added in the middle without its member shifts every atom after it. False creates
        // the atoms that the server does not know yet.
        XInternAtoms(d, const_cast<char**>(names), std::size(names), False, &wmProtocols);
    }
    // In the order of the names above.
    Atom wmProtocols, wmDeleteWindow, motifHints, netWmState, netWmStateSkipTaskbar, netWmName, utf8String,
        netActiveWindow, xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished,
        xdndSelection, xdndActionCopy, xdndTypeList, uriList, dropProperty, netWmPid, netWmIcon, wmTakeFocus, wmState,
        netWmStateModal, netWmUserTime, netWmDesktop, netWmWindowType;
    // In the order of EWindowKind.
    Atom windowTypes[5];
};

// Menus bypass the window manager: it neither frames, places nor focuses them, so keepPlacement
// skips them and managedOwner looks past them.
bool isOverrideRedirect(EWindowKind kind) { return kind == EWindowKind::dropDownMenu || kind == EWindowKind::popupMenu; }
// Kinds that a manager manages but that belong to another window. They follow their owner's
// desktop and minimised state (followOwner) and take part in WM_TAKE_FOCUS.
bool isOwnedManaged(EWindowKind kind) { return kind == EWindowKind::dialog || kind == EWindowKind::utility; }

// The display window of a handle and what belongs to it on the server.
class CXWindow {
public:
    // Takes ownership of the window, the colormap and the input context; the context may be null,
    // the other two may not.
    CXWindow(Display* d, Window window, Colormap colormap, XIC inputContext)
        : mDisplay(d), mWindow(window), mColormap(colormap), mInputContext(inputContext)
    {
    }
    ~CXWindow()
    {
        // The input context refers to the window as its client and focus window, so it goes first.
        // The colormap goes last, once no window uses it.
        if (mInputContext)
            XDestroyIC(mInputContext);
        XDestroyWindow(mDisplay, mWindow);
        XFreeColormap(mDisplay, mColormap);
    }
    // A copy would destroy the same server resources twice.
    CXWindow(const CXWindow&) = delete;
    CXWindow& operator=(const CXWindow&) = delete;

    Window id() const { return mWindow; }
    XIC inputContext() const { return mInputContext; }

    // Set by showWindow when no manager runs, and used up by the next MapNotify: X refuses the
    // focus to a window that is not viewable yet.
    bool isFocusOnMap = false;
    // Armed by trackMouseLeave for one WM_MOUSELEAVE; onLeave disarms it, so the program has to
    // ask again after each message.
    bool isLeaveTracked = false;
    bool acceptsFiles = false;
    EWindowKind kind = EWindowKind::main; // main for an embedded window
    WindowHandle owner = WindowHandle::none;
    // Where the program put the window, kept against a manager that places it anew once mapped.
    int wantedX = 0;
    int wantedY = 0;
    // True once keepPlacement has run, so the position is corrected at the first map only and a
    // later move by the user stands. Embedded windows start with true, as no manager places them.
    bool isPlacementChecked = false;
    // The window's parent is a host window, not the root, so getWindowRect must not take that
    // parent for a manager's frame.
    bool isEmbedded = false;
    // Where a window in a manager's frame is on the root: the program's own requests and the
    // manager's synthetic ConfigureNotify (root coordinates). The frame's own position is no answer:
    // while the manager reparents the window the frame has not been placed yet.
    int framedX = 0;
    int framedY = 0;

private:
    // Not owned; the connection must outlive the window, which closeWindowSystem sees to by
    // running before it closes.
    Display* mDisplay;
    Window mWindow;
    Colormap mColormap;
    XIC mInputContext;
};

// The first press of a possible double click.
struct PendingClick {
    // Set to none by a completed double click, so the next press cannot pair with it.
    WindowHandle window = WindowHandle::none;
    unsigned button = 0;
    Time time = 0;
    int x = 0;
    int y = 0;
};

struct KeyCharacters {
    int count = 0; // -1: dead key
    // Eight units, the size getKeyCharacters hands out; the places past count stay zero.
    char16_t units[8] = {};
};

// An XDND offer in progress.
struct DropOffer {
    // The window of the dragging program. Position and drop messages that name another source are
    // ignored.
    Window source = None;
    WindowHandle target = WindowHandle::none;
    // True only when the target accepts files and the source offers text/uri-list; the answers to
    // position and drop messages both rest on it.
    bool hasUriList = false;
    // The pointer on the root at the last XdndPosition. The drop message carries no position, so
    // onSelection translates this one for WM_DROPFILES.
    int rootX = 0;
    int rootY = 0;
};

// The layer's state on the user-interface thread, made with the first window.
struct WindowSystem {
    // The atoms come first, as creating any window needs them; the input method and the cursor are
    // added by windowSystem().
    explicit WindowSystem(Display* d) : atoms(d) {}
    ~WindowSystem()
    {
        // The windows' input contexts belong to the input method and have to be destroyed before
        // XCloseIM. Clearing the map here, not leaving it to the member destructors, ensures that,
        // as those run only after this body.
        windows.clear();
        if (inputMethod)
            XCloseIM(inputMethod);
        if (arrowCursor)
            XFreeCursor(currentDisplay(), arrowCursor);
    }

    // Declared first and filled by the constructor; the other members start from their defaults.
    Atoms atoms;
    XIM inputMethod = nullptr;
    Cursor arrowCursor = None;
    // Keyed by the handle's number and owning the X side of each window. The pointers find()
    // returns stay valid until that entry is erased, even when the map rehashes.
    std::unordered_map<uintptr_t, std::unique_ptr<CXWindow>> windows;
    PendingClick click;
    // The window that has the pointer grabbed. While it is set, button and motion events go to it
    // and not to the window the event names.
    WindowHandle capture = WindowHandle::none;
    // Follows FocusIn and FocusOut, not the requests: setFocus leaves it alone and the server's
    // answer changes it.
    WindowHandle focus = WindowHandle::none;
    // Keeps WM_ACTIVATEAPP to real changes: focus moving between two of the program's own windows
    // does not clear it.
    bool isApplicationActive = false;
    bool isCursorHidden = false;
    KeyboardHookProc keyboardHook = nullptr;
    // Indexed by the low 8 bits of the X keycode, not by virtual key, so two keys with one virtual
    // key, such as the left and right Shift, are tracked apart.
    std::array<bool, 256> isKeyDown{};
    // What each key typed when it went down, by keycode, so that its release can report the same
    // characters.
    std::array<KeyCharacters, 256> pressCharacters{};
    // The characters of the last key event, the answer of getKeyCharacters.
    KeyCharacters currentCharacters;
    // Button and modifier flags in one word. Key events replace just the Shift and Control bits,
    // pointer events compute the word anew except for the two X buttons.
    uintptr_t mouseState = 0; // MK_ flags after the last event
    bool isAltDown = false;
    DropOffer drop;

    // Null for a handle without an X window here, WindowHandle::none included unless it was ever
    // stored; callers test the result.
    CXWindow* find(WindowHandle window)
    {
        const auto found = windows.find(static_cast<uintptr_t>(window));
        return found != windows.end() ? found->second.get() : nullptr;
    }
};

// Null until windowSystem() makes it and again after closeWindowSystem, so functions reachable
// outside that span test it first.
std::unique_ptr<WindowSystem> gSystem;

// Declared ahead because windowSystem() registers it with the connection.
void handleEvent(const void* xEvent);

// Before the connection closes: the windows and their handles go.
void closeWindowSystem()
{
    if (!gSystem)
        return;
    // Only the handles are destroyed in this loop; the X windows go with the reset below, while
    // the display is still open for XDestroyWindow and XCloseIM.
    for (const auto& [handle, window] : gSystem->windows)
        destroyWindow(static_cast<WindowHandle>(handle));
    gSystem.reset();
}

// Creates the state on first use and returns null without a display. Only window creation and the
// keyboard hook come through here; the other calls read gSystem directly, since without it there
// is no window for them to work on.
WindowSystem* windowSystem()
{
    Display* d = currentDisplay();
    if (!d)
        return nullptr;
    if (!gSystem) {
        gSystem = std::make_unique<WindowSystem>(d);
        // Input methods need the modifiers set, even when empty.
        XSetLocaleModifiers("");
        // May fail and leave null; windows are then made without an input context and
        // typedCharacters falls back to XLookupString.
        gSystem->inputMethod = XOpenIM(d, nullptr, nullptr, nullptr);
        gSystem->arrowCursor = XCreateFontCursor(d, XC_left_ptr);
        // Registered along with the state, so events reach handleEvent only once there is
        // something to look them up in.
        CDisplayConnection::current()->setEventHandlers(handleEvent, closeWindowSystem);
    }
    return gSystem.get();
}

// The way from an event's X window back to the handle; setWindowNativeId in createNativeWindow
// makes the link.
WindowHandle handleOf(Window window) { return findWindowByNativeId(window); }

// Queues the message without waiting for its handling, so a handler runs to its end before the
// program reacts. A message for no window is dropped here, and a failed post is ignored.
void post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (window != WindowHandle::none)
        [[maybe_unused]] const int code = postMessage(window, message, wParam, lParam);
}

// Replaces the property's old value. The count is in items of the given format, not bytes, and for
// format 32 the data must be an array of long or Atom, not of 32-bit integers.
void setProperty(Display* d, Window window, Atom property, Atom type, int format, const void* data, int count)
{
    XChangeProperty(d, window, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data), count);
}

// The destination is also the window named in the event. With no event mask the server hands the
// event to the client that created that window, which is how an XDND source gets its XdndStatus
// and XdndFinished.
void sendClientMessage(Display* d, Window to, Atom type, const long (&data)[5])
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    std::copy(std::begin(data), std::end(data), event.xclient.data.l);
    XSendEvent(d, to, False, NoEventMask, &event);
}

// Every managed window takes the focus the manager gives it, an owned one as well: the manager's
// close (Alt+F4) then reaches the window the user clicked into; isIconic: it maps minimised.
void setWmHints(Display* d, const CXWindow& window, bool isIconic)
{
    // Writes the whole property, so the flags set here replace those of an earlier call:
    // followOwner can turn the state back to normal after it was iconic.
    XWMHints hints{};
    hints.flags = InputHint | (isIconic ? StateHint : 0);
    hints.input = True;
    hints.initial_state = isIconic ? IconicState : NormalState;
    XSetWMHints(d, window.id(), &hints);
}

// The window a manager stacks this one with: the nearest owner that a manager manages.
CXWindow* managedOwner(WindowSystem& system, WindowHandle owner)
{
    // Example: a dialog opened from a popup menu that belongs to the main window. The menu is
    // override-redirect and unknown to the manager, so the walk goes on to the menu's owner and
    // returns the main window. Null when the chain ends first.
    CXWindow* found = system.find(owner);
    while (found && isOverrideRedirect(found->kind))
        found = system.find(found->owner);
    return found;
}

// A 32-bit property's first item; false when the window does not have it.
bool readCardinal(Display* d, Window window, Atom property, long& value)
{
    // The first two numbers passed below are an offset and a length in 32-bit units, so one item
    // is asked for, even from a longer property such as WM_STATE.
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    bool isRead = false;
    if (XGetWindowProperty(d, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &data) == Success && data) {
        // A property that does not exist comes back with format 0 and count 0 and still counts as
        // Success, so both are checked.
        isRead = format == 32 && count == 1;
        // Xlib stores a format 32 item as a long, 8 bytes on a 64-bit system, hence the cast to
        // long and not to a 32-bit type.
        if (isRead)
            value = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return isRead;
}

// Before an owned managed window maps: it comes up where its owner is, minimised with it or on
// its desktop, so that it appears when its owner does.
void followOwner(WindowSystem& system, CXWindow& window)
{
    // Main windows and menus get null here and keep the hints they were created with.
    CXWindow* owner = isOwnedManaged(window.kind) ? managedOwner(system, window.owner) : nullptr;
    if (!owner)
        return;
    Display* d = currentDisplay();
    long state = 0, desktop = 0;
    // WM_STATE is the manager's own record of the owner. If it is absent or not IconicState, the
    // window maps normally.
    setWmHints(d, window, readCardinal(d, owner->id(), system.atoms.wmState, state) && state == IconicState);
    // The desktop has to be written before the map request, since a manager reads it when it takes
    // the window over; without an owner's desktop the choice stays with the manager.
    if (readCardinal(d, owner->id(), system.atoms.netWmDesktop, desktop))
        setProperty(d, window.id(), system.atoms.netWmDesktop, XA_CARDINAL, 32, &desktop, 1);
}

// Once mapped: a manager that placed the window elsewhere than the program asked is overruled.
void keepPlacement(CXWindow& window)
{
    if (window.isPlacementChecked || isOverrideRedirect(window.kind))
        return;
    // Set before the manager is tested, so the check is spent at the first map even when no
    // manager runs.
    window.isPlacementChecked = true;
    if (!CDisplayConnection::current()->hasWindowManager())
        return;
    Display* d = currentDisplay();
    Window child;
    int x = 0, y = 0;
    // The window's origin translated to the root gives the position with any frame included, which
    // the coordinates relative to the parent would not.
    XTranslateCoordinates(d, window.id(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    if (x != window.wantedX || y != window.wantedY)
        XMoveWindow(d, window.id(), window.wantedX, window.wantedY);
}

// Pointer input.

uintptr_t modifierFlags(unsigned state)
{
    // Only Shift and Control have a flag in the mouse messages; Alt is kept apart in isAltDown.
    return (state & ShiftMask ? MK_SHIFT : 0) | (state & ControlMask ? MK_CONTROL : 0);
}

// Button 0, which callers pass for moves and the wheel, falls to the default and gives no flag.
uintptr_t buttonFlag(unsigned button)
{
    switch (button) {
    case Button1: return MK_LBUTTON;
    case Button2: return MK_MBUTTON;
    case Button3: return MK_RBUTTON;
    case 8: return MK_XBUTTON1;
    case 9: return MK_XBUTTON2;
    default: return 0;
    }
}

// X reports the state before the event; buttons 8 and 9 have no state bits, so the layer keeps them.
uintptr_t mouseFlagsAfter(WindowSystem& system, unsigned state, unsigned button, bool isPress)
{
    // Example: a press of button 1 with nothing held arrives without Button1Mask, and the flag is
    // added below; its release arrives with Button1Mask still set, and the flag is taken out. The
    // bits of X buttons 1 and 2 come from the last event, so mouseState must not be overwritten
    // elsewhere without them.
    uintptr_t buttons = (state & Button1Mask ? MK_LBUTTON : 0) | (state & Button2Mask ? MK_MBUTTON : 0) |
                        (state & Button3Mask ? MK_RBUTTON : 0) | (system.mouseState & (MK_XBUTTON1 | MK_XBUTTON2));
    buttons = isPress ? buttons | buttonFlag(button) : buttons & ~buttonFlag(button);
    system.mouseState = buttons | modifierFlags(state);
    // Alt is taken as modifier 1, the same assumption as in onKey.
    system.isAltDown = state & Mod1Mask;
    return system.mouseState;
}

bool isDoubleClick(WindowSystem& system, WindowHandle window, const XButtonEvent& event)
{
    PendingClick& first = system.click;
    // The times are unsigned, so the order is tested before the subtraction: a server clock that
    // has wrapped round gives no pair instead of a huge difference. Window and button must match
    // too, so left then right is two single presses.
    const bool isSecond = first.window == window && first.button == event.button && event.time >= first.time &&
                          event.time - first.time <= kDoubleClickMs &&
                          std::abs(event.x - first.x) <= kDoubleClickHalfSize &&
                          std::abs(event.y - first.y) <= kDoubleClickHalfSize;
    // A third press starts anew.
    first = isSecond ? PendingClick{} : PendingClick{window, event.button, event.time, event.x, event.y};
    // The class style is asked last, after the pair is used up. In a class without CS_DBLCLKS the
    // second press is a plain button-down, and the third begins a new pair just the same.
    return isSecond && (getWindowClassStyle(window) & CS_DBLCLKS);
}

// The press activates its window unless the procedure answers MA_NOACTIVATE; false eats the press.
bool activateOnPress(WindowSystem& system, WindowHandle window, Window xWindow)
{
    // A window that already has the focus is not asked.
    if (system.focus == window)
        return true;
    // Sent, not posted, because the answer decides at once what becomes of the press.
    const intptr_t answer = sendMessage(window, WM_MOUSEACTIVATE, 0, 0);
    // Both answers leave the focus where it is: MA_NOACTIVATE returns true and the press is
    // delivered, MA_NOACTIVATEANDEAT returns false and onButton drops it.
    if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT)
        return answer == MA_NOACTIVATE;
    // Only a request: system.focus changes when the FocusIn arrives.
    XSetInputFocus(currentDisplay(), xWindow, RevertToParent, CurrentTime);
    return true;
}

void onButton(WindowSystem& system, const XButtonEvent& event)
{
    // A capture takes precedence over the window the event names.
    const WindowHandle window = system.capture != WindowHandle::none ? system.capture : handleOf(event.window);
    if (window == WindowHandle::none || isWindowInputDisabled(window))
        return;
    const bool isPress = event.type == ButtonPress;
    // X reports a wheel step as a press and release of button 4 (away from the user) or 5, so the
    // press alone makes the message.
    if (event.button == Button4 || event.button == Button5) {
        if (!isPress)
            return;
        const int16_t delta = event.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
        // Button 0 as a press adds no flag and just refreshes the held buttons and modifiers.
        const uintptr_t flags = mouseFlagsAfter(system, event.state, 0, true);
        // The step goes in the high word as a signed 16-bit value: -120 becomes 0xFF88, and the
        // cast to uint16_t keeps its sign from spreading into the bits above. The point is in root
        // coordinates, unlike that of the button messages.
        post(window, WM_MOUSEWHEEL, (uintptr_t(uint16_t(delta)) << 16) | flags, makePointParam(event.x_root, event.y_root));
        return;
    }
    uint32_t down, up, doubleClick;
    uintptr_t high = 0;
    switch (event.button) {
    case Button1: down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, doubleClick = WM_LBUTTONDBLCLK; break;
    case Button2: down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, doubleClick = WM_MBUTTONDBLCLK; break;
    case Button3: down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, doubleClick = WM_RBUTTONDBLCLK; break;
    case 8:
    case 9:
        down = WM_XBUTTONDOWN, up = WM_XBUTTONUP, doubleClick = WM_XBUTTONDBLCLK;
        // The X button messages share one set of numbers, so the high word tells which of the two
        // buttons it was.
        high = uintptr_t(event.button == 8 ? XBUTTON1 : XBUTTON2) << 16;
        break;
    default: return; // the horizontal wheel
    }
    // Before the flags and the double-click state are touched: an eaten press leaves no trace in
    // mouseState or in the pending click.
    if (isPress && !activateOnPress(system, window, event.window))
        return;
    const uintptr_t flags = mouseFlagsAfter(system, event.state, event.button, isPress);
    // With a capture the point is relative to the captured window, wherever the pointer is.
    int x = event.x, y = event.y;
    // The event's own coordinates hold when it names the target's window; otherwise the root
    // position is translated into the target, and the result can be negative or beyond its size.
    if (CXWindow* target = system.find(window); target && target->id() != event.window) {
        Window child;
        XTranslateCoordinates(currentDisplay(), event.root, target->id(), event.x_root, event.y_root, &x, &y, &child);
    }
    // isDoubleClick is asked for presses only, since each call changes the pending click; releases
    // do not disturb it.
    const uint32_t message = !isPress ? up : isDoubleClick(system, window, event) ? doubleClick : down;
    post(window, message, high | flags, makePointParam(x, y));
}

// Takes the event by value, as a newer move may replace it.
void onMotion(WindowSystem& system, XMotionEvent event)
{
    // Of the moves queued one after the other for the window only the last counts; a move behind
    // another event keeps its place, so that a press or release sees the pointer where it was.
    Display* d = currentDisplay();
    XEvent next;
    // QueuedAfterReading also reads what has already arrived on the connection, but does not flush
    // or wait, so the loop ends once the queue is empty.
    while (XEventsQueued(d, QueuedAfterReading) > 0) {
        XPeekEvent(d, &next);
        // Peeked at first and removed only if it is a move for the same window; anything else
        // stays at the head of the queue for the normal path.
        if (next.type != MotionNotify || next.xmotion.window != event.window)
            break;
        XNextEvent(d, &next);
        event = next.xmotion;
    }
    const WindowHandle window = system.capture != WindowHandle::none ? system.capture : handleOf(event.window);
    if (window == WindowHandle::none || isWindowInputDisabled(window))
        return;
    int x = event.x, y = event.y;
    if (CXWindow* target = system.find(window); target && target->id() != event.window) {
        Window child;
        XTranslateCoordinates(currentDisplay(), event.root, target->id(), event.x_root, event.y_root, &x, &y, &child);
    }
    // Button 0 as a press leaves the button flags as the event reports them.
    post(window, WM_MOUSEMOVE, mouseFlagsAfter(system, event.state, 0, true), makePointParam(x, y));
}

void onLeave(WindowSystem& system, const XCrossingEvent& event)
{
    const WindowHandle window = handleOf(event.window);
    CXWindow* xWindow = system.find(window);
    // NotifyInferior means the pointer went into a child of this window, so it has not left the
    // window's area.
    if (!xWindow || !xWindow->isLeaveTracked || event.detail == NotifyInferior)
        return;
    // A leave with a button held (an implicit or explicit grab) waits for the grab's end.
    const bool isButtonHeld = event.state & (Button1Mask | Button2Mask | Button3Mask);
    // A normal leave counts only with no button held. With one held, the server's implicit grab is
    // still on, and the NotifyUngrab leave at its end is the one that counts, if the pointer is
    // outside by then.
    const bool isLeave = event.mode == NotifyUngrab || (event.mode == NotifyNormal && !isButtonHeld);
    if (!isLeave || system.capture != WindowHandle::none)
        return;
    // Cleared before the post, so one request to trackMouseLeave gives one message.
    xWindow->isLeaveTracked = false;
    post(window, WM_MOUSELEAVE, 0, 0);
}

// Keys.

uint32_t virtualKeyOf(KeySym keysym)
{
    // Virtual keys of letters are the capital's code: XK_c gives 'A' + 2, which is 'C'.
    if (keysym >= XK_a && keysym <= XK_z)
        return uint32_t('A' + (keysym - XK_a));
    // For capitals and digits the keysym, the ASCII code and the virtual key are the same number.
    if ((keysym >= XK_A && keysym <= XK_Z) || (keysym >= XK_0 && keysym <= XK_9))
        return uint32_t(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return VK_F1 + uint32_t(keysym - XK_F1);
    switch (keysym) {
    case XK_BackSpace: return VK_BACK;
    // Shift+Tab has a keysym of its own on common layouts; both mean the same key.
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return VK_MENU;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    // The keypad's navigation keysyms give the same virtual keys as the separate navigation block.
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
    default: return 0;
    }
}

// UTF-8 (as the input method gives it) to at most 8 UTF-16 units.
KeyCharacters toUtf16(const char* bytes, int byteCount)
{
    KeyCharacters result;
    // The bound of 7, not 8, leaves room for a surrogate pair: at count 6 a pair fills places 6
    // and 7, and at 7 the loop stops even if a single unit would fit. So at most 8 units are
    // written.
    for (int i = 0; i < byteCount && result.count < 7;) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte tells the length; 0 marks a continuation byte where a character should
        // begin. That, or a sequence cut off by the end, stops the conversion and keeps what was
        // read before it.
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (!length || i + length > byteCount)
            break;
        // The shift keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. Example: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            // Example: U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and
            // its lower ten, 0x200, give 0xDE00.
            result.units[result.count++] = char16_t(0xD800 + ((code - 0x10000) >> 10));
            result.units[result.count++] = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            result.units[result.count++] = char16_t(code);
        }
    }
    return result;
}

// The characters of a press, from the input context when the window has one and from the keyboard
// mapping otherwise, then corrected to what Windows would type. keysym is the one with the
// modifiers applied, NoSymbol when the lookup gives none.
KeyCharacters typedCharacters(CXWindow* focus, XKeyEvent& event, KeySym& keysym)
{
    char bytes[32];
    int byteCount = 0;
    keysym = NoSymbol;
    if (focus && focus->inputContext()) {
        Status status;
        byteCount = Xutf8LookupString(focus->inputContext(), &event, bytes, sizeof bytes, &keysym, &status);
        // Other statuses mean that bytes holds no text: nothing typed, a keysym alone, or a result
        // longer than the buffer. The count returned for the last is the size needed, so using it
        // would read past the array.
        if (status != XLookupChars && status != XLookupBoth)
            byteCount = 0;
    } else {
        byteCount = XLookupString(&event, bytes, sizeof bytes, &keysym, nullptr); // Latin-1
        // A lone byte from 0x80 up is Latin-1 and no valid UTF-8, so toUtf16 would drop it.
        // Latin-1 codes equal their Unicode code points, so it is taken over as it is: 0xE9
        // becomes U+00E9.
        if (byteCount == 1 && static_cast<unsigned char>(bytes[0]) >= 0x80) {
            KeyCharacters latin;
            latin.count = 1;
            latin.units[0] = static_cast<unsigned char>(bytes[0]);
            return latin;
        }
    }
    KeyCharacters characters = toUtf16(bytes, std::max(byteCount, 0));
    // The control code Windows gives for Ctrl+Backspace, which the key translation expects.
    if (keysym == XK_BackSpace && (event.state & ControlMask) && characters.count == 1)
        characters.units[0] = 127;
    // Delete types nothing (its DEL would read as Ctrl+Backspace); Shift+Tab types a tab.
    if (keysym == XK_Delete || keysym == XK_KP_Delete)
        characters.count = 0;
    if (keysym == XK_ISO_Left_Tab) {
        characters.count = 1;
        characters.units[0] = 9;
    }
    // Ctrl with a letter gives its control code from the key's first keysym, whatever the layout
    // or the input method makes of it.
    const KeySym base = XLookupKeysym(&event, 0);
    if ((event.state & ControlMask) && base >= XK_a && base <= XK_z) {
        characters.count = 1;
        // Ctrl+A gives 1 and Ctrl+Z gives 26; Ctrl+C is 'c' - 'a' + 1 = 3.
        characters.units[0] = char16_t(base - XK_a + 1);
    }
    return characters;
}

// Works out the characters, then the state after the event, then asks the hook, and only then
// posts. The hook and whoever calls getKeyCharacters or getKeyState from it therefore already see
// this key.
void onKey(WindowSystem& system, XKeyEvent event, bool isFiltered)
{
    const bool isPress = event.type == KeyPress;
    // Bounds the index into the two 256-entry tables.
    const unsigned keycode = event.keycode & 0xFF;
    // The focus window receives the keys even if the event names another; the event's window
    // stands in until a FocusIn has been seen.
    WindowHandle window = system.focus != WindowHandle::none ? system.focus : handleOf(event.window);
    if (window == WindowHandle::none || isWindowInputDisabled(window))
        return;
    KeySym keysym = XLookupKeysym(&event, 0);
    if (isPress) {
        KeySym typedKeysym = NoSymbol;
        KeyCharacters typed;
        // The press is still reported as a key; the -1 tells the reader of its characters that a
        // composition is under way.
        if (isFiltered)
            typed.count = -1; // a dead key: the input method composes it with the next
        else
            typed = typedCharacters(system.find(window), event, typedKeysym);
        system.pressCharacters[keycode] = typed;
        system.currentCharacters = typed;
    } else {
        // An input context gives nothing for a release: it repeats what its press typed.
        system.currentCharacters = system.pressCharacters[keycode];
    }
    const uint32_t virtualKey = virtualKeyOf(keysym);
    // The state after the event, the key itself included.
    unsigned state = event.state;
    // X gives the modifiers from before the event, so pressing Shift arrives without ShiftMask and
    // releasing it arrives with the mask. The key's own bit is set or cleared by hand; for other
    // keys ownMask is 0 and the state stays as it came.
    const unsigned ownMask = virtualKey == VK_SHIFT ? ShiftMask : virtualKey == VK_CONTROL ? ControlMask
                           : virtualKey == VK_MENU  ? Mod1Mask
                                                    : 0;
    state = isPress ? state | ownMask : state & ~ownMask;
    // The mouse buttons are kept: the key event changes only the modifier half of the word.
    system.mouseState = (system.mouseState & ~(MK_SHIFT | MK_CONTROL)) | modifierFlags(state);
    system.isAltDown = state & Mod1Mask;

    // Read before it is overwritten. A release of a key that was down therefore carries
    // KF_REPEAT_BIT as well, and a first press does not.
    const bool wasDown = system.isKeyDown[keycode];
    system.isKeyDown[keycode] = isPress;
    const CKeyEvent key{virtualKey, (isPress ? 0 : KF_RELEASE_BIT) | (wasDown ? KF_REPEAT_BIT : 0), window};
    // A hook that returns true swallows the key: no message follows, though the state above stays
    // updated.
    if (system.keyboardHook && system.keyboardHook(key))
        return;
    // When Alt itself is released isAltDown is already false, so the test for VK_MENU is what
    // makes its release a WM_SYSKEYUP.
    const uint32_t message = system.isAltDown || virtualKey == VK_MENU ? (isPress ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                                                                      : (isPress ? WM_KEYDOWN : WM_KEYUP);
    post(window, message, virtualKey, key.flags);
}

// Focus.

void onFocus(WindowSystem& system, const XFocusChangeEvent& event)
{
    // Grabs, such as the manager's keyboard shortcuts, move the focus only for a moment;
    // NotifyPointer and NotifyInferior report focus tied to the pointer or to a child window. None
    // of them changes which window the program should treat as active.
    if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyPointer ||
        event.detail == NotifyInferior)
        return;
    const WindowHandle window = handleOf(event.window);
    if (window == WindowHandle::none)
        return;
    if (event.type == FocusIn) {
        // Repeated FocusIn events, for instance after two requests for the same window, post
        // nothing.
        if (system.focus == window)
            return;
        const WindowHandle previous = system.focus;
        system.focus = window;
        // Order of the messages: the application, then the window, then the focus. The application
        // message comes only when the focus arrives from outside the program.
        if (!system.isApplicationActive) {
            system.isApplicationActive = true;
            post(window, WM_ACTIVATEAPP, 1, 0);
        }
        post(window, WM_ACTIVATE, WA_ACTIVE, 0);
        post(window, WM_SETFOCUS, static_cast<uintptr_t>(previous), 0);
        return;
    }
    // A late FocusOut of a window that has already lost its place must not deactivate the current
    // one.
    if (system.focus != window)
        return;
    Window focused = None;
    int revert = 0;
    // FocusOut does not say where the focus went, so the server is asked. The answer tells a move
    // to one of the program's windows from one to another program.
    XGetInputFocus(currentDisplay(), &focused, &revert);
    // None and PointerRoot are special values, not windows, and count as the focus being outside
    // the program.
    const WindowHandle next = focused != None && focused != PointerRoot ? handleOf(focused) : WindowHandle::none;
    // Cleared even if another of the program's windows follows; its own FocusIn sets it.
    system.focus = WindowHandle::none;
    post(window, WM_ACTIVATE, WA_INACTIVE, 0);
    // Left active when the next window is the program's own, so that its FocusIn posts no second
    // WM_ACTIVATEAPP.
    if (next == WindowHandle::none) {
        system.isApplicationActive = false;
        post(window, WM_ACTIVATEAPP, 0, 0);
    }
    post(window, WM_KILLFOCUS, static_cast<uintptr_t>(next), 0);
}

// Drops by the XDND protocol.

int hexValue(char c)
{
    // -1 for a character that is no hexadecimal digit; both cases of the letters are accepted.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The local path of a "file://" URI, percent-decoded; false for another scheme, another host, a
// malformed escape or an encoded NUL, none of which names a local file.
bool localPathOf(const std::string& uri, std::string& path)
{
    static const std::string kScheme = "file://";
    if (uri.compare(0, kScheme.size(), kScheme) != 0)
        return false;
    const size_t slash = uri.find('/', kScheme.size());
    if (slash == std::string::npos)
        return false;
    const std::string host = uri.substr(kScheme.size(), slash - kScheme.size());
    if (!host.empty() && host != "localhost") {
        // The array is zeroed and one byte is held back, so the name is terminated even when
        // gethostname cuts it short.
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) != 0 || host != name)
            return false;
    }
    path.clear();
    for (size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // Both digits must lie within the string: with fewer than two characters after the percent
        // sign high is -1, low follows it, and the URI is refused.
        const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(uri[i + 2]) : -1;
        // A decoded zero byte would end the path early for any C function that opens it.
        if (low < 0 || (high == 0 && low == 0))
            return false;
        // Example: "%20" gives 2 * 16 + 0 = 32, a space. The bytes are not checked as UTF-8, since
        // file names need not be.
        path += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// Reads the lines of a text/uri-list, which end in CR LF; a bare LF and a last line without an end
// are taken too. Empty lines, comments starting with '#' and URIs that name no local file are left
// out, so the result can be shorter than the list or empty.
std::vector<std::string> localPathsOf(const std::string& uriList)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < uriList.size()) {
        size_t end = uriList.find('\n', start);
        if (end == std::string::npos)
            end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string path;
        if (!line.empty() && line[0] != '#' && localPathOf(line, path))
            paths.push_back(std::move(path));
        // After a last line without an end this is size + 1, which also stops the loop.
        start = end + 1;
    }
    return paths;
}

bool offersUriList(WindowSystem& system, const XClientMessageEvent& enter)
{
    Display* d = currentDisplay();
    const Atom uriList = system.atoms.uriList;
    // Bit 0 says that the source has more than three types. Without it the types stand in the
    // message itself, in items 2 to 4, and no round trip is needed.
    if (!(enter.data.l[1] & 1))
        return enter.data.l[2] == long(uriList) || enter.data.l[3] == long(uriList) || enter.data.l[4] == long(uriList);
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    bool isOffered = false;
    // The source window belongs to another program and may be gone by now; the trap keeps the
    // resulting BadWindow from the ordinary error handling.
    CDisplayConnection::current()->trapErrors();
    if (XGetWindowProperty(d, Window(enter.data.l[0]), system.atoms.xdndTypeList, 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &remaining, &data) == Success && data) {
        // Atoms arrive as longs like any 32-bit property, and Atom has that same size, so the data
        // can be searched as an array of Atom.
        const Atom* types = reinterpret_cast<const Atom*>(data);
        isOffered = format == 32 && std::find(types, types + count, uriList) != types + count;
        XFree(data);
    }
    [[maybe_unused]] const int error = CDisplayConnection::current()->untrapErrors();
    return isOffered;
}

// Ends the exchange: the source waits for XdndFinished before it lets go of its data. The offer is
// cleared even if the target is gone and nothing can be sent.
void finishOffer(WindowSystem& system, bool isAccepted)
{
    if (CXWindow* target = system.find(system.drop.target))
        sendClientMessage(currentDisplay(), system.drop.source, system.atoms.xdndFinished,
                          {long(target->id()), isAccepted ? 1 : 0,
                           long(isAccepted ? system.atoms.xdndActionCopy : None), 0, 0});
    system.drop = {};
}

void onClientMessage(WindowSystem& system, const XClientMessageEvent& event)
{
    const Atoms& atoms = system.atoms;
    const WindowHandle window = handleOf(event.window);
    CXWindow* xWindow = system.find(window);
    if (!xWindow)
        return;
    // WM_DELETE_WINDOW only asks. The window stays until the program answers WM_CLOSE by
    // destroying it.
    if (event.message_type == atoms.wmProtocols && Atom(event.data.l[0]) == atoms.wmDeleteWindow) {
        post(window, WM_CLOSE, 0, 0);
    } else if (event.message_type == atoms.wmProtocols && Atom(event.data.l[0]) == atoms.wmTakeFocus) {
        // The manager sends its own timestamp along, which is used instead of CurrentTime so that
        // a late message cannot take the focus back from a newer request.
        XSetInputFocus(currentDisplay(), xWindow->id(), RevertToParent, Time(event.data.l[1]));
    } else if (event.message_type == atoms.xdndEnter) {
        // A new offer replaces whatever was left of the last one. A target that takes no files
        // skips the look at the types, and every later position is then refused.
        system.drop = {Window(event.data.l[0]), window, xWindow->acceptsFiles && offersUriList(system, event)};
    } else if (event.message_type == atoms.xdndPosition) {
        if (Window(event.data.l[0]) != system.drop.source)
            return;
        // Both coordinates come in one item, x in the upper and y in the lower 16 bits: 0x012C00C8
        // is x 300, y 200.
        system.drop.rootX = int(event.data.l[2] >> 16) & 0xFFFF;
        system.drop.rootY = int(event.data.l[2]) & 0xFFFF;
        const bool isAccepted = system.drop.hasUriList && !isWindowInputDisabled(window);
        // The 3 is two bits: the drop is accepted, and positions are to be sent on for every move.
        // The empty rectangle in the next two items names no area in which the source could stay
        // silent.
        sendClientMessage(currentDisplay(), system.drop.source, atoms.xdndStatus,
                          {long(xWindow->id()), isAccepted ? 3 : 0, 0, 0, long(isAccepted ? atoms.xdndActionCopy : None)});
    } else if (event.message_type == atoms.xdndLeave) {
        system.drop = {};
    } else if (event.message_type == atoms.xdndDrop) {
        if (Window(event.data.l[0]) != system.drop.source)
            return;
        // A source that drops regardless still waits for an answer, so the refusal is sent and the
        // offer closed.
        if (!system.drop.hasUriList || isWindowInputDisabled(window))
            return finishOffer(system, false);
        // Only asks for the data: the source writes it to dropProperty on this window, and
        // onSelection goes on when the SelectionNotify arrives. Until then system.drop must stay
        // as it is.
        XConvertSelection(currentDisplay(), atoms.xdndSelection, atoms.uriList, atoms.dropProperty, xWindow->id(),
                          Time(event.data.l[2]));
    }
}

void onSelection(WindowSystem& system, const XSelectionEvent& event)
{
    CXWindow* target = system.find(system.drop.target);
    // Leaves out answers that come after the target was destroyed, since destroyNativeWindow
    // clears the offer, and those for another selection or window.
    if (!target || event.requestor != target->id() || event.selection != system.atoms.xdndSelection)
        return;
    std::string uriList;
    // None means that the source could not convert the data; the list stays empty and the drop is
    // refused below.
    if (event.property != None) {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        // True deletes the property once it is read completely. The length is in 32-bit units, so
        // 1 << 24 allows 64 MB.
        if (XGetWindowProperty(currentDisplay(), target->id(), event.property, 0, 1 << 24, True, AnyPropertyType, &type,
                               &format, &count, &remaining, &data) == Success && data) {
            // The list is text and comes in bytes; an answer in format 32, as the INCR
            // announcement of a piecewise transfer is, leaves it empty.
            if (format == 8)
                uriList.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
    }
    std::vector<std::string> paths = localPathsOf(uriList);
    const WindowHandle window = system.drop.target;
    if (!paths.empty()) {
        int x = 0, y = 0;
        Window child;
        // The position kept from the last XdndPosition is on the root, while the drop is reported
        // in the target's coordinates.
        XTranslateCoordinates(currentDisplay(), DefaultRootWindow(currentDisplay()), target->id(), system.drop.rootX,
                              system.drop.rootY, &x, &y, &child);
        // The drop made here travels as the message's wParam.
        post(window, WM_DROPFILES, static_cast<uintptr_t>(createDrop(std::move(paths), x, y)), 0);
    }
    finishOffer(system, !uriList.empty());
}

// Every event read from the display.

void handleEvent(const void* xEvent)
{
    WindowSystem* system = gSystem.get();
    if (!system)
        return;
    // A copy of its own, because XFilterEvent takes a pointer to an event it may change, while the
    // connection hands out a const one.
    XEvent event = *static_cast<const XEvent*>(xEvent);
    // The input method takes the key events it composes (dead keys) before we see them.
    const bool isFiltered = XFilterEvent(&event, None);
    switch (event.type) {
    case Expose: {
        const CPixelRect rect{event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height};
        // Each rectangle is added as it comes, so the count of Expose events still to follow does
        // not matter.
        invalidateWindowRect(handleOf(event.xexpose.window), &rect);
        break;
    }
    case ConfigureNotify:
        // A real event of a framed window is relative to the frame: only a synthetic one places it.
        if (CXWindow* window = event.xconfigure.send_event ? system->find(handleOf(event.xconfigure.window)) : nullptr) {
            window->framedX = event.xconfigure.x;
            window->framedY = event.xconfigure.y;
        }
        // The size is right in both kinds of event, so it is taken from either.
        setWindowClientSize(handleOf(event.xconfigure.window), event.xconfigure.width, event.xconfigure.height);
        break;
    case MapNotify:
        if (CXWindow* window = system->find(handleOf(event.xmap.window))) {
            // Only now has the manager placed the window, so its position can be compared with the
            // wanted one.
            keepPlacement(*window);
            if (window->isFocusOnMap) {
                window->isFocusOnMap = false;
                XSetInputFocus(currentDisplay(), window->id(), RevertToParent, CurrentTime);
            }
        }
        break;
    case ButtonPress:
    case ButtonRelease: onButton(*system, event.xbutton); break;
    case MotionNotify: onMotion(*system, event.xmotion); break;
    case LeaveNotify: onLeave(*system, event.xcrossing); break;
    case KeyPress:
    case KeyRelease: onKey(*system, event.xkey, isFiltered); break;
    case FocusIn:
    case FocusOut: onFocus(*system, event.xfocus); break;
    case ClientMessage: onClientMessage(*system, event.xclient); break;
    case SelectionNotify: onSelection(*system, event.xselection); break;
    default: break;
    }
}

// The visual of every window: 24-bit TrueColor, the pixel layout of our bitmaps.
bool findTrueColor(Display* d, XVisualInfo& info) { return XMatchVisualInfo(d, DefaultScreen(d), 24, TrueColor, &info); }

bool windowExists(Display* d, Window window)
{
    XWindowAttributes attributes;
    // The window may belong to another program; a bad id must give false here and not reach the
    // ordinary error handling.
    CDisplayConnection::current()->trapErrors();
    const Status status = XGetWindowAttributes(d, window, &attributes);
    return CDisplayConnection::current()->untrapErrors() == 0 && status != 0;
}

// Writes the properties that a manager reads when the window maps, so it runs before the first
// showWindow. Those meant for a top-level window only come after the return for embedded ones.
void setDecorationsAndKind(WindowSystem& system, CXWindow& window, const CNativeWindowParams& params)
{
    Display* d = currentDisplay();
    const Atoms& atoms = system.atoms;
    // Motif hints: flags = decorations given, decorations = none.
    const long motifHints[5] = {2, 0, 0, 0, 0};
    setProperty(d, window.id(), atoms.motifHints, atoms.motifHints, 32, motifHints, 5);
    Atom protocols[] = {atoms.wmDeleteWindow, atoms.wmTakeFocus};
    // The count of 2 or 1 decides whether WM_TAKE_FOCUS, the second entry, is announced; only
    // dialogs and utility windows do.
    XSetWMProtocols(d, window.id(), protocols, isOwnedManaged(window.kind) ? 2 : 1);
    Atom states[2];
    int stateCount = 0;
    if (params.isToolWindow)
        states[stateCount++] = atoms.netWmStateSkipTaskbar;
    if (window.kind == EWindowKind::dialog)
        states[stateCount++] = atoms.netWmStateModal;
    // A dialog that is also a tool window has both states. They go out in one write, since a
    // second one would replace the first.
    if (stateCount)
        setProperty(d, window.id(), atoms.netWmState, XA_ATOM, 32, states, stateCount);
    // Names the window to stay above. A menu cannot serve, as the manager does not know it, hence
    // managedOwner and not the owner itself.
    if (CXWindow* owner = managedOwner(system, params.owner))
        XSetTransientForHint(d, window.id(), owner->id());
    if (params.acceptsFiles)
        setProperty(d, window.id(), atoms.xdndAware, XA_ATOM, 32, &kXdndVersion, 1);
    setWmHints(d, window, false);
    if (params.hostNativeId)
        return;
    // Indexed by the kind's number, so windowTypes must keep the order of EWindowKind.
    setProperty(d, window.id(), atoms.netWmWindowType, XA_ATOM, 32, &atoms.windowTypes[int(window.kind)], 1);
    // The program places its windows: a manager keeps the position asked for.
    XSizeHints placement{};
    placement.flags = USPosition | PPosition;
    placement.x = params.x;
    placement.y = params.y;
    XSetWMNormalHints(d, window.id(), &placement);
}

// The icon property's words: Xlib takes 32-bit properties as longs.
std::vector<long> gApplicationIcon;

// What a desktop matches a window to its launcher and its process by.
void setProgramIdentity(WindowSystem& system, Window window, const CNativeWindowParams& params)
{
    // className is passed to XSetClassHint without its const; Xlib only reads it to write the
    // property.
    Display* d = currentDisplay();
    XClassHint classHint{};
    classHint.res_name = program_invocation_short_name;
    classHint.res_class = const_cast<char*>(params.className);
    XSetClassHint(d, window, &classHint);
    const long pid = long(getpid());
    setProperty(d, window, system.atoms.netWmPid, XA_CARDINAL, 32, &pid, 1);
    // The host goes with the process id, which means something only on the machine the program
    // runs on.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* names[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(names, 1, &machine)) {
            XSetWMClientMachine(d, window, &machine);
            // Xlib allocated the value; XSetWMClientMachine has copied it to the server by now.
            XFree(machine.value);
        }
    }
    // Only windows created after setApplicationIcon carry the icon; the existing ones are not
    // touched.
    if (!gApplicationIcon.empty())
        setProperty(d, window, system.atoms.netWmIcon, XA_CARDINAL, 32, gApplicationIcon.data(),
                    int(gApplicationIcon.size()));
}

// The windows of the X display, for the handles of the thread that opened it.
class CDisplayWindows final : public INativeWindows {
public:
    CSystemError createNativeWindow(const CNativeWindowParams& params, WindowHandle& window) override;
    void setApplicationIcon(const uint32_t* words, size_t wordCount) override;
    void destroyNativeWindow(WindowHandle window) override;
    void showWindow(WindowHandle window, EShowCommand command) override;
    bool getWindowRect(WindowHandle window, CPixelRect& rect) override;
    void moveWindow(WindowHandle window, const CPixelRect& rect) override;
    void setWindowTitle(WindowHandle window, const char* utf8Title) override;
    void setFocus(WindowHandle window) override;
    WindowHandle getFocus() override;
    bool beginPaint(WindowHandle window, CPixelRect& updateRect, uint64_t& drawable) override;
    void endPaint(WindowHandle window) override;
    CSystemError createSurfaceImage(int32_t width, int32_t height, std::unique_ptr<ISurfaceImage>& image,
                                    ESurfaceStage& failedStage) override
    {
        return createDisplaySurfaceImage(width, height, image, failedStage);
    }
    void trackMouseLeave(WindowHandle window) override;
    void setCapture(WindowHandle window) override;
    void releaseCapture() override;
    WindowHandle getCapture() override;
    void setCursorPos(int32_t screenX, int32_t screenY) override;
    bool getCursorPos(int32_t& screenX, int32_t& screenY) override;
    void setCursorVisible(bool isVisible) override;
    void setKeyboardHook(KeyboardHookProc hook) override;
    bool hasWindowManager() override;
};

} // namespace

template <>
INativeWindows& CServiceSlot<INativeWindows>::realBackend() noexcept
{
    // One backend for the whole program, made at the first request. It has no state of its own;
    // what it works on is in gSystem.
    static CDisplayWindows backend;
    return backend;
}

void CDisplayWindows::setApplicationIcon(const uint32_t* words, size_t wordCount)
{
    // Each 32-bit word becomes a long of its own, as setProperty needs for format 32. A count of 0
    // removes the icon for later windows.
    gApplicationIcon.assign(words, words + wordCount);
}

// Builds the handle first, then the X window, then joins them. Each step that fails undoes the
// ones before it, and window stays none until everything is done.
CSystemError CDisplayWindows::createNativeWindow(const CNativeWindowParams& params, WindowHandle& window)
{
    // Set first, so a failing return leaves no stale handle with the caller.
    window = WindowHandle::none;
    WindowSystem* system = windowSystem();
    if (!system)
        return {"XCreateWindow", ENXIO};
    Display* d = currentDisplay();
    // X refuses a size of 0, and the host is checked before anything is made that would have to be
    // undone.
    if (params.width < 1 || params.height < 1 || (params.hostNativeId && !windowExists(d, Window(params.hostNativeId))))
        return {"XCreateWindow", EINVAL};
    XVisualInfo visual;
    if (!findTrueColor(d, visual))
        return {"XMatchVisualInfo", EINVAL};
    WindowHandle handle;
    if (const int code = createClassWindow(params.className, handle))
        return {"XCreateWindow", code};

    const Window parent = params.hostNativeId ? Window(params.hostNativeId) : DefaultRootWindow(d);
    XSetWindowAttributes attributes{};
    // Without a background the server leaves exposed areas as they are and does not clear them
    // before the program paints, which avoids flicker.
    attributes.background_pixmap = None;
    // Border and colormap must be given even with a border width of 0: their defaults come from
    // the parent, and with a visual that differs from the parent's the server would refuse the
    // window with BadMatch.
    attributes.border_pixel = 0;
    attributes.colormap = XCreateColormap(d, DefaultRootWindow(d), visual.visual, AllocNone);
    attributes.event_mask = kEventMask;
    // An embedded window is no child of the root, so no manager would interfere with it and the
    // flag is left off.
    attributes.override_redirect = isOverrideRedirect(params.kind) && !params.hostNativeId;
    // None makes the window show its parent's cursor.
    attributes.cursor = getWindowClassCursor(handle) == ECursorShape::arrow ? system->arrowCursor : None;
    CDisplayConnection::current()->trapErrors();
    const Window xWindow = XCreateWindow(d, parent, params.x, params.y, unsigned(params.width), unsigned(params.height),
                                         0, visual.depth, InputOutput, visual.visual,
                                         CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask |
                                             CWOverrideRedirect | CWCursor,
                                         &attributes);
    // XCreateWindow returns an id even when the server refuses the request, so success can be read
    // only from the trapped error.
    if (const int error = CDisplayConnection::current()->untrapErrors()) {
        XFreeColormap(d, attributes.colormap);
        destroyWindow(handle);
        return {"XCreateWindow", error};
    }
    // The style asks the input method to draw nothing inside the window, so no preedit or status
    // callbacks are needed. A null context is allowed and makes typedCharacters use the plain
    // keyboard mapping.
    XIC inputContext = system->inputMethod ? XCreateIC(system->inputMethod, XNInputStyle,
                                                       XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xWindow,
                                                       XNFocusWindow, xWindow, nullptr)
                                           : nullptr;
    // From here on the CXWindow owns the window, the colormap and the context.
    auto owned = std::make_unique<CXWindow>(d, xWindow, attributes.colormap, inputContext);
    owned->acceptsFiles = params.acceptsFiles;
    // An embedded window counts as main whatever was asked for, so it is never taken for a menu or
    // an owned window.
    owned->kind = params.hostNativeId ? EWindowKind::main : params.kind;
    owned->owner = params.owner;
    owned->wantedX = params.x;
    owned->wantedY = params.y;
    owned->isPlacementChecked = params.hostNativeId != 0;
    owned->isEmbedded = params.hostNativeId != 0;
    owned->framedX = params.x;
    owned->framedY = params.y;
    setDecorationsAndKind(*system, *owned, params);
    if (!params.hostNativeId)
        setProgramIdentity(*system, xWindow, params);
    // Entered before the title is set, because setWindowTitle looks the window up in this map.
    system->windows[static_cast<uintptr_t>(handle)] = std::move(owned);
    setWindowTitle(handle, params.title);
    // Joins the two sides: events can now be traced to the handle, and beginPaint gets its
    // drawable from it.
    setWindowNativeId(handle, xWindow);
    setWindowClientSize(handle, params.width, params.height);
    window = handle;
    return {};
}

void CDisplayWindows::destroyNativeWindow(WindowHandle window)
{
    if (gSystem) {
        // All references to the handle go before its window does, so no later event is sent to it
        // through the capture, the focus or a drop in progress. The capture is released first,
        // while the grabbed window still exists.
        if (gSystem->capture == window)
            releaseCapture();
        if (gSystem->focus == window)
            gSystem->focus = WindowHandle::none;
        if (gSystem->drop.target == window)
            gSystem->drop = {};
        gSystem->windows.erase(static_cast<uintptr_t>(window));
    }
    // Outside the test, so the handle goes even if there is no X side left.
    destroyWindow(window);
}

void CDisplayWindows::showWindow(WindowHandle window, EShowCommand command)
{
    WindowSystem* system = gSystem.get();
    CXWindow* xWindow = system ? system->find(window) : nullptr;
    if (!xWindow)
        return;
    Display* d = currentDisplay();
    switch (command) {
    case EShowCommand::hide: XUnmapWindow(d, xWindow->id()); break;
    case EShowCommand::minimize: XIconifyWindow(d, xWindow->id(), DefaultScreen(d)); break;
    case EShowCommand::showNoActivate: {
        // A manager gives a new window no focus when its user time is 0.
        const long never = 0;
        // Written before the map request, as the manager reads it when it handles that request.
        setProperty(d, xWindow->id(), system->atoms.netWmUserTime, XA_CARDINAL, 32, &never, 1);
        followOwner(*system, *xWindow);
        XMapRaised(d, xWindow->id());
        break;
    }
    case EShowCommand::show:
        followOwner(*system, *xWindow);
        XMapRaised(d, xWindow->id());
        // Without a window manager nothing gives a new window the focus, and pointer moves give none.
        if (CDisplayConnection::current()->hasWindowManager())
            sendClientMessage(d, DefaultRootWindow(d), system->atoms.netActiveWindow,
                              {1, long(CDisplayConnection::current()->lastEventTime()), 0, 0, 0});
        else
            xWindow->isFocusOnMap = true;
        break;
    }
    // Sends the requests now; otherwise they would wait in Xlib's buffer until the next call that
    // reads from or flushes the connection.
    XFlush(d);
}

bool CDisplayWindows::getWindowRect(WindowHandle window, CPixelRect& rect)
{
    CXWindow* xWindow = gSystem ? gSystem->find(window) : nullptr;
    if (!xWindow)
        return false;
    Display* d = currentDisplay();
    Window root, child;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(d, xWindow->id(), &root, &x, &y, &width, &height, &border, &depth))
        return false;
    // Overwrites the position from XGetGeometry, which is relative to the parent, with the one on
    // the root.
    XTranslateCoordinates(d, xWindow->id(), root, 0, 0, &x, &y, &child);
    // Asked after the position: a window still on the root now was on it then too, as a manager
    // reparents a window into its frame once, when it maps.
    Window parent = root;
    Window* children = nullptr;
    unsigned childCount = 0;
    if (!xWindow->isEmbedded && XQueryTree(d, xWindow->id(), &root, &parent, &children, &childCount) && children)
        XFree(children);
    // In a frame the position comes from framedX and framedY, last set by moveWindow or a
    // synthetic ConfigureNotify.
    if (parent != root)
        x = xWindow->framedX, y = xWindow->framedY;
    rect = {x, y, int32_t(width), int32_t(height)};
    return true;
}

void CDisplayWindows::moveWindow(WindowHandle window, const CPixelRect& rect)
{
    CXWindow* xWindow = gSystem ? gSystem->find(window) : nullptr;
    if (!xWindow)
        return;
    // Both pairs are set: wanted for the check at the first map, framed so that getWindowRect
    // answers with the new position before the manager has confirmed it.
    xWindow->wantedX = xWindow->framedX = rect.x;
    xWindow->wantedY = xWindow->framedY = rect.y;
    // X does not allow a width or height of 0, so an empty or negative size becomes 1.
    XMoveResizeWindow(currentDisplay(), xWindow->id(), rect.x, rect.y, unsigned(std::max(rect.width, 1)),
                      unsigned(std::max(rect.height, 1)));
}

void CDisplayWindows::setWindowTitle(WindowHandle window, const char* utf8Title)
{
    CXWindow* xWindow = gSystem ? gSystem->find(window) : nullptr;
    if (!xWindow || !utf8Title)
        return;
    // The bytes of a file name that is not UTF-8 show as U+FFFD, as on screen; WM_NAME is Latin-1.
    const std::string title = validUtf8(utf8Title);
    // Managers that know _NET_WM_NAME prefer it to WM_NAME, which is written after it for the
    // others and cannot hold characters outside Latin-1.
    setProperty(currentDisplay(), xWindow->id(), gSystem->atoms.netWmName, gSystem->atoms.utf8String, 8, title.data(),
                int(title.size()));
    XStoreName(currentDisplay(), xWindow->id(), latin1FromUtf8(utf8Title).c_str());
}

// Posts nothing itself: the messages follow from onFocus once the server reports the change.
void CDisplayWindows::setFocus(WindowHandle window)
{
    if (CXWindow* xWindow = gSystem ? gSystem->find(window) : nullptr)
        XSetInputFocus(currentDisplay(), xWindow->id(), RevertToParent, CurrentTime);
}

WindowHandle CDisplayWindows::getFocus() { return gSystem ? gSystem->focus : WindowHandle::none; }

bool CDisplayWindows::beginPaint(WindowHandle window, CPixelRect& updateRect, uint64_t& drawable)
{
    drawable = getWindowNativeId(window);
    // False when there is nothing to paint or no X window; drawable is set in either case.
    return getUpdateRect(window, updateRect) && drawable != 0;
}

void CDisplayWindows::endPaint(WindowHandle window) { validateWindow(window); }

void CDisplayWindows::trackMouseLeave(WindowHandle window)
{
    if (CXWindow* xWindow = gSystem ? gSystem->find(window) : nullptr)
        xWindow->isLeaveTracked = true;
}

void CDisplayWindows::setCapture(WindowHandle window)
{
    CXWindow* xWindow = gSystem ? gSystem->find(window) : nullptr;
    if (!xWindow)
        return;
    // owner_events False: every pointer event is reported to the captured window.
    if (XGrabPointer(currentDisplay(), xWindow->id(), False, kPointerGrabMask, GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime) == GrabSuccess)
        gSystem->capture = window;
}

void CDisplayWindows::releaseCapture()
{
    if (!gSystem || gSystem->capture == WindowHandle::none)
        return;
    // With the capture cleared, the leave event that the end of the grab brings about passes the
    // test in onLeave, and a waiting WM_MOUSELEAVE can be posted.
    gSystem->capture = WindowHandle::none;
    XUngrabPointer(currentDisplay(), CurrentTime);
}

WindowHandle CDisplayWindows::getCapture() { return gSystem ? gSystem->capture : WindowHandle::none; }

void CDisplayWindows::setCursorPos(int32_t screenX, int32_t screenY)
{
    if (Display* d = currentDisplay())
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, screenX, screenY);
}

bool CDisplayWindows::getCursorPos(int32_t& screenX, int32_t& screenY)
{
    Display* d = currentDisplay();
    if (!d)
        return false;
    Window root, child;
    int windowX, windowY;
    unsigned state;
    // Asks the server, so the answer is the pointer's place now, not at the last event. It is
    // false when the pointer is on another screen.
    return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &screenX, &screenY, &windowX, &windowY, &state);
}

void CDisplayWindows::setCursorVisible(bool isVisible)
{
    Display* d = currentDisplay();
    // Does nothing when the cursor is already as asked. Hide and show requests thus stay in pairs,
    // which matters because showing a cursor this client has not hidden is an X error.
    if (!d || !gSystem || gSystem->isCursorHidden == !isVisible)
        return;
    int eventBase, errorBase;
    // Without the extension the flag stays unchanged, so isCursorHidden never claims a cursor
    // hidden that is still visible.
    if (!XFixesQueryExtension(d, &eventBase, &errorBase))
        return;
    gSystem->isCursorHidden = !isVisible;
    // Applied to the root, so it holds for the whole screen and not just the program's windows.
    if (isVisible)
        XFixesShowCursor(d, DefaultRootWindow(d));
    else
        XFixesHideCursor(d, DefaultRootWindow(d));
}

void CDisplayWindows::setKeyboardHook(KeyboardHookProc hook)
{
    // Creates the state if need be, so the hook can be set before the first window. One hook at a
    // time: a new one replaces the last, and null removes it.
    if (WindowSystem* system = windowSystem())
        system->keyboardHook = hook;
}

bool CDisplayWindows::hasWindowManager()
{
    CDisplayConnection* connection = CDisplayConnection::current();
    return connection && connection->hasWindowManager();
}

// Returns the number of UTF-16 units the last key event typed, 0 for none and -1 for a dead key.
// All eight places are copied, so those past the count are zero.
int getKeyCharacters(char16_t (&characters)[8])
{
    if (!gSystem)
        return 0;
    const KeyCharacters& current = gSystem->currentCharacters;
    std::copy(std::begin(current.units), std::end(current.units), characters);
    return current.count;
}

// Answers from the state after the last event handled, which suits a program that asks while it
// treats that event's message. Only the modifiers and mouse buttons listed are known; other keys
// read as up.
int16_t getKeyState(uint32_t virtualKey)
{
    if (!gSystem)
        return 0;
    const uintptr_t state = gSystem->mouseState;
    bool isDown = false;
    switch (virtualKey) {
    case VK_SHIFT: isDown = state & MK_SHIFT; break;
    case VK_CONTROL: isDown = state & MK_CONTROL; break;
    case VK_MENU: isDown = gSystem->isAltDown; break;
    case VK_LBUTTON: isDown = state & MK_LBUTTON; break;
    case VK_RBUTTON: isDown = state & MK_RBUTTON; break;
    case VK_MBUTTON: isDown = state & MK_MBUTTON; break;
    case VK_XBUTTON1: isDown = state & MK_XBUTTON1; break;
    case VK_XBUTTON2: isDown = state & MK_XBUTTON2; break;
    default: break;
    }
    // Down is the top bit, which makes the value negative, so callers can test for < 0 or for
    // 0x8000. The low toggle bit is not provided.
    return isDown ? int16_t(0x8000) : 0;
}

} // namespace qlx
