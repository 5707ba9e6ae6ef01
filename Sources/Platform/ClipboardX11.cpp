// The clipboard of the X display: a hidden window of the user-interface thread's connection owns the
// CLIPBOARD selection and serves it (TARGETS, MULTIPLE, UTF8_STRING, STRING, image/png when an image
// was added; INCR above the server's largest request); a paste converts the selection of another
// owner and waits for it, taking only the events of that window. When the connection closes, a
// clipboard manager is asked to keep what we own (SAVE_TARGETS) and served for a bounded time.
#include "Platform/Clipboard.h"
#include "Platform/DisplayClipboard.h"

#include "Platform/DisplayConnection.h"
#include "Platform/Utf8Text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace qlx {

namespace {

// Bytes sent per part of a transfer in parts.
constexpr std::size_t kIncrChunkBytes = 256 * 1024;
// At the close, how long the clipboard manager may stay silent, and how long it may take in all.
constexpr auto kSaveIdleLimit = std::chrono::seconds(1);
constexpr auto kSaveTimeLimit = std::chrono::seconds(5);

std::string toUtf8(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t code = text[at];
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++at] - 0xDC00);
        appendUtf8(bytes, code);
    }
    return bytes;
}

std::string toLatin1(const std::u16string& text)
{
    std::string bytes(text.size(), '?');
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] < 256)
            bytes[at] = char(text[at]);
    return bytes;
}

std::u16string fromLatin1(const std::string& bytes)
{
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t at = 0; at < bytes.size(); ++at)
        text[at] = static_cast<unsigned char>(bytes[at]);
    return text;
}

// One requestor receiving our text in parts.
struct SOutgoingTransfer {
    Window requestor;
    Atom property;
    Atom type;
    std::string data;
    std::size_t offset;
};

class CX11Clipboard final : public IClipboard {
public:
    void open(Display* display) { mDisplay = display; }
    void close();
    bool handleEvent(const XEvent& event);
    // True when what we own is still ours after the clipboard manager, when one runs, was asked to
    // keep it.
    bool handToManager();
    // Serves what we own until another client takes it or the time is over.
    void serve(std::chrono::seconds limit);

    bool setText(const std::u16string& text) override;
    std::u16string getText(std::uint32_t timeoutMs) override;
    bool addImagePng(const std::vector<std::uint8_t>& png) override;

private:
    using Clock = std::chrono::steady_clock;

    bool ensureWindow();
    // Events of ours: requests for and loss of the selection, answers to our window, property
    // changes of our window and of the requestors of transfers in parts.
    bool isOwnEvent(const XEvent& event) const;
    void dispatch(const XEvent& event);
    // Asks the clipboard manager, when one runs, to keep what we own, serving it until it is done.
    void handOverToManager();
    void answerRequest(const XSelectionRequestEvent& request);
    // The pairs of target and property in the requestor's property, each served; refused ones
    // become None.
    bool sendMultiple(Window requestor, Atom property);
    bool sendProperty(Window requestor, Atom property, Atom target);
    void continueTransfer(const XPropertyEvent& event);
    // Waits for an event of our window of that type (any type for 0); false at the deadline.
    bool waitForEvent(int type, Atom property, XEvent& event, Clock::time_point deadline);
    bool readProperty(Window window, Atom property, std::string& bytes, Atom& type, bool isDelete);
    enum class EAnswer { text, refused, none };
    EAnswer convert(Atom target, std::string& bytes, std::uint32_t timeoutMs);

    Display* mDisplay = nullptr;
    Window mWindow = 0;
    Atom mClipboard = 0, mTargets = 0, mUtf8 = 0, mIncr = 0, mProperty = 0, mPng = 0, mMultiple = 0, mAtomPair = 0;
    bool mIsOwner = false;
    std::u16string mText;
    std::string mImagePng; // empty: no image offered
    std::vector<SOutgoingTransfer> mTransfers;
};

CX11Clipboard gClipboard;

bool CX11Clipboard::ensureWindow()
{
    if (!mDisplay)
        return false;
    if (mWindow)
        return true;
    mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(mDisplay, mWindow, PropertyChangeMask);
    mClipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
    mTargets = XInternAtom(mDisplay, "TARGETS", False);
    mUtf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
    mIncr = XInternAtom(mDisplay, "INCR", False);
    mProperty = XInternAtom(mDisplay, "QLX_CLIPBOARD", False);
    mPng = XInternAtom(mDisplay, "image/png", False);
    mMultiple = XInternAtom(mDisplay, "MULTIPLE", False);
    mAtomPair = XInternAtom(mDisplay, "ATOM_PAIR", False);
    return true;
}

