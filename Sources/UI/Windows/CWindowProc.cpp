/*
 * Routes each message to the renderer kept in the window's user-data slot. uiWindowProc finds that
 * renderer, handleWindowMessage picks the case, and for messages with data a helper fills a
 * CAttrMap and hands it to run, which calls the renderer's handler before the message is answered.
 * Button messages are matched by a table ahead of the switch; messages without a case go to the
 * default procedure. Errors travel back as return values and end in uiWindowProc. Two renderer
 * fields are maintained here: mIsMouseTracked from a move to the next leave, and mPaintDrawable
 * for the length of one paint.
 */
#include "UI/Windows/CWindowProc.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Text/NumberText.h"
#include "Platform/DroppedFiles.h"
#include "Platform/KeyboardInput.h"
#include "Platform/NativeWindow.h"
#include "Platform/WindowMessages.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Text/EKeyCode.h"

namespace qlx {

namespace {

// The letter itself is the number sent as "button", so a left click arrives as 76. kButtonX also
// makes onButton choose another event name and another set of flags.
constexpr int32_t kButtonLeft = 'L';
constexpr int32_t kButtonRight = 'R';
constexpr int32_t kButtonMiddle = 'M';
constexpr int32_t kButtonX = 'X';

// Windows sends the double-click message in place of the second press: down, up, double-click, up.
// A double-click entry therefore has isDown set too, or the last release would have no press
// before it.
struct SButtonMessage {
    uint32_t message;
    int32_t button;
    bool isDown;
    bool isDoubleClick;
};

constexpr SButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, kButtonLeft, true, false},   {WM_LBUTTONUP, kButtonLeft, false, false},
    {WM_LBUTTONDBLCLK, kButtonLeft, true, true},  {WM_RBUTTONDOWN, kButtonRight, true, false},
    {WM_RBUTTONUP, kButtonRight, false, false},   {WM_RBUTTONDBLCLK, kButtonRight, true, true},
    {WM_MBUTTONDOWN, kButtonMiddle, true, false}, {WM_MBUTTONUP, kButtonMiddle, false, false},
    {WM_MBUTTONDBLCLK, kButtonMiddle, true, true}, {WM_XBUTTONDOWN, kButtonX, true, false},
    {WM_XBUTTONUP, kButtonX, false, false},       {WM_XBUTTONDBLCLK, kButtonX, true, true},
};

// Keys that type nothing but still reach the focus view, in lookup order.
constexpr struct {
    uint32_t virtualKey;
    // onHookKey stores this in a char16_t, so a code has to fit in 16 bits.
    int32_t keyCode;
} kNavigationKeys[] = {
    {VK_INSERT, keyInsert}, {VK_DELETE, keyDelete}, {VK_HOME, keyHome},   {VK_END, keyEnd},
    {VK_PRIOR, keyPageUp},  {VK_NEXT, keyPageDown}, {VK_LEFT, keyLeft},   {VK_RIGHT, keyRight},
    {VK_UP, keyUp},         {VK_DOWN, keyDown},     {VK_MENU, keyAlt},    {VK_CONTROL, keyCtrl},
    {VK_SHIFT, keyShift},
};

// Null means that this is no button message, and handleWindowMessage goes on to its switch. The
// result points into the constant table, so nobody frees it.
const SButtonMessage* findButtonMessage(uint32_t message)
{
    for (const SButtonMessage& entry : kButtonMessages)
        if (entry.message == message)
            return &entry;
    return nullptr;
}

bool isKeyDown(uint32_t virtualKey)
{
    // Bit 15 tells that the key is down; the mask drops the rest, such as the toggle state in bit
    // 0.
    return (CServiceSlot<IKeyboardInput>::current().getKeyState(virtualKey) & 0x8000) != 0;
}

// The bool parameter turns any non-zero mask result into true, so a caller can pass wParam &
// MK_CONTROL (8) and the handler still reads 1.
void setFlag(CAttrMap& parameters, const char* name, bool isSet) { parameters.valueFor(name).setInt(isSet ? 1 : 0); }

