// Arbitrary bytes as messages of the parameter link, run in order on an audio interface base and
// client joined by the in-process connectors (replies drained after each message), or as
// visualisation records. Nothing may crash, read outside the message or reserve memory a count
// alone asks for.
//
// Input: up to 32 messages, separated by "\xffMSG" (an input without it is one message), on one
// tree made for the input. In each, byte 0 picks the event (the base's events, then the client's,
// then the records); the rest are the message's fields.
#include "FuzzTree.h"

#include "Audio/AudioCreatorTable.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioVizData.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CoreCreatorTable.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Other/ParamInterface/CParamInterfaceBase.h"
#include "Other/ParamInterface/CParamInterfaceUni.h"
#include "Other/ParamInterface/CParamMessage.h"
#include "Other/ParamInterface/ParamLinkCreatorTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace qlx;
using fuzztree::makeObject;

namespace {

const char* const kBaseEvents[] = {
    "create-undo-data", "remove-undo-data", "submit-undo-data", "request-undo-history", "set-undo-history-pos",
    "listen-param", "unlisten-param", "change-param", "reset-param", "listen-registry", "unlisten-registry",
    "set-current-program", "rename-preset", "activate-factory-preset", "activate-preset", "request-preset",
    "request-bank", "set-default-preset", "activate-default-preset", "exchange-shadow-preset",
    "update-shadow-preset", "listen-viz", "unlisten-viz", "request-viz-data", "request-export-slot-names",
    "request-internal-channel-count", "request-group-count", "request-io-channel-counts", "request-sample-rate",
    "import-channel-labels"};
const char* const kClientEvents[] = {
    "update-undo-history", "update-param-info", "update-param", "update-registry", "registry-data",
    "clear-client", "start-viz", "stop-viz", "update-internal-channel-count", "update-group-count",
    "update-io-channel-counts", "update-sample-rate", "viz-data", "export-slot-names", "import-channel-labels"};
constexpr int kBaseCount = int(std::size(kBaseEvents));
constexpr int kEventCount = kBaseCount + int(std::size(kClientEvents));
constexpr char kSeparator[] = "\xffMSG";
constexpr std::size_t kSeparatorSize = sizeof(kSeparator) - 1;
constexpr int kMessagesMax = 32;

// The definitions the parameters take, made once under the shared object: they hold no state an
// input could change.
struct Definitions {
    const CAudioParamInfo* pair = nullptr;
    const CAudioParamInfo* slot = nullptr;
};

Definitions makeDefinitions()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    for (const CCreatorEntry* table : {coreCreatorTable(), audioCreatorTable(), paramLinkCreatorTable()})
        discardError(registry.registerCreators(table));
    auto* shared = new CObject;
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
    CObject* audio = makeObject<CObject>(shared, "core:object", "audio", {});
    makeObject<CObject>(audio, "audio:cvt-real", "real0", {});
    makeObject<CObject>(audio, "audio:param", "param-enable-viz",
                  {{"element-size", "1"}, {"converter", "audio.real0"}, {"min-values", "0"}, {"max-values", "1"},
                   {"def-values", "1"}});
    Definitions definitions;
    definitions.pair = &makeObject<CAudioParamDef>(audio, "audio:param", "pair",
                                             {{"element-size", "2"}, {"converter", "audio.real0"},
                                              {"converter2", "audio.real0"}, {"min-values", "0 0"},
                                              {"max-values", "100 100"}, {"def-values", "1 2;3 4"},
                                              {"is-storable", "true"}})->getInfo();
    definitions.slot = &makeObject<CAudioParamDef>(audio, "audio:param", "slot",
                                             {{"element-size", "1"}, {"converter", "audio.real0"},
                                              {"min-values", "0"}, {"max-values", "100"}, {"def-values", "3"}})->getInfo();
    return definitions;
}

