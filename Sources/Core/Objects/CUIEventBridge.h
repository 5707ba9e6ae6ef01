// CUIEventBridge: the event bridge of a user-interface thread. Each event is copied into a
// process-wide table under a sequence number, and the number is posted as WM_BRIDGE_EVENT to a
// hidden message-only handle of the bridge's thread, whose message loop delivers it.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObjectEventBridge.h"
#include "Platform/MessageLoop.h"

#include <cstdint>

namespace qlx {

class CAttrMap;

// lParam: the sequence number of a pending event.
constexpr uint32_t WM_BRIDGE_EVENT = WM_USER + 0x1000;

// Made, unregistered and destroyed on its own thread; postEvent on any thread. The table lock is
// never held while an event runs or a message is posted, so a delivered event may post again.
// Events that one thread posts to one bridge arrive in the order that thread posted them.
class CUIEventBridge : public CObjectEventBridge, public CPooled {
public:
    // Creates the hidden handle on the calling thread and enters the bridge in the table. A handle
    // that cannot be made is not reported here: every post then fails.
    explicit CUIEventBridge(CObjectEventBridgeHandler& handler);
    // Unregisters the bridge, destroys the handle, and stops the idle pooled worker threads (later
    // parallel passes make new ones).
    ~CUIEventBridge() override;
    CUIEventBridge(const CUIEventBridge&) = delete;
    CUIEventBridge& operator=(const CUIEventBridge&) = delete;

    // Files a copy of parameters under a new number and posts the number. After unregisterBridge
    // the event is dropped and the result is null; a failed post returns the post error (the copy
    // is dropped, as it could never be delivered).
    [[nodiscard]] CErrorChain* postEvent(const CAttrMap& parameters) override;
    // Takes the event filed under number out of the table and hands it to the handler; a number
    // that is not filed (delivered already, or dropped) does nothing.
    [[nodiscard]] CErrorChain* deliverEvent(int32_t number);
    // Removes the bridge and its pending events from the table; later posts are dropped.
    void unregisterBridge();

    WindowHandle getWindow() const { return mWindow; }

    // The procedure of the hidden handles (also that of the Bridge window class): delivers the
    // WM_BRIDGE_EVENT numbered by lParam to the bridge in the user-data slot, logging its error.
    static intptr_t windowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    CObjectEventBridgeHandler& mHandler;
    WindowHandle mWindow = WindowHandle::none; // owned
};

} // namespace qlx