// The windows have no frame: the client area starts at the window rectangle's corner. Without a
// rectangle (no display window) client pixels stand for screen pixels.
void addScreenPoint(CAttrMap& parameters, WindowHandle window, int32_t clientX, int32_t clientY)
{
    CPixelRect rect;
    if (!getWindowRect(window, rect))
        rect = {};
    // The origin can be negative on a monitor left of the primary one: client x 10 in a window at
    // -1920 gives -1910.
    parameters.valueFor("x").setInt(clientX + rect.x);
    parameters.valueFor("y").setInt(clientY + rect.y);
}

void addMouseFlags(CAttrMap& parameters, uintptr_t wParam)
{
    setFlag(parameters, "is-button-l", wParam & MK_LBUTTON);
    setFlag(parameters, "is-button-r", wParam & MK_RBUTTON);
    // The mouse messages have no bit for Alt in wParam, so this one flag is asked from the
    // keyboard service.
    setFlag(parameters, "is-alt", isKeyDown(VK_MENU));
    setFlag(parameters, "is-ctrl", wParam & MK_CONTROL);
    setFlag(parameters, "is-shift", wParam & MK_SHIFT);
}

[[nodiscard]] CErrorChain* run(CWindowRenderer* renderer, const char* eventName)
{
    if (CErrorChain* error = renderer->runEvent(eventName))
        return QLX_PASS(error);
    return nullptr;
}

// Like the overload above, it adds the location line to a failing event's error, so callers hand
// the result on unchanged.
[[nodiscard]] CErrorChain* run(CWindowRenderer* renderer, const char* eventName, CAttrMap& parameters)
{
    if (CErrorChain* error = renderer->runEvent(eventName, parameters))
        return QLX_PASS(error);
    return nullptr;
}

[[nodiscard]] CErrorChain* onButton(WindowHandle window, const SButtonMessage& entry, uintptr_t wParam,
                                    intptr_t lParam, CWindowRenderer* renderer)
{
    CAttrMap parameters;
    addScreenPoint(parameters, window, pointParamX(lParam), pointParamY(lParam));
    if (entry.button == kButtonX) {
        setFlag(parameters, "is-ctrl", wParam & MK_CONTROL);
        setFlag(parameters, "is-shift", wParam & MK_SHIFT);
        // The views number the extra buttons the other way round from the messages.
        setFlag(parameters, "is-xbutton1", wParam & MK_XBUTTON2);
        setFlag(parameters, "is-xbutton2", wParam & MK_XBUTTON1);
        // The high word names the button that changed, while the MK_ bits tell which buttons are
        // held. On a release the button's own bit is already gone, so only this word identifies
        // it. XBUTTON1 is sent as 2 and XBUTTON2 as 1; for another value "xbutton" stays unset.
        const uint16_t which = uint16_t(wParam >> 16);
        if (which == XBUTTON1)
            parameters.valueFor("xbutton").setInt(2);
        else if (which == XBUTTON2)
            parameters.valueFor("xbutton").setInt(1);
    } else {
        addMouseFlags(parameters, wParam);
    }
    parameters.valueFor("button").setInt(entry.button);
    setFlag(parameters, "is-button-down", entry.isDown);
    setFlag(parameters, "is-double-click", entry.isDoubleClick);
    return run(renderer, entry.button == kButtonX ? "mouse-xbutton" : "mouse-button", parameters);
}

[[nodiscard]] CErrorChain* onMouseMove(WindowHandle window, uintptr_t wParam, intptr_t lParam,
                                       CWindowRenderer* renderer)
{
    // One request brings one WM_MOUSELEAVE and is then used up, so it is made again on the first
    // move after each leave. The flag avoids a request on every move.
    if (!renderer->mIsMouseTracked) {
        renderer->mIsMouseTracked = true;
        trackMouseLeave(window);
    }
    CAttrMap parameters;
    addScreenPoint(parameters, window, pointParamX(lParam), pointParamY(lParam));
    addMouseFlags(parameters, wParam);
    return run(renderer, "mouse-move", parameters);
}

// WM_MOUSEWHEEL already carries screen coordinates, unlike the other mouse messages;
// addScreenPoint would add the window's origin a second time. The amount is the signed high word
// of wParam: 0xFF88 is -120 and gives delta -1, while 240 gives 1.
[[nodiscard]] CErrorChain* onMouseWheel(uintptr_t wParam, intptr_t lParam, CWindowRenderer* renderer)
{
    CAttrMap parameters;
    // One step per message whatever its amount; no movement counts as down.
    parameters.valueFor("delta").setInt(int16_t(uint16_t(wParam >> 16)) > 0 ? 1 : -1);
    parameters.valueFor("x").setInt(pointParamX(lParam));
    parameters.valueFor("y").setInt(pointParamY(lParam));
    addMouseFlags(parameters, wParam);
    return run(renderer, "mouse-wheel", parameters);
}

