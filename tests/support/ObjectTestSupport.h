// Shared pieces of the object-model tests: test tags in the process-wide creator registry, a fixture
// with a shared object and a root, tree building by name and a recorder of debug-log lines.
#pragma once

#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Platform/MessageLoop.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace objecttest {

using namespace qlx;

// Registers a test tag once per process (the registry refuses a second registration).
inline void ensureCreator(const char* tag, CCreateFunction create, CRegisterHandlersFunction registerHandlers)
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    if (!registry.find(tag)) {
        EXPECT_EQ(takeErrorText(registry.registerCreator(tag, create, registerHandlers)).toUtf8(), "");
    }
}

// The base class table as the application fills it.
inline void ensureBaseTable()
{
    CClassEventTable& table = CCreatorRegistry::global().baseTable();
    if (!table.findEventHandler("release-child-bridged"))
        CObject::registerHandlers(table);
}

using testsupport::takeFirstLine;
using testsupport::text;

// The error's lines, one string each; the chain is deleted. Null gives no lines.
inline std::vector<std::string> takeLines(CErrorChain* error)
{
    std::vector<std::string> lines;
    if (error)
        for (const CFlexString* line : error->lines())
            lines.push_back(line->toUtf8());
    discardError(error);
    return lines;
}

// Records debug-log lines while it lives.
class LogRecorder : public CDebugLogSink {
public:
    LogRecorder() { setDebugLogSink(this); }
    ~LogRecorder() { setDebugLogSink(nullptr); }
    void writeLine(const char* line) override { lines.emplace_back(line); }

    std::vector<std::string> lines;
};

// A shared object and a root that are destroyed after each test. Trees completed while a shared
// object exists stay writable, as in the program. With the event bridge the root has a listener
// registry and the bridge "ui" under it, which serves the objects made below it as in the program.
class ObjectFixture : public ::testing::Test {
protected:
    enum class ETree { plain, withEventBridge };
    explicit ObjectFixture(ETree tree = ETree::plain) : mTree(tree) {}

    void SetUp() override
    {
        ensureBaseTable();
        ensureCreator("core:object", CObject::create, CObject::registerHandlers);
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        root = new CObject;
        if (mTree == ETree::plain) {
            CObject::makeRoot(*root);
            return;
        }
        ensureCreator("ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers);
        CObject::makeRoot(*root, new CListenerRegistry);
        ui = add(root, "ui", "ui:ui-event-bridge");
    }
    void TearDown() override
    {
        CObject::destroyObject(root);
        // What the bridge left in the queue finds nothing.
        CWindowMessage message;
        while (peekMessage(message))
            dispatchMessage(message);
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
    }

    // A plain child ("core:object" or an unknown tag), not initialised; fails the test on error.
    static CObject* add(CObject* parent, const char* name, const char* tag = "core:object")
    {
        CObject* child = nullptr;
        EXPECT_EQ(takeFirstLine(parent->addChild(child, tag, name, false)), "");
        return child;
    }
    static std::string shortName(const CObject* object)
    {
        CFlexString name;
        object->getShortName(name);
        return text(name);
    }

    CObject* shared = nullptr;
    CObject* root = nullptr;
    CObject* ui = nullptr; // with the event bridge

private:
    ETree mTree;
};

} // namespace objecttest
