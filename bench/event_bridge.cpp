// Events posted from other threads to an object of the benchmark's thread, which runs the
// message loop as the user-interface thread does: the latency from postEvent to the handler (one
// event in flight at a time) and the throughput of 1 and 8 threads posting at once.
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Platform/MessageLoop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace qlx;

namespace {

using Clock = std::chrono::steady_clock;

double secondsNow()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The recipient: counts deliveries and sums their latency from the "sent" parameter.
class CBenchTarget : public CObject {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CBenchTarget::onPing>("ping");
    }

    int64_t deliveredCount = 0;
    double latencySeconds = 0;

private:
    CErrorChain* onPing(CAttrMap& parameters)
    {
        latencySeconds += secondsNow() - parameters.valueFor("sent").getDouble();
        ++deliveredCount;
        return nullptr;
    }
};

// A root with a registry, the bridge "ui" and the target under it, made on the calling thread.
struct BenchTree {
    BenchTree()
    {
        CCreatorRegistry& registry = CCreatorRegistry::global();
        if (!registry.find("bench:target")) {
            CObject::registerHandlers(registry.baseTable());
            discardError(registry.registerCreator("ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers));
            discardError(registry.registerCreator("bench:target", createObject<CBenchTarget>, CBenchTarget::registerHandlers));
        }
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        root = new CObject;
        CObject::makeRoot(*root, new CListenerRegistry);
        CObject* ui = nullptr;
        discardError(root->addChild(ui, "ui:ui-event-bridge", "ui", false));
        CObject* child = nullptr;
        discardError(ui->addChild(child, "bench:target", "target", false));
        target = static_cast<CBenchTarget*>(child);
    }
    ~BenchTree()
    {
        CObject::destroyObject(root);
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
    }

    CObject* shared = nullptr;
    CObject* root = nullptr;
    CBenchTarget* target = nullptr;
};

void postPing(CBenchTarget& target)
{
    CAttrMap parameters;
    parameters.valueFor("sent").setDouble(secondsNow());
    target.postEvent("bench", "ping", parameters);
}

// Runs the loop until the target has seen count deliveries in all.
void deliverUntil(const CBenchTarget& target, int64_t count)
{
    CWindowMessage message;
    while (target.deliveredCount < count && getMessage(message) > 0)
        dispatchMessage(message);
}

// One event in flight: the poster posts the next one only after the last was delivered, so the
// time measured is the wake-up of a sleeping loop plus the copy, the table and the dispatch.
void crossThreadLatency(benchmark::State& state)
{
    BenchTree tree;
    CBenchTarget& target = *tree.target;
    std::atomic<int64_t> requested{0};
    std::atomic<bool> isDone{false};
    std::thread poster([&] {
        int64_t posted = 0;
        while (!isDone.load(std::memory_order_acquire)) {
            if (requested.load(std::memory_order_acquire) > posted) {
                ++posted;
                postPing(target);
            }
        }
    });
    int64_t delivered = 0;
    for (auto _ : state) {
        const double latencyBefore = target.latencySeconds;
        requested.store(++delivered, std::memory_order_release);
        deliverUntil(target, delivered);
        state.SetIterationTime(target.latencySeconds - latencyBefore);
    }
    isDone.store(true, std::memory_order_release);
    poster.join();
    state.counters["mean_latency_us"] = target.latencySeconds / double(target.deliveredCount) * 1e6;
}

// Every posting thread posts its share as fast as it can while the loop delivers.
void crossThreadThroughput(benchmark::State& state)
{
    const int threadCount = int(state.range(0));
    constexpr int kEventsPerThread = 2000;
    BenchTree tree;
    CBenchTarget& target = *tree.target;
    for (auto _ : state) {
        const int64_t goal = target.deliveredCount + int64_t(threadCount) * kEventsPerThread;
        std::vector<std::thread> posters;
        for (int index = 0; index < threadCount; ++index)
            posters.emplace_back([&target] {
                for (int event = 0; event < kEventsPerThread; ++event)
                    postPing(target);
            });
        deliverUntil(target, goal);
        for (std::thread& poster : posters)
            poster.join();
    }
    state.SetItemsProcessed(target.deliveredCount);
    state.counters["mean_latency_us"] = target.latencySeconds / double(target.deliveredCount) * 1e6;
    state.counters["posting_threads"] = threadCount;
}

BENCHMARK(crossThreadLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(crossThreadThroughput)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
#ifdef __OPTIMIZE__
    const char* optimisation = "optimised";
#else
    const char* optimisation = "unoptimised";
#endif
    std::printf("event bridge: postEvent from job threads to the loop thread; %s build, %u processors\n",
                optimisation, std::thread::hardware_concurrency());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
