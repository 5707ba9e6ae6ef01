// The visualisation exchange without a display: the timer it makes, the measured tick rate and one
// request per tick, frames delivered at once or queued until a reply's time reaches them, the
// listener filters, ageing and clearing, and the export slot names. The audio interface client
// sends through a connector that records the event names.
#include "SharedDataFixture.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Other/ParamInterface/CParamInterface.h"
#include "UI/Windows/CVizExchange.h"

namespace shareddatatest {
namespace {

// Stands in for the sending side of the interface: it decodes each message in the order its fields
// were written, event name first, and keeps one text line per message. An event without a branch
// below is recorded by its bare name.
class CRecordingConnector : public CParamInterfaceClientConnector {
public:
    // Static, so a test can read it without looking up the connector object built from the XML. It
    // therefore outlives a test, and SetUp() has to empty it.
    static inline std::vector<std::string> sent;
    bool sendToBase(CParamMessage& message) override
    {
        CMemoryReader reader(message);
        CFlexString eventName;
        EXPECT_EQ(takeFirstLine(reader.readString(eventName)), "");
        std::string line = text(eventName);
        if (line == "request-viz-data") {
            std::int32_t clientId = 0;
            double rate = 0;
            // The client id must be read to reach the rate behind it, but it is left out of the
            // line. The rate is cut to a whole number, so 53.9 would be recorded as
            // "request-viz-data 53".
            EXPECT_EQ(takeFirstLine(reader.read32(clientId)), "");
            EXPECT_EQ(takeFirstLine(reader.read64(rate)), "");
            line += " " + std::to_string(int(rate));
        } else if (line == "listen-viz") {
            std::int32_t slot = 0, listenerId = 0;
            CFlexString name;
            EXPECT_EQ(takeFirstLine(reader.read32(slot)), "");
            EXPECT_EQ(takeFirstLine(reader.readString(name)), "");
            EXPECT_EQ(takeFirstLine(reader.read32(listenerId)), "");
            // The fields are slot, slot name and listener id, as in "listen-viz 7 scope 2".
            line += " " + std::to_string(slot) + " " + text(name) + " " + std::to_string(listenerId);
        } else if (line == "unlisten-viz") {
            std::int32_t listenerId = 0;
            EXPECT_EQ(takeFirstLine(reader.read32(listenerId)), "");
            line += " " + std::to_string(listenerId);
        }
        sent.push_back(line);
        return true;
    }
};

// Records what the exchange hands it: "clear" or "slot:index".
class CRecordingListener : public CVizListener {
public:
    void clearViz() override { calls.push_back("clear"); }
    void processVizData(const CFlexString& slotName, const CAudioVizData& frame, std::int32_t reserved) override
    {
        // The argument is expected to be 0 on each delivery, whether the frame came at once or out
        // of the queue.
        EXPECT_EQ(reserved, 0);
        calls.push_back(text(slotName) + ":" + std::to_string(frame.index));
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

struct SFrame {
    std::int32_t index;
    std::int32_t channel;
    std::int32_t kind;
    double time;
};

// A "viz-data" body after its event name: the reference time, then groups of meter frames.
CParamMessage vizData(double referenceTime, const std::vector<std::pair<std::string, std::vector<SFrame>>>& groups)
{
    // Each group is a frame count, the slot name and then the frames; each frame is its type, the
    // size of its body and the body. The order and the widths must match what readVizData() reads,
    // as nothing in the bytes names a field.
    CWriteSeqBuffer out(4096);
    EXPECT_EQ(takeFirstLine(out.write(&referenceTime, 8)), "");
    auto putInt = [&](std::int32_t value) { EXPECT_EQ(takeFirstLine(out.write(&value, 4)), ""); };
    for (const auto& [slotName, frames] : groups) {
        putInt(std::int32_t(frames.size()));
        EXPECT_EQ(takeFirstLine(out.writeString(CFlexString(slotName.c_str()))), "");
        for (const SFrame& frame : frames) {
            CAudioVizDataMeter meter;
            meter.index = frame.index;
            meter.channel = frame.channel;
            meter.kind = frame.kind;
            meter.time = frame.time;
            // The body goes into a buffer of its own first, because its size has to be written
            // ahead of it.
            CWriteSeqBuffer body(256);
            EXPECT_EQ(takeFirstLine(meter.write(body)), "");
            putInt(meter.getType());
            putInt(body.getSize());
            EXPECT_EQ(takeFirstLine(body.writeTo(out)), "");
        }
    }
    // A count of 0 ends the list of groups. With no groups the message is just the 8 bytes of the
    // time and these 4.
    putInt(0);
    CParamMessage bytes;
    out.takeData(bytes);
    return bytes;
}

// Counts "export-slot-names-changed" of the object it listens to.
class CNamesCounter : public CObject {
public:
    // Shared by all counters and kept between tests, so a test sets it to 0 before it counts.
    static inline int raised = 0;
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CNamesCounter::onNames>("note-names");
    }

private:
    CErrorChain* onNames()
    {
        ++raised;
        return nullptr;
    }
};

class VizExchange : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        CCreatorRegistry& registry = CCreatorRegistry::global();
        const CCreatorEntry creators[] = {
            {"audio:interface-client", createObject<CAudioInterfaceClient>, CAudioInterfaceClient::registerHandlers},
            {"test:names-counter", createObject<CNamesCounter>, CNamesCounter::registerHandlers},
            {"test:recording-connector", createObject<CRecordingConnector>, CRecordingConnector::registerHandlers},
        };
        // The registry is global and may still hold these tags from an earlier test, so only
        // missing ones are registered.
        for (const CCreatorEntry& row : creators)
            if (!registry.find(row.tag)) {
                ASSERT_EQ(takeFirstLine(registry.registerCreator(row.tag, row.create, row.registerHandlers)), "");
            }
        CRecordingConnector::sent.clear();
    }

