// Shared pieces of the timer, reference, notification and shared-attribute tests: a probe class
// that counts the events reaching it, a tree with a listener registry and the bridge "ui" under
// its root (the test's thread plays the user-interface thread), a loop helper and a recorder of
// debug-log lines.
#pragma once

#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Errors/DebugLog.h"
#include "Platform/MessageLoop.h"

#include "support/DebugLogRecorder.h"
#include "support/ErrorText.h"
#include "support/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace notifytest {

using namespace qlx;

using testsupport::takeFirstLine;
using testsupport::text;

// Counts the events its handlers receive, by handler name; "tick" may run an action.
class CProbe : public CObject {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CProbe::onTick>("tick");
        table.addEvent<&CProbe::onTargetChanged>("target-changed");
        table.addEvent<&CProbe::onPing>("ping");
        table.addEvent<&CProbe::onPong>("pong");
        table.addEvent<&CProbe::onRequestViewAreaUpdates>("request-view-area-updates");
    }

    int count(const std::string& handler) const
    {
        const auto found = counts.find(handler);
        return found == counts.end() ? 0 : found->second;
    }

    std::map<std::string, int> counts;
    std::vector<std::string> pingSenders; // "sender" of each "ping"
    std::function<void()> onTickAction;

private:
    CErrorChain* onTick()
    {
        ++counts["tick"];
        if (onTickAction)
            onTickAction();
        return nullptr;
    }
    CErrorChain* onTargetChanged()
    {
        ++counts["target-changed"];
        return nullptr;
    }
    CErrorChain* onPing(CAttrMap& parameters)
    {
        ++counts["ping"];
        pingSenders.push_back(text(parameters.valueFor("sender").getText()));
        return nullptr;
    }
    CErrorChain* onPong()
    {
        ++counts["pong"];
        return nullptr;
    }
    CErrorChain* onRequestViewAreaUpdates()
    {
        ++counts["request-view-area-updates"];
        return nullptr;
    }
};

// A probe of another class, for the class checks.
class COtherProbe : public CProbe {};

// Registers a tag once per process (the registry refuses a second registration).
inline void ensureCreator(const char* tag, CCreateFunction create, CRegisterHandlersFunction registerHandlers)
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    if (!registry.find(tag)) {
        EXPECT_EQ(takeFirstLine(registry.registerCreator(tag, create, registerHandlers)), "");
    }
}

inline void ensureBaseCreators()
{
    CClassEventTable& base = CCreatorRegistry::global().baseTable();
    if (!base.findEventHandler("release-child-bridged"))
        CObject::registerHandlers(base);
    ensureCreator("core:object", CObject::create, CObject::registerHandlers);
    ensureCreator("ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers);
    ensureCreator("test:notify-probe", createObject<CProbe>, CProbe::registerHandlers);
    ensureCreator("test:notify-other-probe", createObject<COtherProbe>, CProbe::registerHandlers);
}

using LogRecorder = testsupport::DebugLogRecorder;

// Dispatches what the test thread's queue holds, without waiting.
inline void pumpMessages()
{
    CWindowMessage message;
    while (peekMessage(message))
        dispatchMessage(message);
}

// Runs the test thread's loop until done() holds or the time is up; true when it held.
inline bool pumpUntil(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        pumpMessages();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the loop for the given time whatever happens.
inline void pumpFor(double seconds)
{
    pumpUntil([] { return false; }, seconds);
}

// A shared object, a root with a listener registry and the bridge "ui" under it. Objects made
// below "ui" are served by the bridge, as in the program.
class TreeFixture : public objecttest::ObjectFixture {
protected:
    TreeFixture() : ObjectFixture(ETree::withEventBridge) {}

    void SetUp() override
    {
        ensureBaseCreators();
        ObjectFixture::SetUp();
    }

    static CProbe* addProbe(CObject* parent, const char* name, const char* tag = "test:notify-probe")
    {
        return static_cast<CProbe*>(add(parent, name, tag));
    }
    // init, postInit and initChilds; the first error's first line, or "".
    static std::string initialise(CObject* object)
    {
        if (CErrorChain* error = object->init())
            return takeFirstLine(error);
        if (CErrorChain* error = object->postInit())
            return takeFirstLine(error);
        return takeFirstLine(object->initChilds());
    }
    static void setText(CObject* object, const char* name, const char* value)
    {
        EXPECT_EQ(takeFirstLine(object->setAttrText(name, value, true)), "");
    }
};

} // namespace notifytest
