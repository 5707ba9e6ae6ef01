// A change from the user interface to the parameter owner and back: setValueText on the UI
// parameter of an alternative read-out bound to a string parameter (as the colour scheme's name
// is defined), then the client's queue polled once, which delivers the owner's echo to the
// read-out. On the in-process link the owner runs on the sending thread and queues its echo until
// the client polls, as its timer does; the read-out shows the value it sent at once. Every round
// trip is timed alone; median, p99 and changes per second are printed. Beside it, an eventfd
// ping-pong between this thread and a second one, the cheapest wake-up of another thread.
#include "Apps/zentrova/AppCreatorTable.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Core/App/CAppData.h"
#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/ResourceMap.h"
#include "Other/ParamInterface/CParamInterfaceBase.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CReadOutAlt.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace qlx;
using Clock = std::chrono::steady_clock;
using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

constexpr const char* kNameParam = "plugin.bench.name";

CObject* add(CObject* parent, const char* tag, const char* name, Attributes attributes, std::string& failure)
{
    CObject* child = nullptr;
    CErrorChain* error = parent->addChild(child, tag, name, false);
    for (const auto& [attribute, value] : attributes)
        if (!error)
            error = child->setAttrText(attribute, value, false);
    (error = error ? error : child->init()) || (error = child->postInit()) || (error = child->initChilds());
    if (error && failure.empty())
        failure = std::string(tag) + " " + name + ": " + takeErrorText(error).toUtf8();
    discardError(error);
    if (child)
        child->markLoaded();
    return child;
}

// The embedded shared data set (fonts), the owner's end with one string parameter, the link and,
// under "ui", the parameter's bridge and a read-out.
struct RoundTripTree {
    RoundTripTree()
    {
        CCreatorRegistry& registry = CCreatorRegistry::global();
        if (!registry.find("ui:readout-alt")) {
            CObject::registerHandlers(registry.baseTable());
            for (const CCreatorEntry* table : programCreatorTables())
                for (const CCreatorEntry* row = table; row->create; ++row)
                    discardError(registry.registerCreator(row->tag, row->create, row->registerHandlers));
            registerResources();
        }
        // The link's plain ends, as its tests use them.
        if (!registry.find("bench:interface-base")) {
            discardError(registry.registerCreator("bench:interface-base", createObject<CParamInterfaceBase>,
                                                  CParamInterfaceBase::registerHandlers));
            discardError(registry.registerCreator("bench:interface-client", createObject<CParamInterfaceClient>,
                                                  CParamInterfaceClient::registerHandlers));
        }
        // No folders: the name's shared storage writes no settings of the machine's user.
        for (CAppData* store : {static_cast<CAppData*>(&CAppDataLocal::instance()),
                                static_cast<CAppData*>(&CAppDataGlobal::instance()),
                                static_cast<CAppData*>(&CAppDataGroup::instance())})
            store->setBaseFolders("", "");
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        if (CErrorChain* error = loadXMLData(*shared, "SharedData.xml", true))
            failure = "SharedData.xml: " + takeErrorText(error).toUtf8();
        root = new CObject;
        CObject::makeRoot(*root, new CListenerRegistry);
        CObject* plugin = add(root, "core:object", "plugin", {}, failure);
        add(plugin, "audio:audio-env", "env", {}, failure);
        add(plugin, "audio:param-collector", "param-collector", {{"env", "plugin.env"}}, failure);
        add(plugin, "other:param-interface-base-connector-uni", "base-connector", {}, failure);
        add(plugin, "bench:interface-base", "interface-base",
            {{"base-connector", "plugin.base-connector"}, {"param-collector", "plugin.param-collector"}}, failure);
        // The scheme's name as the data sets define it: one string element, "Gray" by default.
        CObject* defs = add(shared, "core:object", "bench-defs", {}, failure);
        add(defs, "audio:cvt-text", "text", {}, failure);
        auto* nameDef = dynamic_cast<CAudioParamDef*>(
            add(defs, "audio:param", "name",
                {{"element-size", "1"}, {"data-type", "string"}, {"converter", "shared::bench-defs.text"},
                 {"def-values", "Gray"}, {"visual-name", "Colour scheme"}},
                failure));
        if (auto* collector = dynamic_cast<CAudioParamCollector*>(root->findObject("plugin.param-collector")); collector && nameDef) {
            collector->getParam(kNameParam).setDefinition(&nameDef->getInfo(), nullptr, {});
            collector->linkParams();
        }
        CObject* ui = add(root, "ui:ui-event-bridge", "ui", {}, failure);
        add(ui, "other:param-interface-client-connector-uni", "interface-client-connector",
            {{"base-connector", "plugin.base-connector"}}, failure);
        client = dynamic_cast<CParamInterfaceClient*>(add(
            ui, "bench:interface-client", "interface-client", {{"client-connector", "ui.interface-client-connector"}}, failure));
        add(ui, "ui:window-shared-data", "window-shared-data", {}, failure);
        add(ui, "ui:value-list-manual", "colors", {}, failure);
        add(ui, "ui:dynamic-palette", "palette", {{"color-list", "ui.colors"}}, failure);
        add(ui, "ui:param-bridge", "name",
            {{"interface-client", "ui.interface-client"}, {"param", kNameParam}}, failure);
        add(ui, "core:object", "win", {}, failure);
        CObject* main = add(ui, "ui:view", "main", {{"is-root-view", "true"}, {"window", "ui.win"}}, failure);
        readOut = dynamic_cast<CReadOutAlt*>(add(main, "ui:readout-alt", "name",
                                                 {{"font-name", "shared::font.base"}, {"ui-param-tag", "ui:ui-param"},
                                                  {"bridge", "ui.name"}, {"width", "200"}, {"height", "20"}},
                                                 failure));
        if (!failure.empty())
            return;
        poll();
        param = readOut ? dynamic_cast<CUIParam*>(readOut->findChild("ui-param")) : nullptr;
        if (failure.empty() && (!client || !param))
            failure = "no client or no UI parameter";
    }
    ~RoundTripTree()
    {
        CObject::destroyObject(root);
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
    }
    void poll() const
    {
        if (client && client->getConnector())
            discardError(client->getConnector()->pollBaseData());
    }

