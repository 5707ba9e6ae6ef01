// Update timers and their groups: one group and system timer per interval, ticks in ascending
// "order-asc" in one pass, timers that leave or die during a pass, and a group that empties inside
// its own pass. Interval timers on top of them, timed by the fake clock.
#include "SharedDataFixture.h"

#include "UI/Windows/CIntervalTimer.h"
#include "UI/Windows/CUpdateTimer.h"
#include "UI/Windows/CUpdateTimerGroup.h"

#include <functional>

namespace shareddatatest {
namespace {

// Records the short name of every "tick" sender it is subscribed to; an action may run after.
class CTickRecorder : public CObject {
public:
    static inline std::vector<std::string> ticks;
    static inline std::function<CErrorChain*(const std::string& sender)> action;

    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CTickRecorder::onTick>("on-tick");
    }

private:
    CErrorChain* onTick(CAttrMap& parameters)
    {
        const std::string sender = text(parameters.valueFor("sender").getText());
        ticks.push_back(sender.substr(sender.rfind('.') + 1));
        return action ? action(ticks.back()) : nullptr;
    }
};

class UpdateTimers : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        CCreatorRegistry& registry = CCreatorRegistry::global();
        if (!registry.find("test:tick-recorder")) {
            ASSERT_EQ(takeFirstLine(registry.registerCreator("test:tick-recorder", createObject<CTickRecorder>,
                                                             CTickRecorder::registerHandlers)),
                      "");
        }
        CTickRecorder::ticks.clear();
        CTickRecorder::action = nullptr;
    }
    void TearDown() override
    {
        CTickRecorder::action = nullptr;
        SharedDataFixture::TearDown();
    }

    // Timers "t<i>" under "ui.timers" with the given attributes, and a recorder subscribed to each.
    void buildTimers(const std::vector<std::string>& attributes, const std::string& timerTag = "test:manual-timer")
    {
        std::string xml = "<core:object name=\"timers\">";
        for (std::size_t index = 0; index < attributes.size(); ++index)
            xml += "<ui:update-timer name=\"t" + std::to_string(index) + "\" " + attributes[index] + "/>";
        build(xml + "</core:object><test:tick-recorder name=\"recorder\"/>", "", timerTag);
        for (std::size_t index = 0; index < attributes.size(); ++index)
            find("ui.recorder")->listenObject(CFlexString(("ui.timers.t" + std::to_string(index)).c_str()), "tick",
                                             "on-tick");
    }
    CUpdateTimer* timer(int index) const { return find<CUpdateTimer>("ui.timers.t" + std::to_string(index)); }
    CUpdateTimerGroup* group(int intervalMs) const
    {
        const auto* entry = sharedData()->getUpdateTimerGroups().find(intervalMs);
        return entry ? entry->value : nullptr;
    }
    // One tick of the group's system timer.
    void tick(int intervalMs)
    {
        CUpdateTimerGroup* timerGroup = group(intervalMs);
        ASSERT_NE(timerGroup, nullptr) << intervalMs;
        ASSERT_EQ(takeFirstLine(timerGroup->findObject(".system-timer")->sendEvent("tick")), "");
    }
    std::vector<std::string> takeTicks() { return std::exchange(CTickRecorder::ticks, {}); }
    int groupChildCount() const
    {
        int count = 0;
        for (CObject* child : sharedData()->getChildren())
            count += dynamic_cast<CUpdateTimerGroup*>(child) != nullptr;
        return count;
    }
};

using Ticks = std::vector<std::string>;

TEST_F(UpdateTimers, OneGroupAndSystemTimerPerInterval)
{
    buildTimers({"fps=\"40\"", "fps=\"60\""});
    ASSERT_NE(group(25), nullptr);
    ASSERT_NE(group(17), nullptr);
    EXPECT_NE(group(25)->findObject(".system-timer"), nullptr);
    EXPECT_EQ(groupChildCount(), 2);

    ASSERT_EQ(takeFirstLine(timer(1)->setAttrText("fps", "40", true)), "");
    EXPECT_EQ(group(17), nullptr);
    EXPECT_EQ(groupChildCount(), 1) << "the emptied group goes with its system timer";
    tick(25);
    EXPECT_EQ(takeTicks(), (Ticks{"t0", "t1"}));
}

