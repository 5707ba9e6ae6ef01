// The parameter link's round trips on the in-process pair, as the user interface makes them: a
// one-double "change-param" to the base and the "update-param" it sends back, fetched through
// pollBaseData and handed to the client's listener; and a "request-viz-data" with its "viz-data"
// reply read by the client's visualisation consumer. Beside each, writing and reading the same
// two messages alone (no connector, no base, no parameter). Then the C-heap bytes the program
// holds (the pools take their chunks from it) before and after a million change round trips.
#include "Audio/AudioCreatorTable.h"
#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CoreCreatorTable.h"
#include "Core/Streams/CMemoryReader.h"
#include "HeapUsage.h"
#include "MedianReporter.h"
#include "Other/ParamInterface/CParamInterfaceUni.h"
#include "Other/ParamInterface/CParamMessage.h"
#include "Other/ParamInterface/ParamLinkCreatorTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

using namespace qlx;

namespace {

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

// Counts the updates the client hands over.
struct CountingListener : CParamInterfaceParamListener {
    CErrorChain* updateParamInfo(CMemoryReader& message) override
    {
        bool hasInfo = false;
        return readMessageFlag(message, hasInfo);
    }
    void updateParam(const CAudioParamUpdate& update) override
    {
        ++updates;
        lastValue = update.elementCount > 0 ? update.values[0] : -1;
    }
    long long updates = 0;
    double lastValue = 0;
};

// Reads a "viz-data" body as the exchange does: the time, then groups until a count of 0.
CErrorChain* readVizBody(CMemoryReader& message, long long& groups)
{
    double time = 0;
    if (CErrorChain* error = message.read64(time))
        return error;
    for (;;) {
        std::uint32_t count = 0;
        if (CErrorChain* error = message.read32(count))
            return error;
        if (count == 0)
            return nullptr;
        CFlexString slotName;
        if (CErrorChain* error = message.readString(slotName))
            return error;
        for (std::uint32_t frame = 0; frame < count; ++frame) {
            CAudioVizData* record = nullptr;
            if (CErrorChain* error = CAudioVizData::createFromStream(message, &record))
                return error;
            delete record;
        }
        ++groups;
    }
}

struct CountingVizProcessor : CAudioInterfaceVizProcessor {
    void startViz() override {}
    void stopViz() override {}
    void clearClient() override {}
    CErrorChain* readVizData(CMemoryReader& message) override
    {
        ++replies;
        return readVizBody(message, groups);
    }
    CErrorChain* readExportSlotNames(CMemoryReader&) override { return nullptr; }
    long long replies = 0;
    long long groups = 0;
};

CObject* make(CObject* parent, const char* tag, const char* name, Attributes attributes)
{
    CObject* child = nullptr;
    CErrorChain* error = parent->addChild(child, tag, name, false);
    for (const auto& [attribute, value] : attributes)
        if (!error)
            error = child->setAttrText(attribute, value, false);
    if (!error)
        error = child->init();
    if (!error)
        error = child->postInit();
    if (!error)
        error = child->initChilds();
    if (error) {
        std::fprintf(stderr, "%s %s: %s\n", tag, name, takeErrorText(error).toUtf8().c_str());
        return nullptr;
    }
    child->markLoaded();
    return child;
}

// The program's link without its data sets: under "plugin" an environment, a collector holding
// one defined one-double parameter, the visualisation collector, the base connector and the audio
// base; under "ui" (the event bridge of this thread) the client connector and the audio client
// listening to the parameter.
struct LinkTree {
    LinkTree()
    {
        static const bool isRegistered = [] {
            CCreatorRegistry& registry = CCreatorRegistry::global();
            CObject::registerHandlers(registry.baseTable());
            for (const CCreatorEntry* table : {coreCreatorTable(), audioCreatorTable(), paramLinkCreatorTable()})
                discardError(registry.registerCreators(table));
            return true;
        }();
        (void)isRegistered;
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        CObject* audio = make(shared, "core:object", "audio", {});
        make(audio, "audio:cvt-real", "real", {{"decimals", "2"}});
        auto* gainDef = dynamic_cast<CAudioParamDef*>(
            make(audio, "audio:param", "gain",
                 {{"element-size", "1"}, {"converter", "audio.real"}, {"min-values", "0"}, {"max-values", "1"},
                  {"def-values", "0.5"}, {"is-single-group", "true"}, {"is-single-element", "true"}}));
        // The visualisation switch the collector reads, on as in the program.
        make(audio, "audio:param", "param-enable-viz",
             {{"element-size", "1"}, {"converter", "audio.real"}, {"min-values", "0"}, {"max-values", "1"},
              {"def-values", "1"}});
        root = new CObject;
        CObject::makeRoot(*root, new CListenerRegistry);
        CObject* plugin = make(root, "core:object", "plugin", {});
        make(plugin, "audio:audio-env", "env", {});
        auto* collector = dynamic_cast<CAudioParamCollector*>(
            make(plugin, "audio:param-collector", "param-collector", {{"env", "plugin.env"}}));
        gain = &collector->getParam("plugin.gain");
        gain->setDefinition(&gainDef->getInfo(), nullptr, {});
        make(plugin, "audio:viz-collector", "viz-collector",
             {{"env", "plugin.env"}, {"param-collector", "plugin.param-collector"}});
        make(plugin, "other:param-interface-base-connector-uni", "base-connector", {});
        make(plugin, "audio:interface-base", "interface-base",
             {{"base-connector", "plugin.base-connector"}, {"param-collector", "plugin.param-collector"},
              {"viz-collector", "plugin.viz-collector"}, {"undo-count-max", "100"}});
        CObject* ui = make(root, "ui:ui-event-bridge", "ui", {});
        make(ui, "other:param-interface-client-connector-uni", "interface-client-connector",
             {{"base-connector", "plugin.base-connector"}});
        client = dynamic_cast<CAudioInterfaceClient*>(
            make(ui, "audio:interface-client", "interface-client", {{"client-connector", "ui.interface-client-connector"}}));
        client->setVizProcessor(&vizProcessor);
        listenerId = client->listenParam("plugin.gain", listener);
        poll();
    }
    ~LinkTree()
    {
        client->setVizProcessor(nullptr);
        CObject::destroyObject(root);
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
        destroyVizSlotTable();
    }
    void poll() { discardError(client->getConnector()->pollBaseData()); }
    // One change of the parameter's one element, sent and answered.
    void changeRoundTrip(double value)
    {
        CAudioParamUpdate update;
        update.format = gain->getValues().getFormat();
        update.elementCount = 1;
        update.isReplacing = true;
        update.values = &value;
        client->changeParam(listenerId, update, -1);
        poll();
    }