    CObject* shared = nullptr;
    CObject* root = nullptr;
    CParamInterfaceClient* client = nullptr;
    CReadOutAlt* readOut = nullptr;
    CUIParam* param = nullptr;
    std::string failure;
};

void reportSamples(benchmark::State& state, std::vector<double>& microseconds)
{
    if (microseconds.empty())
        return;
    std::sort(microseconds.begin(), microseconds.end());
    const double median = microseconds[microseconds.size() / 2];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = microseconds[std::min(microseconds.size() - 1, microseconds.size() * 99 / 100)];
    state.counters["changes_per_s"] = 1e6 / median;
}

void BM_UiOwnerUiRoundTrip(benchmark::State& state)
{
    RoundTripTree tree;
    if (!tree.failure.empty()) {
        state.SkipWithError(tree.failure.c_str());
        return;
    }
    const CFlexString texts[2] = {CFlexString("Slate"), CFlexString("Moss")};
    std::vector<double> samples;
    samples.reserve(1 << 20);
    std::int64_t polls = 0;
    int which = 0;
    for (auto _ : state) {
        const CFlexString& next = texts[which ^= 1];
        const Clock::time_point start = Clock::now();
        tree.param->setValueText(0, next);
        // The owner ran on the send and queued its echo; the poll delivers it to the read-out.
        tree.poll();
        ++polls;
        if (!(tree.readOut->getEditText() == next)) {
            state.SkipWithError("the read-out does not show the change");
            break;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["polls_per_change"] = double(polls) / double(std::max<std::size_t>(samples.size(), 1));
    reportSamples(state, samples);
}

void BM_EventfdPingPong(benchmark::State& state)
{
    const int ping = ::eventfd(0, 0), pong = ::eventfd(0, 0);
    std::atomic<bool> isDone{false};
    std::thread partner([&] {
        std::uint64_t value = 0;
        while (::read(ping, &value, sizeof value) == sizeof value && !isDone.load(std::memory_order_acquire))
            if (::write(pong, &value, sizeof value) != sizeof value)
                break;
    });
    std::vector<double> samples;
    samples.reserve(1 << 20);
    const std::uint64_t one = 1;
    std::uint64_t value = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (::write(ping, &one, sizeof one) != sizeof one || ::read(pong, &value, sizeof value) != sizeof value) {
            state.SkipWithError("eventfd failed");
            break;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    isDone.store(true, std::memory_order_release);
    if (::write(ping, &one, sizeof one) != sizeof one)
        std::fprintf(stderr, "eventfd: the partner may not end\n");
    partner.join();
    ::close(ping);
    ::close(pong);
    reportSamples(state, samples);
}

} // namespace

BENCHMARK(BM_UiOwnerUiRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_EventfdPingPong)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK_MAIN();