void CX11Clipboard::close()
{
    if (mDisplay && mWindow) {
        if (handToManager())
            XSetSelectionOwner(mDisplay, mClipboard, None, CurrentTime);
        XDestroyWindow(mDisplay, mWindow);
    }
    mWindow = 0;
    mIsOwner = false;
    mTransfers.clear();
    mDisplay = nullptr;
}

bool CX11Clipboard::handToManager()
{
    if (!mDisplay || !mWindow)
        return false;
    // The server decides: a SelectionClear still unread means the selection is another's.
    mIsOwner = mIsOwner && XGetSelectionOwner(mDisplay, mClipboard) == mWindow;
    if (mIsOwner)
        handOverToManager();
    // The manager that kept the content owns the selection by now: it stays its own.
    mIsOwner = mIsOwner && XGetSelectionOwner(mDisplay, mClipboard) == mWindow;
    return mIsOwner;
}

void CX11Clipboard::serve(std::chrono::seconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        while (mIsOwner && XPending(mDisplay)) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            handleEvent(event);
        }
        if (!mIsOwner)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
        poll(&descriptor, 1, int(std::min<long long>(left, 60 * 1000)));
        // A closed display: XPending above ends the process through Xlib's input-output error.
    }
}

void CX11Clipboard::handOverToManager()
{
    const Atom manager = XInternAtom(mDisplay, "CLIPBOARD_MANAGER", False);
    if (XGetSelectionOwner(mDisplay, manager) == None)
        return;
    // The targets to keep, in the property that the request names; the manager answers on our window.
    const Atom saveTargets = XInternAtom(mDisplay, "SAVE_TARGETS", False);
    const Atom targets[] = {mUtf8, XA_STRING, mPng};
    XChangeProperty(mDisplay, mWindow, mProperty, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), mImagePng.empty() ? 2 : 3);
    const CDisplayConnection* connection = CDisplayConnection::current();
    const Time time = connection && connection->lastEventTime() ? connection->lastEventTime() : CurrentTime;
    XConvertSelection(mDisplay, manager, saveTargets, mProperty, mWindow, time);
    const Clock::time_point end = Clock::now() + kSaveTimeLimit;
    Clock::time_point idleEnd = Clock::now() + kSaveIdleLimit;
    auto isOwn = [](Display*, XEvent* candidate, XPointer clipboard) -> Bool {
        return reinterpret_cast<const CX11Clipboard*>(clipboard)->isOwnEvent(*candidate) ? True : False;
    };
    for (;;) {
        XEvent event;
        if (XCheckIfEvent(mDisplay, &event, isOwn, reinterpret_cast<XPointer>(this))) {
            if (event.type == SelectionNotify && event.xselection.selection == manager)
                return; // kept, or refused: either way the manager is done with us
            dispatch(event);
            idleEnd = Clock::now() + kSaveIdleLimit;
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::min(end, idleEnd) - Clock::now()).count();
        if (left <= 0)
            return;
        XFlush(mDisplay);
        pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
        poll(&descriptor, 1, int(std::min<long long>(left, 50)));
    }
}

bool CX11Clipboard::setText(const std::u16string& text)
{
    if (!ensureWindow())
        return false;
    mText = text;
    mImagePng.clear();
    const CDisplayConnection* connection = CDisplayConnection::current();
    const Time time = connection && connection->lastEventTime() ? connection->lastEventTime() : CurrentTime;
    XSetSelectionOwner(mDisplay, mClipboard, mWindow, time);
    mIsOwner = XGetSelectionOwner(mDisplay, mClipboard) == mWindow;
    return mIsOwner;
}

bool CX11Clipboard::addImagePng(const std::vector<std::uint8_t>& png)
{
    // The server decides: a SelectionClear still unread means the text is another's by now.
    if (!mWindow || !mIsOwner || XGetSelectionOwner(mDisplay, mClipboard) != mWindow)
        return false;
    mImagePng.assign(png.begin(), png.end());
    return true;
}