[[nodiscard]] CErrorChain* onPaint(WindowHandle window, CWindowRenderer* renderer)
{
    CPixelRect updateRect;
    // With no update rectangle there is nothing to draw and nothing to validate.
    if (!getUpdateRect(window, updateRect))
        return nullptr;
    uint64_t drawable = 0;
    if (!beginPaint(window, updateRect, drawable)) {
        // Nothing to put pixels on: the request is dropped rather than repeated for ever.
        validateWindow(window);
        return nullptr;
    }
    // Has to be set before the event runs, because the "paint" handler gets only the rectangle as
    // parameters.
    renderer->mPaintDrawable = drawable;
    CAttrMap parameters;
    parameters.valueFor("x").setInt(updateRect.x);
    parameters.valueFor("y").setInt(updateRect.y);
    parameters.valueFor("width").setInt(updateRect.width);
    parameters.valueFor("height").setInt(updateRect.height);
    // The error is held until the end instead of being returned at once, so that endPaint and the
    // reset of the drawable also happen after a failed pass.
    CErrorChain* error = run(renderer, "paint", parameters);
    endPaint(window);
    renderer->mPaintDrawable = 0;
    return error;
}

[[nodiscard]] CErrorChain* onDropFiles(WindowHandle window, DropHandle drop, CWindowRenderer* renderer)
{
    CErrorChain* error = nullptr;
    if (renderer->getAttrBool("is-drop-files-enabled")) {
        CAttrMap parameters;
        int32_t nameCount = 0;
        const uint32_t fileCount = getDropFileCount(drop);
        for (uint32_t index = 0; index < fileCount; ++index) {
            std::string path;
            if (!getDropFileName(drop, index, path))
                continue;
            // The number grows only for names that could be read, so the keys have no gaps: if the
            // second of three names fails, the paths are "0" and "1" and "count" is 2.
            parameters.valueFor(formatInt(nameCount++)).setText(CFlexString::fromUtf8(path.data(), int(path.size())));
        }
        int32_t clientX = 0;
        int32_t clientY = 0;
        if (nameCount > 0 && getDropPoint(drop, clientX, clientY)) {
            addScreenPoint(parameters, window, clientX, clientY);
            parameters.valueFor("count").setInt(nameCount);
            error = run(renderer, "drop-files", parameters);
        }
    }
    // The receiver of WM_DROPFILES has to release the drop's memory, so this runs on every path,
    // also when drops are disabled or the event failed.
    finishDrop(drop);
    return error;
}

// One event per character the key typed; keys that type nothing but move or modify are looked up.
[[nodiscard]] CErrorChain* onHookKey(uint32_t message, uintptr_t virtualKey, CWindowRenderer* renderer)
{
    char16_t characters[8] = {};
    int count = CServiceSlot<IKeyboardInput>::current().getKeyCharacters(characters);
    if (count < 0)
        return nullptr; // a dead key: it composes with the next one
    if (count == 0) {
        for (const auto& entry : kNavigationKeys)
            if (entry.virtualKey == virtualKey) {
                // Put in the first slot as if it had been typed, so the loop below sends both
                // kinds of key the same way.
                characters[0] = char16_t(entry.keyCode);
                count = 1;
                break;
            }
        if (count == 0)
            return nullptr;
    }
    // The modifiers are read once, before any handler runs, so the characters of one key start
    // from the same state.
    const bool isAlt = isKeyDown(VK_MENU);
    bool isCtrl = isKeyDown(VK_CONTROL);
    const bool isShift = isKeyDown(VK_SHIFT);
    for (int index = 0; index < count; ++index) {
        int32_t code = characters[index];
        switch (code) {
        case 8: code = keyBackspace; break;
        case 9: code = keyTab; break;
        case 13: code = keyEnter; break;
        case 27: code = keyEscape; break;
        case 127: // Ctrl+Backspace types DEL
            code = keyBackspace;
            isCtrl = true;
            break;
        default:
            // Maps 1 to 26 onto 'A' to 'Z': Ctrl+Z types 26 and is sent as 90.
            if (isCtrl && code >= 1 && code <= 26)
                code += 64; // Ctrl+A types 1: the view sees 'A' with Ctrl
            break;
        }
        CAttrMap parameters;
        setFlag(parameters, "is-alt", isAlt);
        setFlag(parameters, "is-ctrl", isCtrl);
        setFlag(parameters, "is-shift", isShift);
        parameters.valueFor("keycode").setInt(code);
        // The first failing event ends the loop, and the key's remaining characters are not sent.
        if (CErrorChain* error =
                run(renderer, message == WM_HOOK_KEYDOWN ? "key-press" : "key-release", parameters))
            return error;
    }
    return nullptr;
}

} // namespace

