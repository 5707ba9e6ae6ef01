// Shared pieces of the event tests: a probe class whose handlers trace what reaches them, a tree
// with a listener registry and a bridge "ui" under its root, and message-loop helpers for the
// test's thread, which plays the user-interface thread.
#pragma once

#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Errors/DebugLog.h"
#include "Platform/MessageLoop.h"

#include "support/ErrorText.h"
#include "support/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace eventtest {

using namespace qlx;

using testsupport::takeFirstLine;
using testsupport::text;

// Handlers append "<short name>:<what>" to trace. "ping" and "pong" take parameters and record
// the event name and the parameter "n" ("<name>:ping:<event-name>:<n>"); "plain" takes none. A
// test may hang an action on "ping" that runs after the trace line.
class CEventProbe : public CObject {
public:
    static inline std::vector<std::string> trace;

    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CEventProbe::onPing>("ping");
        table.addEvent<&CEventProbe::onPong>("pong");
        table.addEvent<&CEventProbe::onPlain>("plain");
    }

    std::string name() const
    {
        CFlexString shortName;
        getShortName(shortName);
        return text(shortName);
    }

    void release() override
    {
        trace.push_back(name() + ":release");
        CObject::release();
    }

    std::function<CErrorChain*(CEventProbe& self, CAttrMap& parameters)> onPingAction;

private:
    CErrorChain* record(const char* what, CAttrMap& parameters)
    {
        trace.push_back(name() + ":" + what + ":" + text(parameters.valueFor("event-name").getText()) + ":" +
                        std::to_string(parameters.valueFor("n").getInt()));
        return nullptr;
    }
    CErrorChain* onPing(CAttrMap& parameters)
    {
        record("ping", parameters);
        return onPingAction ? onPingAction(*this, parameters) : nullptr;
    }
    CErrorChain* onPong(CAttrMap& parameters) { return record("pong", parameters); }
    CErrorChain* onPlain()
    {
        trace.push_back(name() + ":plain");
        return nullptr;
    }
};

inline void ensureEventCreators()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    if (!registry.baseTable().findEventHandler("release-child-bridged"))
        CObject::registerHandlers(registry.baseTable());
    const CCreatorEntry creators[] = {
        {"core:object", CObject::create, CObject::registerHandlers},
        {"ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers},
        {"test:event-probe", createObject<CEventProbe>, CEventProbe::registerHandlers},
    };
    for (const CCreatorEntry& creator : creators)
        if (!registry.find(creator.tag)) {
            EXPECT_EQ(takeFirstLine(registry.registerCreator(creator.tag, creator.create, creator.registerHandlers)), "");
        }
}

// Dispatches what the test thread's queue holds, without waiting.
inline void pumpMessages()
{
    CWindowMessage message;
    while (peekMessage(message))
        dispatchMessage(message);
}

// Runs the loop until something posts the quit message; fails after 20 s instead of hanging.
inline void runLoopUntilQuit()
{
    const uintptr_t watchdog = setSystemTimer(20000, [](uintptr_t) {
        ADD_FAILURE() << "the loop was not ended";
        postQuitMessage(1);
    });
    CWindowMessage message;
    while (getMessage(message) > 0)
        dispatchMessage(message);
    killSystemTimer(watchdog);
}

// A root with a listener registry, the bridge "ui" under it, and probes made on demand. The shared
// object exists, so the trees stay writable as in the program.
class EventFixture : public objecttest::ObjectFixture {
protected:
    EventFixture() : ObjectFixture(ETree::withEventBridge) {}

    void SetUp() override
    {
        ensureEventCreators();
        CEventProbe::trace.clear();
        ObjectFixture::SetUp();
    }

    static CEventProbe* addProbe(CObject* parent, const char* name)
    {
        return static_cast<CEventProbe*>(add(parent, name, "test:event-probe"));
    }
};

} // namespace eventtest
