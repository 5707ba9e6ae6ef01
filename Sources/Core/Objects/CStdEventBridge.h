// CStdEventBridge ("ui:ui-event-bridge"): the tree object that owns a thread's event bridge.
// Every object below it that has no bridge of its own is served by it: events posted to them, and
// subscribed events raised on other threads, run on the thread that created it.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Objects/CObjectEventBridge.h"

namespace qlx {

class CUIEventBridge;

// Created, released and destroyed on the thread it serves (the thread's message loop delivers its
// events); the class table is CObject's.
class CStdEventBridge : public CObjectEventBridgeHandler, public CObject {
public:
    // Makes its CUIEventBridge on the calling thread and becomes its own bridge object.
    CStdEventBridge();
    // Deletes the CUIEventBridge.
    ~CStdEventBridge() override;

    static CObject* create();

    // Unregisters the CUIEventBridge, which drops the events still waiting in it, then CObject's
    // release.
    void release() override;
    // Runs the event on the object named "listener" when "listener-id" still is its id, with the
    // handler named "listener-proc"; a recipient that is gone or was replaced loses the event.
    [[nodiscard]] CErrorChain* handleBridgedEvent(CAttrMap& parameters) override;

private:
    CUIEventBridge* mUIBridge; // owned
};

} // namespace qlx