intptr_t uiWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    auto* renderer = static_cast<CWindowRenderer*>(getWindowUserData(window));
    // Windows already sends messages while a window is being created, when the slot can still be
    // empty.
    if (!renderer)
        return defaultWindowProc(window, message, wParam, lParam);
    intptr_t result = 0;
    // The system's dispatcher cannot take an error chain, so it ends here. The message is still
    // answered, with 0 unless the handler had set result.
    if (CErrorChain* error = handleWindowMessage(window, message, wParam, lParam, renderer, result)) {
        logError(error);
        discardError(error);
    }
    return result;
}

CErrorChain* handleWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 CWindowRenderer* renderer, intptr_t& result)
{
    if (const SButtonMessage* entry = findButtonMessage(message))
        return onButton(window, *entry, wParam, lParam, renderer);
    switch (message) {
    case WM_ACTIVATE:
        // The high word tells whether the window is minimized, so only the low word may be
        // compared with WA_INACTIVE.
        return run(renderer, (wParam & 0xFFFF) == WA_INACTIVE ? "deactivate-window" : "activate-window");
    case WM_KILLFOCUS:
        // For this message wParam is the window that receives the focus.
        if (renderer->isFocusLossIgnored(static_cast<WindowHandle>(wParam)))
            return nullptr;
        return run(renderer, "focus-lost");
    case WM_PAINT:
        return onPaint(window, renderer);
    case WM_CLOSE:
        // The default procedure would destroy the window at once; leaving it out lets the event's
        // handler decide.
        return run(renderer, "close-app");
    case WM_ACTIVATEAPP:
        // Zero means that another application becomes active. The event then runs on the popup's
        // renderer, which need not be the one that got the message.
        if (wParam == 0)
            if (CWindowRenderer* popup = renderer->getPopupClosedByFocusLoss())
                return run(popup, "close-window");
        return nullptr;
    case WM_MOUSEACTIVATE:
        // MA_NOACTIVATE lets the click through but leaves the active window as it is, so a press
        // in a popup does not activate that popup.
        result = renderer->mIsMainWindow ? 0 : MA_NOACTIVATE;
        return nullptr;
    case WM_MOUSEMOVE:
        return onMouseMove(window, wParam, lParam, renderer);
    case WM_MOUSEWHEEL:
        return onMouseWheel(wParam, lParam, renderer);
    case WM_DROPFILES:
        return onDropFiles(window, static_cast<DropHandle>(wParam), renderer);
    case WM_MOUSELEAVE:
        // Cleared before the event, so that the next move asks for a leave message again even if
        // the handler fails.
        renderer->mIsMouseTracked = false;
        return run(renderer, "mouse-exit");
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        // An embedded window's host gets the keys no view took.
        CWindowRenderer* outer = renderer->getTopLevelRenderer();
        // The outermost renderer is tested, so keys pressed in a popup of an embedded window reach
        // the host too. The message is posted, not sent: this thread does not wait for the host to
        // handle it.
        if (outer->mIsEmbedded) {
            (void)postMessage(outer->mOuterWindow, message, wParam, lParam);
            return nullptr;
        }
        // System keys need the default procedure: it turns Alt+F4 into a close request, for
        // example.
        result = defaultWindowProc(window, message, wParam, lParam);
        return nullptr;
    }
    case WM_HOOK_KEYDOWN:
    case WM_HOOK_KEYUP:
        return onHookKey(message, wParam, renderer);
    default:
        result = defaultWindowProc(window, message, wParam, lParam);
        return nullptr;
    }
}

} // namespace qlx