// The tree of the parameter link tests, made anew for every input: a two-element number parameter
// and a colour registry whose undo is the base, the visualisation collector with an export slot,
// one client below an event bridge. A tree kept from input to input would keep every listener an
// input adds, so that each later preset exchange costs one update per listener ever added. The
// process-wide export slots go with the tree, as at the program's shut-down: they keep the claims
// of every collector ever made.
class Link {
public:
    explicit Link(const Definitions& definitions)
    {
        CObject::makeRoot(*mRoot, new CListenerRegistry);
        CObject* plugin = makeObject<CObject>(mRoot, "core:object", "plugin", {});
        makeObject<CObject>(plugin, "audio:audio-env", "env", {});
        auto* collector =
            makeObject<CAudioParamCollector>(plugin, "audio:param-collector", "param-collector", {{"env", "plugin.env"}});
        collector->getParam("plugin.c.pair").setDefinition(definitions.pair, nullptr, {});
        collector->getParam("plugin.x.slot").setDefinition(definitions.slot, nullptr, {});
        makeObject<CObject>(plugin, "audio:viz-collector", "viz-collector",
                      {{"env", "plugin.env"}, {"param-collector", "plugin.param-collector"},
                       {"export-slot-param", "plugin.x.slot"}});
        makeObject<CObject>(plugin, "other:param-interface-base-connector-uni", "base-connector", {});
        base = makeObject<CParamInterfaceBase>(plugin, "audio:interface-base", "interface-base",
                                               {{"base-connector", "plugin.base-connector"},
                                                {"param-collector", "plugin.param-collector"},
                                                {"viz-collector", "plugin.viz-collector"}, {"undo-count-max", "8"}});
        makeObject<CObject>(plugin, "audio:param-registry", "c-reg",
                      {{"param-collector", "plugin.param-collector"}, {"hierarchy", "plugin.c"}, {"id", "uicolor"},
                       {"param-undo", "plugin.interface-base"}});
        collector->linkParams();
        // As in the program, the user-interface end lies below the thread's event bridge, through which
        // the client connector runs what it fetched.
        CObject* ui = makeObject<CObject>(mRoot, "ui:ui-event-bridge", "ui", {});
        makeObject<CObject>(ui, "other:param-interface-client-connector-uni", "client-connector",
                      {{"base-connector", "plugin.base-connector"}});
        client = makeObject<CAudioInterfaceClient>(ui, "audio:interface-client", "client",
                                                   {{"client-connector", "ui.client-connector"}});
        // The client listens to the parameter and the registry, so that their replies have listeners.
        discardError(client->getConnector()->pollBaseData());
    }
    ~Link()
    {
        CObject::destroyObject(mRoot);
        destroyVizSlotTable();
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

private:
    CObject* mRoot = new CObject;

public:
    CParamInterfaceBase* base = nullptr;
    CAudioInterfaceClient* client = nullptr;
};

void readRecords(CMemoryReader& reader)
{
    for (int record = 0; record < 16; ++record) {
        CAudioVizData* holder = nullptr;
        const bool failed = discardError(CAudioVizData::createFromStream(reader, &holder));
        if (holder) {
            CWriteSeqBuffer out(2048);
            discardError(holder->write(out));
        }
        delete holder;
        if (failed)
            break;
    }
}

// One message (or a run of records) on the tree.
void runMessage(Link& link, const std::uint8_t* data, std::size_t size)
{
    const int pick = data[0] % (kEventCount + 1);
    if (pick == kEventCount) {
        CMemoryReader reader(data + 1, std::int32_t(size - 1));
        readRecords(reader);
        return;
    }
    CParamMessageWriter writer(pick < kBaseCount ? kBaseEvents[pick] : kClientEvents[pick - kBaseCount]);
    discardError(writer.getStream().write(data + 1, std::int32_t(size - 1)));
    CParamMessage message;
    writer.take(message);
    CMemoryReader reader(message);
    CParamMessageReceiver* receiver = pick < kBaseCount ? static_cast<CParamMessageReceiver*>(link.base) : link.client;
    discardError(receiver->runMessage(reader));
    discardError(link.client->getConnector()->pollBaseData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Definitions definitions = makeDefinitions();
    if (size < 1 || size > 0x100000)
        return 0;
    Link link(definitions);
    const std::uint8_t* const end = data + size;
    for (int count = 0; count < kMessagesMax && data < end; ++count) {
        const void* found = memmem(data, std::size_t(end - data), kSeparator, kSeparatorSize);
        const std::uint8_t* const messageEnd = found ? static_cast<const std::uint8_t*>(found) : end;
        if (messageEnd > data)
            runMessage(link, data, std::size_t(messageEnd - data));
        data = found ? messageEnd + kSeparatorSize : end;
    }
    return 0;
}