    void buildExchange(const std::string& attributes)
    {
        // The timer template is a plain "core:object": it keeps the attributes the exchange sets
        // on it but does not tick by itself, so the test decides when a tick comes. The client
        // refers to the connector and the exchange to the client by path, and each stands after
        // the object it refers to.
        build("<template name=\"test:viz-timer\" tag=\"core:object\"/>"
              "<test:recording-connector name=\"connector\"/><test:names-counter name=\"counter\"/>"
              "<audio:interface-client name=\"client\" client-connector=\"ui.connector\"/>"
              "<ui:viz-exchange name=\"viz\" timer-tag=\"test:viz-timer\" interface-client=\"ui.client\" " +
              attributes + "/>");
        exchange = find<CVizExchange>("ui.viz");
        ASSERT_NE(exchange, nullptr);
        ASSERT_NE(exchange->getTimer(), nullptr);
    }
    void tick(int afterMs)
    {
        // The clock moves before the event is sent, because the exchange measures its rate from
        // the time that passed between ticks.
        mClock.advanceMs(afterMs);
        ASSERT_EQ(takeFirstLine(exchange->getTimer()->sendEvent("tick")), "");
    }
    std::string read(const CParamMessage& message)
    {
        // Gives the first line of the error, or an empty string when the whole message was read.
        CMemoryReader reader(message);
        return takeFirstLine(exchange->readVizData(reader));
    }
    std::vector<std::string> takeSent() { return std::exchange(CRecordingConnector::sent, {}); }

    CVizExchange* exchange = nullptr;
};

TEST_F(VizExchange, RegistersWithTheClientAndRequestsAtTheMeasuredRateEveryTick)
{
    buildExchange("fps=\"60\"");
    auto* client = find<CAudioInterfaceClient>("ui.client");
    EXPECT_EQ(client->getVizProcessor(), exchange);
    const std::vector<std::string> atStart = takeSent();
    EXPECT_NE(std::find(atStart.begin(), atStart.end(), "request-export-slot-names"), atStart.end());
    EXPECT_EQ(exchange->getTimer()->getAttrDouble("fps"), 60.0);
    EXPECT_EQ(exchange->getTimer()->getAttrInt("order-asc"), -1000);

    // Configured for 60 fps, really ticking at 30 Hz: about 53 after 6 ticks, 43 after 11, 33
    // after 21, 31 after 51, then 30.
    const std::map<int, int> expected = {{6, 53}, {11, 43}, {21, 33}, {51, 31}, {200, 30}};
    // Three ticks take 33 + 33 + 34 = 100 ms, which is exactly 30 Hz. The sent list is emptied on
    // each pass, so the size check proves one request per tick and not just the right total.
    for (int count = 1; count <= 200; ++count) {
        tick(1000 / 30 + (count % 3 == 0 ? 1 : 0)); // 33, 33, 34 ms: 30 Hz on average
        const std::vector<std::string> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u) << count;
        if (expected.count(count)) {
            EXPECT_EQ(sent[0], "request-viz-data " + std::to_string(expected.at(count))) << count;
        }
    }

