// A clipboard manager of a test's own, standing in for the desktop's: it keeps what a client that
// ends asks it to keep (SAVE_TARGETS) and serves it on.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool, Status) would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qlx::test {

// A clipboard manager on a thread with a connection of its own. It owns CLIPBOARD_MANAGER; asked to
// SAVE_TARGETS, it reads the clipboard's TARGETS, then all of them at once through MULTIPLE (each in
// parts where INCR says so), answers, takes the CLIPBOARD and serves the kept UTF8_STRING from then
// on. A silent one never answers.
class CStandInManager {
public:
    // The connection is used by one thread at a time: the constructor finishes its Xlib calls
    // before the thread starts, and the destructor closes the display only after joining it.
    CStandInManager(const std::string& displayName, bool isSilent)
        : mDisplay(XOpenDisplay(displayName.c_str())), mIsSilent(isSilent)
    {
        EXPECT_NE(mDisplay, nullptr);
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
        // Without this mask no PropertyNotify arrives and readWhole could not follow an INCR
        // transfer; selection events need no mask.
        XSelectInput(mDisplay, mWindow, PropertyChangeMask);
        XSetSelectionOwner(mDisplay, atom("CLIPBOARD_MANAGER"), mWindow, CurrentTime);
        // Waits until the server has handled the ownership request, so a client started after
        // construction finds the manager.
        XSync(mDisplay, False);
        mThread = std::thread([this] { run(); });
    }
    ~CStandInManager()
    {
        // The thread sees the flag between requests, within about 20 ms when idle, but a save
        // under way finishes first.
        mIsStopping = true;
        mThread.join();
        XCloseDisplay(mDisplay);
    }

    // Returns a copy made under the lock, as the thread may be adding entries.
    std::map<std::string, std::string> kept()
    {
        std::lock_guard guard(mLock);
        return mKept;
    }
    // Counts requests as they arrive, silent ones included, so a raised count does not mean the
    // save has finished.
    int saveRequests() const { return mSaveRequests; }

private:
    Atom atom(const char* name) { return XInternAtom(mDisplay, name, False); }