    CObject* shared = nullptr;
    CObject* root = nullptr;
    CAudioParam* gain = nullptr;
    CAudioInterfaceClient* client = nullptr;
    CountingListener listener;
    CountingVizProcessor vizProcessor;
    std::int32_t listenerId = 0;
};

void BM_ChangeParamRoundTrip(benchmark::State& state)
{
    LinkTree tree;
    long long before = tree.listener.updates;
    double value = 0;
    for (auto _ : state) {
        value = value == 0.25 ? 0.75 : 0.25;
        tree.changeRoundTrip(value);
    }
    if (tree.listener.updates - before != (long long)state.iterations() || tree.listener.lastValue != value)
        state.SkipWithError("an update did not come back");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChangeParamRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Reads an update as the handlers do; false on a read error.
bool readUpdate(CMemoryReader& reader, CAudioParamUpdateBuffer& buffer, CAudioParamUpdate& update)
{
    return !discardError(CAudioParamUpdate::read(buffer, reader, update, nullptr));
}

// "change-param" and "update-param" of the same update, each written and read back: what the
// round trip cannot do without.
void BM_ChangeParamMessagesAlone(benchmark::State& state)
{
    LinkTree tree;
    const CAudioParamFormat format = tree.gain->getValues().getFormat();
    double value = 0;
    for (auto _ : state) {
        value = value == 0.25 ? 0.75 : 0.25;
        CAudioParamUpdate update;
        update.format = format;
        update.elementCount = 1;
        update.isReplacing = true;
        update.values = &value;
        CParamMessage change;
        {
            CParamMessageWriter writer("change-param");
            writer.writeInt(1);
            writer.writeInt(-1);
            writer.check(update.write(writer.getStream()));
            writer.take(change);
        }
        CMemoryReader changeReader(change);
        CFlexString eventName;
        std::int32_t listenerId = 0, undoId = 0;
        CAudioParamUpdateBuffer buffer;
        CAudioParamUpdate received;
        bool isRead = !discardError(changeReader.readString(eventName)) && !discardError(changeReader.read32(listenerId)) &&
                      !discardError(changeReader.read32(undoId)) && readUpdate(changeReader, buffer, received);
        CParamMessage reply;
        {
            CParamMessageWriter writer("update-param");
            writer.writeInt(listenerId);
            writer.check(received.write(writer.getStream()));
            writer.take(reply);
        }
        CMemoryReader replyReader(reply);
        CAudioParamUpdateBuffer replyBuffer;
        CAudioParamUpdate answered;
        isRead = isRead && !discardError(replyReader.readString(eventName)) &&
                 !discardError(replyReader.read32(listenerId)) && readUpdate(replyReader, replyBuffer, answered);
        if (!isRead || answered.values[0] != value)
            state.SkipWithError("the messages did not read back");
        benchmark::DoNotOptimize(answered.values[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChangeParamMessagesAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_VizDataRoundTrip(benchmark::State& state)
{
    LinkTree tree;
    const long long before = tree.vizProcessor.replies;
    for (auto _ : state) {
        tree.client->requestVizData(30);
        tree.poll();
    }
    if (tree.vizProcessor.replies - before != (long long)state.iterations())
        state.SkipWithError("a reply did not come back");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VizDataRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// "request-viz-data" and the "viz-data" reply of a collector with nothing to show (the time and a
// 0), each written and read back.
void BM_VizDataMessagesAlone(benchmark::State& state)
{
    long long groups = 0;
    for (auto _ : state) {
        CParamMessage request;
        {
            CParamMessageWriter writer("request-viz-data");
            writer.writeInt(0);
            writer.writeDouble(30);
            writer.take(request);
        }
        CMemoryReader requestReader(request);
        CFlexString eventName;
        std::int32_t clientId = 0;
        double rate = 0;
        bool isRead = !discardError(requestReader.readString(eventName)) &&
                      !discardError(requestReader.read32(clientId)) && !discardError(requestReader.read64(rate));
        CParamMessage reply;
        {
            CParamMessageWriter writer("viz-data");
            writer.writeDouble(0);
            writer.writeInt(0);
            writer.take(reply);
        }
        CMemoryReader replyReader(reply);
        isRead = isRead && !discardError(replyReader.readString(eventName)) && !discardError(readVizBody(replyReader, groups));
        if (!isRead || rate != 30)
            state.SkipWithError("the messages did not read back");
    }
    benchmark::DoNotOptimize(groups);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VizDataMessagesAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The C-heap bytes in use before and after a million change round trips (after a warm-up that
// sets up the pools' chunks): flat means the link keeps nothing per message.
void printMemoryOverAMillion()
{
    LinkTree tree;
    for (int round = 0; round < 10000; ++round)
        tree.changeRoundTrip(round % 2 ? 0.25 : 0.75);
    const std::size_t before = mallocBytesInUse();
    for (int round = 0; round < 1000000; ++round)
        tree.changeRoundTrip(round % 2 ? 0.25 : 0.75);
    const std::size_t after = mallocBytesInUse();
    std::printf("C heap in use around 1000000 change round trips: %zu bytes before, %zu after (%+lld)\n", before,
                after, (long long)after - (long long)before);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto median = [&](const char* name) {
        const auto found = reporter.medians.find(std::string(name) + "/");
        return found != reporter.medians.end() ? found->second : 0.0;
    };
    auto report = [&](const char* what, const char* roundTrip, const char* alone) {
        const double ours = median(roundTrip), peer = median(alone);
        if (ours > 0 && peer > 0)
            std::printf("%s: %.0f round trips/s (target >= 100000), %.1fx the messages alone (target <= 20x)\n", what,
                        1e6 / ours, ours / peer);
    };
    report("change-param/update-param", "BM_ChangeParamRoundTrip", "BM_ChangeParamMessagesAlone");
    report("request-viz-data/viz-data", "BM_VizDataRoundTrip", "BM_VizDataMessagesAlone");
    printMemoryOverAMillion();
    benchmark::Shutdown();
    return 0;
}
