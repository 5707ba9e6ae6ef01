// The file dialog tests' tree: a root with a listener registry and a bridge "ui", and a listener of
// the requester "ui.view"'s result event "on-result" that keeps every parameter map it receives.
// The test's thread plays the user-interface thread; the application-data stores point into a
// temporary folder.
#pragma once

#include "Core/App/CAppData.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Platform/MessageLoop.h"
#include "UI/Dialogs/CFileDialog.h"

#include "support/ErrorText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace dialogtest {

using namespace qlx;
using testsupport::takeFirstLine;
using testsupport::text;

using Parameters = std::map<std::string, std::string>;

// Builds the small object tree in which the dialog tests run and catches what a dialog sends.
// DialogFixture::SetUp registers the creators, starts the dialog service, and makes the shared
// object, the root with its registry, the bridge, the probe and the owner window, in that order. A
// request queued through the fixture goes out under the name the probe listens to, so once it is
// dispatched the result event reaches onResult, which appends its parameters to the static results
// list. TearDown takes the tree apart and checks that no request is still pending.
class CResultProbe : public CObject {
public:
    // Static because the probe is created by the registry from its tag and tests hold no pointer
    // to it; the list outlives each tree, so SetUp clears it.
    static inline std::vector<Parameters> results;

    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CResultProbe::onResult>("on-result");
    }

private:
    CErrorChain* onResult(CAttrMap& parameters)
    {
        Parameters kept;
        // The sender, event name and listener entries concern the delivery, not the dialog's
        // result; without them tests can compare whole maps.
        for (const auto& node : parameters)
            if (node.key != "sender" && node.key != "event-name" && !node.key.startsWith("listener"))
                kept[text(node.key)] = text(node.value.getText());
        results.push_back(kept);
        return nullptr;
    }
};

inline void ensureCreators()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    // The registry is global and this runs before each test, so both parts register only what is
    // missing; one known handler stands for the whole base set.
    if (!registry.baseTable().findEventHandler("release-child-bridged"))
        CObject::registerHandlers(registry.baseTable());
    const CCreatorEntry creators[] = {
        {"core:object", CObject::create, CObject::registerHandlers},
        {"ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers},
        {"test:dialog-result-probe", createObject<CResultProbe>, CResultProbe::registerHandlers},
    };
    for (const CCreatorEntry& creator : creators)
        if (!registry.find(creator.tag)) {
            EXPECT_EQ(takeFirstLine(registry.registerCreator(creator.tag, creator.create, creator.registerHandlers)), "");
        }
}

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCreators();
        ASSERT_EQ(takeFirstLine(CFileDialog::init("Quenlar zentrova app ")), "");
        CResultProbe::results.clear();
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        root = new CObject;
        CObject::makeRoot(*root, new CListenerRegistry);
        CObject* ui = nullptr;
        ASSERT_EQ(takeFirstLine(root->addChild(ui, "ui:ui-event-bridge", "ui", false)), "");
        CObject* probe = nullptr;
        ASSERT_EQ(takeFirstLine(ui->addChild(probe, "test:dialog-result-probe", "probe", false)), "");
        // No object called ui.view is made in this tree: the name only has to equal the requester
        // given in queue.
        probe->listenObject("ui.view", "on-result", "on-result");
        for (CAppData* store : {static_cast<CAppData*>(&CAppDataLocal::instance()),
                                static_cast<CAppData*>(&CAppDataGlobal::instance())})
            store->setBaseFolders((settings / "program/").c_str(), (settings / "user/").c_str());
        ASSERT_EQ(createMessageWindow(defaultWindowProc, owner), 0);
    }
    void TearDown() override
    {
        destroyWindow(owner);
        CObject::destroyObject(root);
        // Whatever is still queued is dispatched here, before the shared object goes.
        pump();
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
        EXPECT_EQ(CFileDialog::getPendingCount(), 0) << "every request is closed";
    }

    // Queues the request as the view "ui.view" of the owner window.
    CErrorChain* queue(const CFileDialogRequest& request)
    {
        return CFileDialog::queueRequest(owner, "ui.view", root->getRegistryId(), request);
    }
    // Dispatches what the queue holds; the dialogs run inside.
    static void pump()
    {
        CWindowMessage message;
        while (peekMessage(message))
            dispatchMessage(message);
    }

    // A member, so the folder exists before SetUp points the stores at it, and a fresh one per
    // test keeps remembered folders from passing to the next.
    testsupport::TempFolder settings{"dialog-settings"};
    CObject* shared = nullptr;
    CObject* root = nullptr;
    WindowHandle owner = WindowHandle::none;
};

} // namespace dialogtest