    void run()
    {
        while (!mIsStopping) {
            XEvent event;
            if (!nextEvent(event))
                continue;
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            // A property of None in the answer means refusal, which is what requests matching
            // neither branch get.
            Atom answered = None;
            if (request.selection == atom("CLIPBOARD_MANAGER") && request.target == atom("SAVE_TARGETS")) {
                ++mSaveRequests;
                if (mIsSilent)
                    continue;
                save();
                answered = request.property;
                // Taken only after save(), whose conversions must still reach the client that owns
                // the clipboard.
                XSetSelectionOwner(mDisplay, atom("CLIPBOARD"), mWindow, CurrentTime);
            } else if (request.selection == atom("CLIPBOARD") && request.target == atom("UTF8_STRING")) {
                // Indexing the copy gives empty text when nothing was kept, and leaves mKept
                // unchanged.
                const std::string text = kept()["UTF8_STRING"];
                XChangeProperty(mDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
                answered = request.property;
            }
            XSelectionEvent answer{};
            answer.type = SelectionNotify;
            answer.requestor = request.requestor;
            answer.selection = request.selection;
            answer.target = request.target;
            answer.property = answered;
            answer.time = request.time;
            XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
            XFlush(mDisplay);
        }
    }
    // Waits up to 20 ms for an event.
    bool nextEvent(XEvent& event)
    {
        // XPending flushes pending requests and counts events already queued in Xlib, which
        // polling the socket alone would miss.
        if (XPending(mDisplay) == 0) {
            pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
            poll(&descriptor, 1, 20);
            // The socket can wake without a complete event; checking again keeps XNextEvent from
            // blocking past the stop flag.
            if (XPending(mDisplay) == 0)
                return false;
        }
        XNextEvent(mDisplay, &event);
        return true;
    }
    // Discards every other event while waiting, and gives up after 10 seconds. Only PropertyNotify
    // looks at the property, and only new values count, since readProperty's own deletions raise
    // events too.
    bool waitFor(int type, Atom property, XEvent& event)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
            if (nextEvent(event) && event.type == type &&
                (type != PropertyNotify || (event.xproperty.atom == property && event.xproperty.state == PropertyNewValue)))
                return true;
        return false;
    }
    std::string readProperty(Atom property, Atom& type)
    {
        std::string bytes;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Deleting the property on reading is what tells an INCR owner to send the next part.
        XGetWindowProperty(mDisplay, mWindow, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                           &remaining, &data);
        if (data) {
            // Xlib returns format 32 items as longs whatever their wire size: 3 atoms make 24
            // bytes where long has 8.
            bytes.assign(reinterpret_cast<const char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
            XFree(data);
        }
        return bytes;
    }
    // For INCR, the first read removes the marker and so starts the transfer. An empty part ends
    // it; a timeout also ends it, returning the parts so far.
    std::string readWhole(Atom property)
    {
        Atom type = None;
        std::string bytes = readProperty(property, type);
        if (type != atom("INCR"))
            return bytes;
        bytes.clear();
        for (XEvent event; waitFor(PropertyNotify, property, event);) {
            const std::string part = readProperty(property, type);
            if (part.empty())
                break;
            bytes += part;
        }
        return bytes;
    }
    void save()
    {
        const Atom clipboard = atom("CLIPBOARD"), asked = atom("STAND_IN");
        XEvent event;
        XConvertSelection(mDisplay, clipboard, atom("TARGETS"), asked, mWindow, CurrentTime);
        if (!waitFor(SelectionNotify, None, event) || event.xselection.property == None)
            return;
        Atom type = None;
        const std::string list = readProperty(asked, type);
        std::vector<Atom> targets(list.size() / sizeof(Atom));
        std::memcpy(targets.data(), list.data(), targets.size() * sizeof(Atom));
        std::vector<Atom> pairs;
        for (const Atom target : targets)
            if (target != atom("TARGETS") && target != atom("MULTIPLE")) {
                pairs.push_back(target);
                // Each target needs its own property. The size is taken after the target is
                // pushed, so the names run STAND_IN_1, STAND_IN_3 and so on.
                pairs.push_back(XInternAtom(mDisplay, ("STAND_IN_" + std::to_string(pairs.size())).c_str(), False));
            }
        // MULTIPLE takes its list of target and property pairs from the property named in the
        // request.
        XChangeProperty(mDisplay, mWindow, asked, atom("ATOM_PAIR"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
        XConvertSelection(mDisplay, clipboard, atom("MULTIPLE"), asked, mWindow, CurrentTime);
        if (!waitFor(SelectionNotify, None, event) || event.xselection.property == None)
            return;
        const std::string served = readProperty(asked, type);
        // The owner marks a target it could not convert by replacing its property with None in
        // this list; the copy is bounded by the shorter of the two.
        std::memcpy(pairs.data(), served.data(), std::min(served.size(), pairs.size() * sizeof(Atom)));
        for (std::size_t at = 0; at < pairs.size(); at += 2) {
            if (pairs[at + 1] == None)
                continue;
            char* name = XGetAtomName(mDisplay, pairs[at]);
            const std::string bytes = readWhole(pairs[at + 1]);
            // Locked only after the transfer, so kept() never waits on the client. A later save
            // overwrites targets of the same name and leaves the others.
            std::lock_guard guard(mLock);
            mKept[name] = bytes;
            XFree(name);
        }
    }

    Display* mDisplay;
    Window mWindow = 0;
    bool mIsSilent;
    std::atomic<bool> mIsStopping{false};
    std::atomic<int> mSaveRequests{0};
    std::mutex mLock;
    std::map<std::string, std::string> mKept;
    std::thread mThread;
};

} // namespace qlx::test
