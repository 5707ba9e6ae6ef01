// The user-interface event bridge: the process-wide table of pending events, the hidden handle
// and its procedure.
#include "Core/Objects/CUIEventBridge.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/System/CSystem.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/System/CWorkerThreadPool.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

namespace {

using PendingEvents = CTreeMap<int32_t, CAttrMap*>; // owned copies by sequence number

struct BridgeEntry {
    // A copy of the bridge's handle, read under the table lock: the bridge itself may be gone as
    // soon as the lock is let go.
    WindowHandle window = WindowHandle::none;
    PendingEvents pending;
};

void deletePending(PendingEvents& pending)
{
    for (auto& event : pending)
        delete event.value;
    pending.clear();
}

// Constant-initialised; what bridges leave behind is freed at exit.
struct BridgeTable {
    constexpr BridgeTable() = default;
    ~BridgeTable()
    {
        for (auto& bridge : bridges)
            deletePending(bridge.value.pending);
    }

    CCriticalSection lock{2000};
    int32_t lastNumber = 0; // one sequence for every bridge; under lock
    CTreeMap<const CUIEventBridge*, BridgeEntry> bridges; // under lock
};

constinit BridgeTable gBridgeTable;

} // namespace

intptr_t CUIEventBridge::windowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    auto* bridge = static_cast<CUIEventBridge*>(getWindowUserData(window));
    if (!bridge || message != WM_BRIDGE_EVENT)
        return defaultWindowProc(window, message, wParam, lParam);
    if (CErrorChain* error = bridge->deliverEvent(static_cast<int32_t>(lParam))) {
        logError(error);
        discardError(error);
    }
    return 0;
}

CUIEventBridge::CUIEventBridge(CObjectEventBridgeHandler& handler) : mHandler(handler)
{
    if (createMessageWindow(windowProc, mWindow) == 0)
        setWindowUserData(mWindow, this);
    CCriticalSectionLock lock(gBridgeTable.lock);
    gBridgeTable.bridges.findOrInsert(this)->value.window = mWindow;
}

CUIEventBridge::~CUIEventBridge()
{
    unregisterBridge();
    if (mWindow != WindowHandle::none)
        destroyWindow(mWindow);
    CWorkerThreadPool::destroyFreeThreads();
}

CErrorChain* CUIEventBridge::postEvent(const CAttrMap& parameters)
{
    auto* copy = new CAttrMap(parameters);
    int32_t number;
    WindowHandle window;
    {
        CCriticalSectionLock lock(gBridgeTable.lock);
        auto* entry = gBridgeTable.bridges.find(this);
        if (!entry) {
            delete copy; // released: the event is lost
            return nullptr;
        }
        number = ++gBridgeTable.lastNumber;
        CAttrMap*& filed = entry->value.pending.findOrInsert(number)->value;
        delete filed;
        filed = copy;
        window = entry->value.window;
    }
    CErrorChain* error = CSystem::sendEvent(window, WM_BRIDGE_EVENT, number);
    if (!error)
        return nullptr;
    CCriticalSectionLock lock(gBridgeTable.lock);
    auto* entry = gBridgeTable.bridges.find(this);
    if (!entry) {
        // Released while the message was on its way: the event is lost, as after a release.
        discardError(error);
        return nullptr;
    }
    if (auto* filed = entry->value.pending.find(number)) {
        delete filed->value;
        entry->value.pending.erase(filed);
    }
    return QLX_PASS(error);
}

CErrorChain* CUIEventBridge::deliverEvent(int32_t number)
{
    CAttrMap* parameters;
    {
        CCriticalSectionLock lock(gBridgeTable.lock);
        auto* entry = gBridgeTable.bridges.find(this);
        auto* filed = entry ? entry->value.pending.find(number) : nullptr;
        if (!filed)
            return nullptr;
        parameters = filed->value;
        entry->value.pending.erase(filed);
    }
    // Outside the lock: the handler may post again, and timers wait for callbacks that post.
    CErrorChain* error = mHandler.handleBridgedEvent(*parameters);
    delete parameters;
    if (error)
        return QLX_PASS(error);
    return nullptr;
}

void CUIEventBridge::unregisterBridge()
{
    CCriticalSectionLock lock(gBridgeTable.lock);
    if (auto* entry = gBridgeTable.bridges.find(this)) {
        deletePending(entry->value.pending);
        gBridgeTable.bridges.erase(entry);
    }
}

} // namespace qlx