    // Stopped, it still requests on every tick; 2 s apart drives the rate to 1, never below.
    exchange->stopViz();
    // A tick every 2 s is 0.5 Hz, below the lower bound of 1. The hundred ticks give the measured
    // rate time to settle, and only the last request is compared.
    for (int count = 0; count < 100; ++count)
        tick(2000);
    EXPECT_EQ(takeSent().back(), "request-viz-data 1");
    EXPECT_GE(exchange->getMeasuredRate(), 1.0);
    // A tick every millisecond would be 1000 Hz; the measured rate stops at its upper bound of
    // 144.
    for (int count = 0; count < 300; ++count)
        tick(1);
    EXPECT_EQ(takeSent().back(), "request-viz-data 144");
    EXPECT_LE(exchange->getMeasuredRate(), 144.0);

    // Releasing leaves the client; a new "fps" goes to the existing timer.
    CVizExchange* before = exchange;
    // 0.25 is raised to 1 before it reaches the timer, the same lower bound that an "fps" of 0
    // meets at load.
    ASSERT_EQ(takeFirstLine(exchange->setAttrDouble("fps", 0.25, true)), "");
    EXPECT_EQ(exchange->getTimer()->getAttrDouble("fps"), 1.0);
    // Both pointers to the exchange are dead after this, so the last check goes through the
    // client.
    CObject::destroyObject(before);
    EXPECT_EQ(client->getVizProcessor(), nullptr);
}

TEST_F(VizExchange, ListenersAreRegisteredWithTheClientUnderItsIds)
{
    buildExchange("fps=\"30\"");
    // Drops what was sent while building, so that the comparisons below can name the complete
    // list.
    takeSent();
    CRecordingListener meter, scope;
    // The 99 is ignored: the client numbers its listeners from 1, and that number is both returned
    // and kept in the entry.
    EXPECT_EQ(exchange->addListener("meters", -1, &meter, {.listenerId = 99, .slotKey = 0}), 1);
    EXPECT_EQ(exchange->addListener("scope", 7, &scope, {.slotKey = -1, .secondFilter = 2}), 2);
    EXPECT_EQ(takeSent(), std::vector<std::string>({"listen-viz -1 meters 1", "listen-viz 7 scope 2"}));
    const CVizListenerEntry* entry = exchange->findEntry("scope", &scope);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->listenerId, 2);
    EXPECT_EQ(entry->secondFilter, 2);
    EXPECT_EQ(exchange->findEntry("meters", &meter)->listenerId, 1) << "the client's id, not the caller's";
    // Added again, the listener's old registration goes first.
    EXPECT_EQ(exchange->addListener("meters", -1, &meter, {.slotKey = 0}), 3);
    EXPECT_EQ(takeSent(), std::vector<std::string>({"unlisten-viz 1", "listen-viz -1 meters 3"}));
    // Released, the exchange unlistens what it holds; the client sends each id it knows once.
    auto* client = find<CAudioInterfaceClient>("ui.client");
    // The ids come out as 3 and then 2, so the order follows the slots "meters" and "scope", not
    // the numbers.
    CObject::destroyObject(exchange);
    EXPECT_EQ(takeSent(), std::vector<std::string>({"unlisten-viz 3", "unlisten-viz 2"}));
    client->unlistenViz(3);
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(VizExchange, RateAndInactiveTimeoutFromTheAttributes)
{
    // The timeout is in ticks and fits seconds times rate, with half a second as the default: 0.5
    // x 30 = 15 and 0.2 x 60 = 12. With 0.005 s the result is 13, which is the default's 12.5
    // rounded up and not 0.005 x 25. Rates of 0 and -4 count as 1, so the default gives 0.5,
    // rounded up to 1, and 3 s give 3.
    const struct {
        const char* attributes;
        double timerFps;
        std::int32_t timeout;
    } cases[] = {
        {"fps=\"30\"", 30, 15},
        {"fps=\"25\" inactive-timeout=\"0.005\"", 25, 13},
        {"fps=\"60\" inactive-timeout=\"0.2\"", 60, 12},
        {"fps=\"0\"", 1, 1},
        {"fps=\"-4\" inactive-timeout=\"3\"", 1, 3},
    };
    for (const auto& row : cases) {
        buildExchange(row.attributes);
        EXPECT_EQ(exchange->getTimer()->getAttrDouble("fps"), row.timerFps) << row.attributes;
        EXPECT_EQ(exchange->getInactiveTimeout(), row.timeout) << row.attributes;
        // The next row builds objects of the same names, so it needs a fresh fixture. The last
        // pass ends with SetUp(), which leaves the framework's own TearDown() something to take
        // down.
        TearDown();
        SetUp();
    }
}