TEST_F(UpdateTimers, IntervalsAreWholeMillisecondsOfAtLeastOne)
{
    const struct {
        const char* attribute;
        int intervalMs;
    } cases[] = {
        {"interval=\"0\"", 1},      {"interval=\"-1\"", 1},       {"interval=\"0.0004\"", 1},
        {"interval=\"0.0125\"", 13}, {"interval=\"1e30\"", 2147483647}, {"fps=\"0\"", 1000000},
        {"fps=\"abc\"", 1000000},   {"fps=\"5000\"", 1},          {"fps=\"40\"", 25},
        {"fps=\"60\"", 17},         {"", -1},
    };
    std::vector<std::string> attributes;
    for (const auto& testCase : cases)
        attributes.push_back(testCase.attribute);
    buildTimers(attributes);
    for (std::size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(timer(int(index))->getInterval(), cases[index].intervalMs) << cases[index].attribute;
}

TEST_F(UpdateTimers, ATimerWithoutRateNeverTicks)
{
    buildTimers({"", "fps=\"40\""});
    tick(25);
    EXPECT_EQ(takeTicks(), Ticks{"t1"});
    EXPECT_EQ(sharedData()->getUpdateTimerGroups().count(), 1);
}

TEST_F(UpdateTimers, TicksFollowOrderAscThenJoining)
{
    buildTimers({"fps=\"40\" order-asc=\"0\"", "fps=\"40\" order-asc=\"1000\"", "fps=\"40\" order-asc=\"0\"",
                 "fps=\"40\" order-asc=\"5\""});
    for (int pass = 0; pass < 2; ++pass) {
        tick(25);
        EXPECT_EQ(takeTicks(), (Ticks{"t0", "t2", "t3", "t1"})) << "pass " << pass;
    }
    // The same rate again leaves the timer where it is.
    ASSERT_EQ(takeFirstLine(timer(0)->setAttrText("fps", "40", true)), "");
    tick(25);
    EXPECT_EQ(takeTicks(), (Ticks{"t0", "t2", "t3", "t1"}));
}

TEST_F(UpdateTimers, TimersLeavingDuringAPassDoNotTickInIt)
{
    buildTimers({"fps=\"40\"", "fps=\"40\"", "fps=\"40\"", "fps=\"40\""});
    // t0 ticks first: it moves t1 to another group and destroys t2, neither of which ticked yet.
    CTickRecorder::action = [this](const std::string& sender) -> CErrorChain* {
        if (sender != "t0")
            return nullptr;
        if (CErrorChain* error = timer(1)->setAttrText("fps", "50", true))
            return error;
        CObject::destroyObject(timer(2));
        return nullptr;
    };
    tick(25);
    EXPECT_EQ(takeTicks(), (Ticks{"t0", "t3"}));
    CTickRecorder::action = nullptr;
    tick(20);
    EXPECT_EQ(takeTicks(), Ticks{"t1"});
}

TEST_F(UpdateTimers, AGroupEmptiedInItsOwnPassGoesAfterThePass)
{
    // The real system timer: its "sys-tick" handler touches the timer after sending "tick", so
    // the group (and with it the system timer) must outlive the delivery.
    buildTimers({"fps=\"40\""}, "core:timer");
    CUpdateTimerGroup* timerGroup = group(25);
    ASSERT_NE(timerGroup, nullptr);
    CObject* systemTimer = timerGroup->findObject(".system-timer");
    ASSERT_NE(dynamic_cast<CTimerQueued*>(systemTimer), nullptr);
    CTickRecorder::action = [this](const std::string&) -> CErrorChain* {
        CObject::destroyObject(timer(0));
        return nullptr;
    };
    ASSERT_EQ(takeFirstLine(systemTimer->runEvent("sys-tick")), "");
    EXPECT_EQ(takeTicks(), Ticks{"t0"});
    EXPECT_EQ(group(25), nullptr) << "the group leaves the map at once";
    EXPECT_EQ(groupChildCount(), 1) << "and is destroyed only after the pass";
    pumpMessages();
    EXPECT_EQ(groupChildCount(), 0);
}

class IntervalTimers : public UpdateTimers {
protected:
    // An interval timer "ui.slow" of the template (driven by its child update timer at 40 fps).
    CIntervalTimer* buildInterval(const char* interval)
    {
        build(std::string("<ui:interval-timer name=\"slow\" interval=\"") + interval +
              "\" update-timer=\".update-timer\"><ui:update-timer name=\"update-timer\" order-asc=\"0\" "
              "fps=\"40\"/></ui:interval-timer><test:tick-recorder name=\"recorder\"/>");
        find("ui.recorder")->listenObject("ui.slow", "tick", "on-tick");
        return find<CIntervalTimer>("ui.slow");
    }
    // Update ticks every 25 ms for durationMs; the times (ms from now) at which "slow" ticked.
    std::vector<int> run(int durationMs, int stepMs = 25)
    {
        std::vector<int> times;
        for (int elapsed = stepMs; elapsed <= durationMs; elapsed += stepMs) {
            mClock.advanceMs(stepMs);
            tick(25);
            if (!takeTicks().empty())
                times.push_back(elapsed);
        }
        return times;
    }
};

TEST_F(IntervalTimers, PeriodIsTheIntervalRoundedUpToUpdateTicks)
{
    const struct {
        const char* interval;
        std::vector<int> times;
    } cases[] = {
        {"0.29", {300, 600, 900}},
        {"0.31", {325, 650, 975}},
        {"abc", {25, 50, 75, 100}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.interval);
        TearDown();
        SetUp();
        buildInterval(testCase.interval);
        EXPECT_EQ(run(int(testCase.times.back())), testCase.times);
    }
}

TEST_F(IntervalTimers, AShorterIntervalCountsFromTheLastTick)
{
    CIntervalTimer* slow = buildInterval("2.0");
    EXPECT_EQ(run(1000), std::vector<int>{}) << "the first tick comes one interval after creation";
    ASSERT_EQ(takeFirstLine(slow->setAttrText("interval", "0.5", true)), "");
    EXPECT_EQ(run(25), std::vector<int>{25});
    EXPECT_EQ(run(500), std::vector<int>{500});
}

} // namespace
} // namespace shareddatatest
