// One tree without a display for the parameter link: under "plugin" an environment, a collector
// with two defined parameters (a two-element number "plugin.c.pair", a string "plugin.c.name"), a
// plain registry "plugin.c-reg" (id "uicolor") and a master "plugin.m-reg" (id "cz"), the in-process
// base connector and the base; under "ui" client connectors and clients made on demand.
#pragma once

#include "Audio/ParamTestSupport.h"
#include "support/EventTestSupport.h"

#include "Audio/CAudioParamRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Other/ParamInterface/CParamInterfaceBase.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "Other/ParamInterface/CParamInterfaceUni.h"
#include "Other/ParamInterface/CParamMessage.h"
#include "Other/ParamInterface/ParamLinkCreatorTable.h"

#include <string>
#include <vector>

namespace linktest {

using namespace paramtest;

// Records every call of both listener kinds.
struct RecordingListener : CParamInterfaceParamListener, CParamInterfaceRegistryListener {
    // A flag leads the message and tells whether an info follows, so it has to be read before
    // info.load. Without one the log gets "info none". A read error goes back to the caller and
    // leaves no entry in calls.
    CErrorChain* updateParamInfo(CMemoryReader& message) override
    {
        bool hasInfo = false;
        if (CErrorChain* error = readMessageFlag(message, hasInfo))
            return error;
        CAudioParamInfo info;
        if (hasInfo)
            if (CErrorChain* error = info.load(message))
                return error;
        calls.push_back(hasInfo ? "info " + text(info.name) : "info none");
        return nullptr;
    }
    void updateParam(const CAudioParamUpdate& update) override
    {
        // Gives a line such as "param g0 n1 3 4": group 0, one element, and then elementCount
        // times elementSize numbers, here 1 x 2. An update without values ends after the count.
        // The cast to int drops any fraction, so tests should send whole numbers.
        std::string line = "param g" + std::to_string(update.group) + " n" + std::to_string(update.elementCount);
        for (int index = 0; update.values && index < update.elementCount * update.format.elementSize; ++index)
            line += " " + std::to_string(int(update.values[index]));
        calls.push_back(line);
    }
    void onRegistryListen() override { calls.push_back("listen"); }
    void updateRegistry(bool factory, const CFlexString& registryId, const COwnedArray<CFlexString>& names,
                        std::int32_t current) override
    {
        // The line holds the kind, the id, the current index and then the names, for instance
        // "registry programs uicolor 0 Gray".
        std::string line = std::string("registry ") + (factory ? "factory " : "programs ") + text(registryId) + " " +
                           std::to_string(current);
        for (const CFlexString* name : names)
            line += " " + text(*name);
        calls.push_back(line);
    }
    CErrorChain* receivePreset(std::int32_t requestId, CAudioPreset& preset) override
    {
        calls.push_back("preset " + std::to_string(requestId) + " " + text(preset.getName()));
        // The log line carries just the request number and the name, so the preset itself is kept
        // here for tests that compare its content. The next preset received replaces it.
        received.assign(preset);
        return nullptr;
    }
    CErrorChain* receiveBank(std::int32_t requestId, CAudioPresetBank& bank) override
    {
        // A bank leaves its preset count in the log and nothing of its content.
        calls.push_back("bank " + std::to_string(requestId) + " " + std::to_string(bank.getPresetCount()));
        return nullptr;
    }
    std::vector<std::string> calls;
    CAudioPreset received;
};

// Counts the base's edit-gesture hooks.
class CountingBase : public CParamInterfaceBase {
public:
    void onParamEditStart(CAudioParam&, std::int32_t group, std::int32_t element) override
    {
        // Entries read "start 0:1" for group 0, element 1. The parameter is not part of the text,
        // so edits of two parameters at the same indices look alike.
        edits.push_back("start " + std::to_string(group) + ":" + std::to_string(element));
    }
    void onParamEditEnd(CAudioParam&, std::int32_t group, std::int32_t element) override
    {
        edits.push_back("end " + std::to_string(group) + ":" + std::to_string(element));
    }
    std::vector<std::string> edits;
};

// An error from addChild is recorded as a test failure but does not stop the caller, which then
// goes on with whatever pointer addChild left.
inline CObject* addPlain(CObject* parent, const char* childName)
{
    CObject* child = nullptr;
    EXPECT_EQ(takeFirstLine(parent->addChild(child, "core:object", childName, false)), "");
    return child;
}

// Everything the debug log received, as one text.
inline std::string logText(const LogRecorder& log)
{
    std::string all;
    for (const std::string& line : log.lines)
        all += line + "\n";
    return all;
}

// SetUp builds two separate trees: shared, which holds the converters and parameter definitions
// under "audio", and root, which holds "plugin" and "ui". Objects are built in the order of their
// references, so that a path in an attribute names something that already exists. Tests then call
// addClient as often as they need, and either poll a client or look at its queue with queuedNames.
class ParamLinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The creators come before any object, because build and addChild are given class tags
        // that have to be registered by then.
        eventtest::ensureEventCreators();
        ensureAudioCreators();
        // The table ends at the row whose create pointer is null.
        for (const CCreatorEntry* row = paramLinkCreatorTable(); row->create; ++row)
            objecttest::ensureCreator(row->tag, row->create, row->registerHandlers);
        // A tag of its own puts CountingBase into the tree, while the handlers are those of
        // CParamInterfaceBase, so it takes the same attributes as that class.
        objecttest::ensureCreator("test:interface-base", createObject<CountingBase>, CParamInterfaceBase::registerHandlers);
        objecttest::ensureCreator("test:interface-client", createObject<CParamInterfaceClient>,
                                  CParamInterfaceClient::registerHandlers);
        // The shared tree is installed first: the definitions below name their converters as
        // "audio.text" and "audio.real0", which are children of its "audio" object.
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        root = new CObject;
        // Unlike the shared tree, this root is given a listener registry.
        CObject::makeRoot(*root, new CListenerRegistry);
        CObject* audio = addPlain(shared, "audio");
        build<CObject>(audio, "audio:cvt-text", "text", {});
        build<CObject>(audio, "audio:cvt-real", "real0", {});
        CObject* defs = addPlain(audio, "defs");
        plugin = addPlain(root, "plugin");
        // The collector's "env" attribute names this object, so it is built first.
        build<CObject>(plugin, "audio:audio-env", "env", {});
        collector = build<CAudioParamCollector>(plugin, "audio:param-collector", "param-collector", {{"env", "plugin.env"}});
        // Both numbers run from 0 to 100 and have a converter entry of their own. The semicolon
        // splits the defaults into two pairs, 1 2 and 3 4.
        const Attributes pairDef = {{"element-size", "2"}, {"converter", "audio.real0"}, {"converter2", "audio.real0"},
                                    {"min-values", "0 0"}, {"max-values", "100 100"}, {"def-values", "1 2;3 4"},
                                    {"is-storable", "true"}, {"visual-name", "Gain"}};
        // No range is given for the string, and it is global but, unlike the pair, not marked
        // storable.
        const Attributes nameDef = {{"element-size", "1"}, {"data-type", "string"}, {"converter", "audio.text"},
                                    {"def-values", "Gray"}, {"is-global", "true"}};
        // Each parameter is fetched by its full path and then handed the address of the info
        // inside its definition object. Those objects belong to the shared tree, which therefore
        // has to outlive the collector; TearDown keeps to that order.
        pair = &collector->getParam("plugin.c.pair");
        pair->setDefinition(&build<CAudioParamDef>(defs, "audio:param", "pair", pairDef)->getInfo(), nullptr, {});
        name = &collector->getParam("plugin.c.name");
        name->setDefinition(&build<CAudioParamDef>(defs, "audio:param", "name", nameDef)->getInfo(), nullptr, {});
        // Both the base below and the client connectors of addClient refer to this one object by
        // its path.
        baseConnector = build<CParamInterfaceBaseConnectorUni>(plugin, "other:param-interface-base-connector-uni",
                                                              "base-connector", {});
        base = build<CountingBase>(plugin, "test:interface-base", "interface-base",
                                   {{"base-connector", "plugin.base-connector"},
                                    {"param-collector", "plugin.param-collector"},
                                    {"undo-count-max", "20"}});
        // Built after the base, since "param-undo" names it. The parameter that supplies the
        // preset name lies inside the registry's own hierarchy, "plugin.c".
        build<CAudioParamRegistry>(plugin, "audio:param-registry", "c-reg",
                                   {{"param-collector", "plugin.param-collector"}, {"hierarchy", "plugin.c"},
                                    {"id", "uicolor"}, {"preset-name-param", "plugin.c.name"},
                                    {"param-undo", "plugin.interface-base"}, {"preset-naming", "Colour"}});
        // No parameter is made under "plugin.m" here; the master differs from the other registry
        // in its id, its hierarchy and the "is-master" flag.
        build<CAudioParamRegistry>(plugin, "audio:param-registry", "m-reg",
                                   {{"param-collector", "plugin.param-collector"}, {"hierarchy", "plugin.m"},
                                    {"id", "cz"}, {"is-master", "true"}});
        // Linking waits until the parameters have their definitions and both registries stand.
        collector->linkParams();
        // The "ui" node is an event bridge and not a plain object, so addPlain does not fit. It
        // comes last, when the plugin side is complete.
        CObject* bridge = nullptr;
        EXPECT_EQ(takeFirstLine(root->addChild(bridge, "ui:ui-event-bridge", "ui", false)), "");
        ui = bridge;
    }
    void TearDown() override
    {
        // The order matters: root goes first, while the definitions its parameters were given
        // still exist. Messages pending after that are pumped with the shared object still
        // installed, and the global pointer is cleared before the object behind it is destroyed.
        CObject::destroyObject(root);
        eventtest::pumpMessages();
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
    }

    // A client connector and its client (the connector first: the client copies its id).
    CParamInterfaceClient* addClient(const std::string& suffix)
    {
        // The suffix becomes part of both names, so addClient("2") makes "ui.connector2" and
        // "ui.client2". Use a different suffix for each client of a test.
        build<CParamInterfaceClientConnectorUni>(ui, "other:param-interface-client-connector-uni",
                                                 ("connector" + suffix).c_str(), {{"base-connector", "plugin.base-connector"}});
        const std::string connectorPath = "ui.connector" + suffix;
        return build<CParamInterfaceClient>(ui, "test:interface-client", ("client" + suffix).c_str(),
                                            {{"client-connector", connectorPath.c_str()}});
    }
    // Goes through the client's own connector; an error is reported as a failure without ending
    // the test.
    static void poll(CParamInterfaceClient* client) { EXPECT_EQ(takeFirstLine(client->getConnector()->pollBaseData()), ""); }
    // The messages queued for a client, as event names, taken out of the queue.
    std::vector<std::string> queuedNames(std::int32_t clientId)
    {
        // The queue is emptied by this, so messages listed here are no longer there for a later
        // poll. The first string of each message is taken as its event name and the rest is left
        // unread.
        std::vector<std::string> names;
        CParamMessage message;
        while (baseConnector->takeQueued(clientId, message)) {
            CMemoryReader reader(message);
            CFlexString eventName;
            EXPECT_EQ(takeFirstLine(reader.readString(eventName)), "");
            names.push_back(text(eventName));
        }
        return names;
    }

    // Constructed before SetUp runs and destroyed after TearDown, so it spans the life of both
    // trees.
    TempAppData appData;
    // None of these pointers owns its object in the C++ sense: TearDown destroys the two roots,
    // and the others point into those trees and dangle from then on.
    CObject* shared = nullptr;
    CObject* root = nullptr;
    CObject* plugin = nullptr;
    CObject* ui = nullptr;
    CAudioParamCollector* collector = nullptr;
    CAudioParam* pair = nullptr;
    CAudioParam* name = nullptr;
    CParamInterfaceBaseConnectorUni* baseConnector = nullptr;
    CountingBase* base = nullptr;
};

} // namespace linktest