TEST_F(VizExchange, UnknownTimerTemplateFailsTheLoad)
{
    // Only the telling part of the error is looked for, so the text around it may change.
    EXPECT_NE(load("<ui:viz-exchange name=\"viz\" timer-tag=\"test:none\" fps=\"30\"/>").find("'test:none' does not exist"),
              std::string::npos);
}

TEST_F(VizExchange, FramesWaitUntilAReplysTimeReachesThem)
{
    buildExchange("fps=\"30\"");
    CRecordingListener listener;
    exchange->addListener("meters", -1, &listener, {.slotKey = 0});
    // Equal to T: at once; later: queued by time stamp, released in order before the new frames.
    EXPECT_EQ(read(vizData(1.0, {{"meters", {{1, 0, 0, 1.0}, {3, 0, 0, 3.0}, {2, 0, 0, 2.0}, {22, 0, 0, 2.0}}},
                                 {"other", {{9, 0, 0, 0.5}}}})),
              "");
    EXPECT_EQ(listener.take(), std::vector<std::string>({"meters:1"}));
    // Three frames wait but only two times are counted, 2.0 and 3.0: frames 2 and 22 share one
    // entry. Frame 9 is not among them, as its time 0.5 is already past and its slot has no
    // listener.
    EXPECT_EQ(exchange->getPendingTimeCount(), 2);
    EXPECT_EQ(read(vizData(2.0, {{"meters", {{5, 0, 0, 1.5}}}})), "");
    // Frames 2 and 22 leave the queue in the order they arrived. Frame 5 comes after them although
    // its time 1.5 is earlier, since the queue is emptied before the message's own frames are
    // handled.
    EXPECT_EQ(listener.take(), std::vector<std::string>({"meters:2", "meters:22", "meters:5"}));
    // A message without frames still carries a time, and that alone releases frame 3.
    EXPECT_EQ(read(vizData(9.0, {})), "");
    EXPECT_EQ(listener.take(), std::vector<std::string>({"meters:3"}));

    // A message cut short keeps what was delivered and queued before the cut.
    CParamMessage cut = vizData(9.0, {{"meters", {{6, 0, 0, 9.0}, {7, 0, 0, 10.0}, {8, 0, 0, 11.0}}}});
    // The last 4 of the 10 bytes are the closing count; the other 6 come off the end of frame 8,
    // so its body is incomplete.
    cut.resize(cut.size() - 10);
    EXPECT_NE(read(cut), "");
    EXPECT_EQ(listener.take(), std::vector<std::string>({"meters:6"}));
    // This is frame 7, whose time 10.0 lies beyond 9.0. Frame 8 was never queued.
    EXPECT_EQ(exchange->getPendingTimeCount(), 1);

    // "clear-client" drops the queue and clears every listener.
    exchange->clearClient();
    EXPECT_EQ(exchange->getPendingTimeCount(), 0);
    EXPECT_EQ(listener.take(), std::vector<std::string>({"clear"}));
    EXPECT_TRUE(exchange->findEntry("meters", &listener)->isStale);
}