std::u16string CX11Clipboard::getText(std::uint32_t timeoutMs)
{
    if (!ensureWindow())
        return {};
    // The server decides: a SelectionClear still unread must not keep a stale text.
    const Window owner = XGetSelectionOwner(mDisplay, mClipboard);
    mIsOwner = mIsOwner && owner == mWindow;
    if (mIsOwner)
        return mText;
    if (owner == None)
        return {};
    // STRING only from an owner that refused UTF8_STRING: a silent one has had its time.
    std::string bytes;
    const EAnswer answer = convert(mUtf8, bytes, timeoutMs);
    if (answer == EAnswer::text)
        return utf16FromUtf8(bytes);
    if (answer == EAnswer::refused && convert(XA_STRING, bytes, timeoutMs) == EAnswer::text)
        return fromLatin1(bytes);
    return {};
}

CX11Clipboard::EAnswer CX11Clipboard::convert(Atom target, std::string& bytes, std::uint32_t timeoutMs)
{
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    XDeleteProperty(mDisplay, mWindow, mProperty);
    XConvertSelection(mDisplay, mClipboard, target, mProperty, mWindow, CurrentTime);
    XEvent event;
    if (!waitForEvent(SelectionNotify, 0, event, Clock::now() + timeout))
        return EAnswer::none;
    if (event.xselection.property == None)
        return EAnswer::refused;
    Atom type = None;
    if (!readProperty(mWindow, mProperty, bytes, type, true))
        return EAnswer::none;
    if (type != mIncr)
        return EAnswer::text;
    // In parts: each new value of the property is the next part, an empty one the end. Every part
    // that arrives gives the owner the whole timeout again.
    bytes.clear();
    for (;;) {
        if (!waitForEvent(PropertyNotify, mProperty, event, Clock::now() + timeout))
            return EAnswer::none;
        if (event.xproperty.state != PropertyNewValue)
            continue;
        // A notice queued before the transfer began may find the property gone: no part yet.
        std::string part;
        if (!readProperty(mWindow, mProperty, part, type, true))
            return EAnswer::none;
        if (type == None)
            continue;
        if (part.empty())
            return EAnswer::text;
        bytes += part;
    }
}

bool CX11Clipboard::readProperty(Window window, Atom property, std::string& bytes, Atom& type, bool isDelete)
{
    bytes.clear();
    long offset = 0;
    for (;;) {
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Deleting in the same request that reads the rest: a separate delete could remove a part the
        // owner wrote meanwhile, unread (it writes the next one on each deletion).
        if (XGetWindowProperty(mDisplay, window, property, offset, 1 << 20, isDelete ? True : False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data) != Success)
            return false;
        const std::size_t unitBytes = format == 32 ? sizeof(long) : std::size_t(format / 8);
        if (data) {
            bytes.append(reinterpret_cast<const char*>(data), count * unitBytes);
            XFree(data);
        }
        offset += long(count * (format == 32 ? 4 : unitBytes) / 4);
        if (remaining == 0)
            break;
    }
    XFlush(mDisplay);
    return true;
}

bool CX11Clipboard::waitForEvent(int type, Atom property, XEvent& event, Clock::time_point deadline)
{
    struct SMatch {
        Window window;
        int type;
        Atom property;
    } match{mWindow, type, property};
    auto isMatch = [](Display*, XEvent* candidate, XPointer argument) -> Bool {
        const SMatch& wanted = *reinterpret_cast<const SMatch*>(argument);
        if (candidate->type != wanted.type || candidate->xany.window != wanted.window)
            return False;
        return wanted.property == 0 || candidate->xproperty.atom == wanted.property;
    };
    for (;;) {
        if (XCheckIfEvent(mDisplay, &event, isMatch, reinterpret_cast<XPointer>(&match)))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        XFlush(mDisplay);
        pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
        poll(&descriptor, 1, int(std::min<long long>(left, 50)));
    }
}

bool CX11Clipboard::handleEvent(const XEvent& event)
{
    if (!isOwnEvent(event))
        return false;
    dispatch(event);
    return true;
}

bool CX11Clipboard::isOwnEvent(const XEvent& event) const
{
    if (!mWindow)
        return false;
    switch (event.type) {
    case SelectionRequest: return event.xselectionrequest.owner == mWindow;
    case SelectionClear: return event.xselectionclear.window == mWindow;
    case SelectionNotify: return event.xselection.requestor == mWindow;
    case PropertyNotify:
        if (event.xproperty.window == mWindow)
            return true;
        for (const SOutgoingTransfer& transfer : mTransfers)
            if (transfer.requestor == event.xproperty.window)
                return true;
        return false;
    default: return false;
    }
}

