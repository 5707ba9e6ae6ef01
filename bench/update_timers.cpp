// Passes of one update-timer group over 1 to 9 timers of its interval: a tick of the group's system
// timer sends "tick" to each timer in order, and each timer to its subscriber. After warm-up
// passes, the time per pass and the calls to the C heap per pass (none: every block a pool hit).
#include "HeapHooks.h"
#include "WindowTree.h"

#include "UI/Windows/CUpdateTimerGroup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace qlx;

constexpr int kIntervalMs = 5;

// Counts the ticks of the timers it is subscribed to.
class CTickCounter : public CObject {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CTickCounter::onTick>("on-tick");
    }
    long mTickCount = 0;

private:
    CErrorChain* onTick()
    {
        ++mTickCount;
        return nullptr;
    }
};

const CCreatorEntry kBenchClasses[] = {
    {"bench:tick-counter", createObject<CTickCounter>, CTickCounter::registerHandlers},
    {"", nullptr, nullptr},
};

void BM_UpdateTimerPass(benchmark::State& state)
{
    const int timerCount = int(state.range(0));
    CBenchWindowTree::registerClasses(kBenchClasses);
    CBenchWindowTree tree;
    std::string xml = "<core:object name=\"timers\">";
    for (int index = 0; index < timerCount; ++index)
        xml += "<ui:update-timer name=\"t" + std::to_string(index) + "\" interval=\"0.005\"/>";
    xml += "</core:object><bench:tick-counter name=\"counter\"/>";
    if (const std::string error = tree.load(xml, true); !error.empty())
        return state.SkipWithError(error.c_str());
    auto* counter = tree.find<CTickCounter>("ui.counter");
    for (int index = 0; index < timerCount; ++index)
        counter->listenObject(CFlexString(("ui.timers.t" + std::to_string(index)).c_str()), "tick", "on-tick");
    const auto* entry = tree.sharedData()->getUpdateTimerGroups().find(kIntervalMs);
    CObject* systemTimer = entry ? entry->value->findObject(".system-timer") : nullptr;
    if (!systemTimer)
        return state.SkipWithError("no group system timer");

    for (int warmUp = 0; warmUp < 3; ++warmUp)
        discardError(systemTimer->sendEvent("tick"));
    const long long callsBefore = heaphooks::gCallCount.load();
    const long ticksBefore = counter->mTickCount;
    for (auto _ : state)
        if (CErrorChain* error = systemTimer->sendEvent("tick"))
            return state.SkipWithError(takeErrorText(error).toUtf8().c_str());
    const double passes = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["heap_calls_per_pass"] = double(heaphooks::gCallCount.load() - callsBefore) / passes;
    state.counters["ticks_per_pass"] = double(counter->mTickCount - ticksBefore) / passes;
}
BENCHMARK(BM_UpdateTimerPass)->DenseRange(1, 9)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Update-timer group passes, %d ms interval, one subscriber per timer, %s build\n", kIntervalMs,
#ifdef NDEBUG
                "release"
#else
                "release with assertions"
#endif
    );
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