TEST_F(VizExchange, FiltersOfTheListeners)
{
    buildExchange("fps=\"30\"");
    CRecordingListener anyChannel, channel2, index5;
    exchange->addListener("s", -1, &anyChannel, {.slotKey = -1});
    exchange->addListener("s", -1, &channel2, {.slotKey = -1, .secondFilter = 2});
    // The slot key is compared with the frame's kind, so this listener sees kind 4 and the two
    // above see kind -1. Its channel filter 2 has no effect there: frame 5 arrives on channel 3,
    // while frame 6 on channel 2 is refused for its index.
    exchange->addListener("s", -1, &index5, {.slotKey = 4, .secondFilter = 2, .thirdFilter = 5});
    // index, channel, kind: the channel filter counts only for a negative kind; index -1 matches all.
    EXPECT_EQ(read(vizData(1.0, {{"s", {{0, 2, -1, 0}, {1, 3, -1, 0}, {5, 3, 4, 0}, {6, 2, 4, 0}, {-1, 9, 4, 0}}}})), "");
    EXPECT_EQ(anyChannel.take(), std::vector<std::string>({"s:0", "s:1"}));
    EXPECT_EQ(channel2.take(), std::vector<std::string>({"s:0"}));
    EXPECT_EQ(index5.take(), std::vector<std::string>({"s:5", "s:-1"}));
}

TEST_F(VizExchange, SilentListenersAreClearedOnceWhileActive)
{
    buildExchange("fps=\"30\"");
    CRecordingListener listener;
    exchange->addListener("s", -1, &listener, {.slotKey = 0});
    EXPECT_EQ(exchange->getInactiveTimeout(), 15);
    // Ageing counts ticks, not time: an entry may go 15 ticks without a frame, and the next one
    // clears it.
    for (int count = 1; count <= 15; ++count)
        tick(33);
    EXPECT_TRUE(listener.take().empty());
    tick(33); // the 16th silent tick
    EXPECT_EQ(listener.take(), std::vector<std::string>({"clear"}));
    // The entry is stale by now, which keeps the listener from being cleared again for the same
    // silence, even after another full timeout.
    for (int count = 0; count < 20; ++count)
        tick(33);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_EQ(read(vizData(1.0, {{"s", {{1, 0, 0, 0}}}})), "");
    // One frame ends the stale state and sets the count back to 0, so a later silence starts from
    // the beginning.
    EXPECT_FALSE(exchange->findEntry("s", &listener)->isStale);
    EXPECT_EQ(exchange->findEntry("s", &listener)->ticksSinceFed, 0);
    // Stopped, nothing ages.
    exchange->stopViz();
    // Forty ticks are well past the timeout of 15, so a count still at 0 shows that ageing stands
    // still.
    for (int count = 0; count < 40; ++count)
        tick(33);
    EXPECT_EQ(exchange->findEntry("s", &listener)->ticksSinceFed, 0);
    exchange->startViz();
    tick(33);
    EXPECT_EQ(exchange->findEntry("s", &listener)->ticksSinceFed, 1);
    listener.take();
}

TEST_F(VizExchange, ExportSlotNamesReplaceTheOldAndRaiseTheirEvent)
{
    buildExchange("fps=\"30\"");
    auto names = [](std::vector<std::pair<std::uint32_t, std::string>> pairs) {
        // The body is a count and then an id and a name for each slot.
        CWriteSeqBuffer out(1024);
        std::uint32_t count = std::uint32_t(pairs.size());
        EXPECT_EQ(takeFirstLine(out.write(&count, 4)), "");
        for (const auto& [id, name] : pairs) {
            EXPECT_EQ(takeFirstLine(out.write(&id, 4)), "");
            EXPECT_EQ(takeFirstLine(out.writeString(CFlexString(name.c_str()))), "");
        }
        CParamMessage bytes;
        out.takeData(bytes);
        return bytes;
    };
    find("ui.counter")->listenObject("ui.viz", "export-slot-names-changed", "note-names");
    auto readNames = [&](const CParamMessage& bytes) {
        CMemoryReader reader(bytes);
        return takeFirstLine(exchange->readExportSlotNames(reader));
    };
    // Set to 0 only after the exchange is built and the counter listens, so nothing raised before
    // is counted.
    CNamesCounter::raised = 0;
    // Id 3 comes twice: the later name "c" replaces "a", and two entries remain of the three.
    EXPECT_EQ(readNames(names({{3, "a"}, {1, "b"}, {3, "c"}})), "");
    ASSERT_EQ(exchange->getExportSlotNames().count(), 2);
    EXPECT_EQ(text(exchange->getExportSlotNames().find(3u)->value), "c");
    EXPECT_EQ(readNames(names({})), "");
    EXPECT_EQ(exchange->getExportSlotNames().count(), 0);
    // The empty list raises the event as well, so listeners also learn that the names are gone.
    EXPECT_EQ(CNamesCounter::raised, 2);
}

} // namespace
} // namespace shareddatatest