void CX11Clipboard::dispatch(const XEvent& event)
{
    if (event.type == SelectionRequest)
        answerRequest(event.xselectionrequest);
    else if (event.type == SelectionClear && event.xselectionclear.selection == mClipboard)
        mIsOwner = false;
    else if (event.type == PropertyNotify && event.xproperty.window != mWindow)
        continueTransfer(event.xproperty);
}

void CX11Clipboard::answerRequest(const XSelectionRequestEvent& request)
{
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.display = request.display;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.time = request.time;
    // Obsolete clients name no property: the target stands for it.
    const Atom property = request.property != None ? request.property : request.target;
    answer.property = None;
    if (mIsOwner && request.selection == mClipboard &&
        (request.target == mMultiple ? sendMultiple(request.requestor, property)
                                     : sendProperty(request.requestor, property, request.target)))
        answer.property = property;
    XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(mDisplay);
}

bool CX11Clipboard::sendMultiple(Window requestor, Atom property)
{
    std::string bytes;
    Atom type = None;
    if (!readProperty(requestor, property, bytes, type, false) || type != mAtomPair)
        return false;
    std::vector<Atom> pairs(bytes.size() / sizeof(Atom) / 2 * 2);
    std::memcpy(pairs.data(), bytes.data(), pairs.size() * sizeof(Atom));
    for (std::size_t at = 0; at < pairs.size(); at += 2)
        if (pairs[at] == mMultiple || !sendProperty(requestor, pairs[at + 1], pairs[at]))
            pairs[at + 1] = None;
    XChangeProperty(mDisplay, requestor, property, mAtomPair, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
    return true;
}

bool CX11Clipboard::sendProperty(Window requestor, Atom property, Atom target)
{
    const bool hasImage = !mImagePng.empty();
    if (target == mTargets) {
        const Atom targets[] = {mTargets, mMultiple, mUtf8, XA_STRING, mPng};
        XChangeProperty(mDisplay, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), hasImage ? 5 : 4);
        return true;
    }
    if (target != mUtf8 && target != XA_STRING && !(target == mPng && hasImage))
        return false;
    std::string data = target == mPng ? mImagePng : target == mUtf8 ? toUtf8(mText) : toLatin1(mText);
    long maxRequest = XExtendedMaxRequestSize(mDisplay);
    if (maxRequest == 0)
        maxRequest = XMaxRequestSize(mDisplay);
    const std::size_t maxBytes = std::size_t(maxRequest) * 4 - 256;
    if (data.size() <= maxBytes) {
        XChangeProperty(mDisplay, requestor, property, target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        return true;
    }
    // In parts: the requestor deletes the property to ask for each next one.
    XSelectInput(mDisplay, requestor, PropertyChangeMask);
    const long size = long(data.size());
    XChangeProperty(mDisplay, requestor, property, mIncr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    mTransfers.push_back({requestor, property, target, std::move(data), 0});
    return true;
}

void CX11Clipboard::continueTransfer(const XPropertyEvent& event)
{
    if (event.state != PropertyDelete)
        return;
    for (auto transfer = mTransfers.begin(); transfer != mTransfers.end(); ++transfer) {
        if (transfer->requestor != event.window || transfer->property != event.atom)
            continue;
        const std::size_t count = std::min(kIncrChunkBytes, transfer->data.size() - transfer->offset);
        XChangeProperty(mDisplay, transfer->requestor, transfer->property, transfer->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(transfer->data.data() + transfer->offset), int(count));
        transfer->offset += count;
        if (count == 0) {
            const Window requestor = transfer->requestor;
            mTransfers.erase(transfer);
            // Several transfers of one MULTIPLE request go to the same requestor.
            if (std::none_of(mTransfers.begin(), mTransfers.end(),
                             [&](const SOutgoingTransfer& other) { return other.requestor == requestor; }))
                XSelectInput(mDisplay, requestor, NoEventMask);
        }
        XFlush(mDisplay);
        return;
    }
}

} // namespace

void openDisplayClipboard(void* display)
{
    gClipboard.open(static_cast<Display*>(display));
    setDisplayClipboard(&gClipboard);
}

void closeDisplayClipboard()
{
    setDisplayClipboard(nullptr);
    gClipboard.close();
}

bool handDisplayClipboardToManager() { return gClipboard.handToManager(); }

void serveDisplayClipboard(std::chrono::seconds limit) { gClipboard.serve(limit); }

bool handleDisplayClipboardEvent(const void* xEvent) { return gClipboard.handleEvent(*static_cast<const XEvent*>(xEvent)); }

} // namespace qlx
