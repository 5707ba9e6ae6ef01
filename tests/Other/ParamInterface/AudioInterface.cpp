// The audio interface and the visualisation: records and their stream form, the collector's export
// slot claims, and a base and a client of the audio interface in one tree without a display.
#include "ParamLinkTestSupport.h"

#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioVizCollector.h"
#include "Audio/CAudioVizData.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <memory>

using namespace linktest;

namespace {

CParamMessage takeBytes(CWriteSeqBuffer& buffer)
{
    CParamMessage bytes;
    buffer.takeData(bytes);
    return bytes;
}

// Writes the four bytes in the machine's own order. An empty first line means that the write
// reported no error.
void putInt(CWriteSeqBuffer& buffer, std::int32_t value)
{
    EXPECT_EQ(takeFirstLine(buffer.write(&value, 4)), "");
}

// A frame writer's form of one record: type, body size, body.
CParamMessage framed(const CAudioVizData& record)
{
    // The body goes to a buffer of its own because its size has to stand before it. That size
    // excludes the eight bytes of type and size.
    CWriteSeqBuffer body(2048);
    EXPECT_EQ(takeFirstLine(record.write(body)), "");
    CWriteSeqBuffer out(2048);
    putInt(out, record.getType());
    putInt(out, body.getSize());
    EXPECT_EQ(takeFirstLine(body.writeTo(out)), "");
    return takeBytes(out);
}

// The holder is passed in and out: a successful read replaces its record, or empties it for an
// unknown type, and a failed read keeps it. The tests therefore reuse one holder and delete only
// the last record.
std::string readInto(const CParamMessage& bytes, CAudioVizData** holder)
{
    CMemoryReader reader(bytes);
    return takeFirstLine(CAudioVizData::createFromStream(reader, holder));
}

// A grid record's body with the given cell count and sides (no cell bytes beyond what it says).
CParamMessage gridBody(std::uint32_t cellCount, std::vector<std::int32_t> sides, std::uint32_t gridCount)
{
    CWriteSeqBuffer out(2048);
    putInt(out, CAudioVizData::kTypeVScope);
    // The size is left at 0 although a body follows. The good grid below still loads, so a known
    // type is read by its own fields and not by this number.
    putInt(out, 0);
    CAudioVizDataVScope header;
    // The qualified call writes only the base class's part of the record. The cells and grids
    // follow by hand, which lets them contradict each other.
    EXPECT_EQ(takeFirstLine(static_cast<const CAudioVizData&>(header).CAudioVizData::write(out)), "");
    putInt(out, std::int32_t(cellCount));
    // The cap lets a test claim billions of cells without writing them; the reader then meets a
    // count larger than the bytes left.
    for (std::uint32_t cell = 0; cell < cellCount && cell < 64; ++cell)
        putInt(out, std::int32_t(cell));
    // The count is separate from the number of sides written, so it can promise grids that don't
    // follow.
    putInt(out, std::int32_t(gridCount));
    for (std::int32_t side : sides)
        putInt(out, side);
    return takeBytes(out);
}

TEST(VizData, RecordsRoundTripAndUnknownTypesAreSkipped)
{
    CAudioVizDataMeter meter;
    meter.index = 3;
    meter.time = 1.5;
    meter.valueA = -0.25;
    meter.valueB = 7;
    CAudioVizDataInfo info;
    info.text = "peak";
    info.number = -9;
    CAudioVizDataSpectrum spectrum; // no bins: the count 0, then the five fields
    spectrum.param1 = 2.5;
    spectrum.param5 = 11;
    CAudioVizData* holder = nullptr;
    ASSERT_EQ(readInto(framed(meter), &holder), "");
    // The cast also checks that the type number in the stream led to the right class.
    auto* readMeter = dynamic_cast<CAudioVizDataMeter*>(holder);
    ASSERT_NE(readMeter, nullptr);
    EXPECT_EQ(readMeter->index, 3);
    EXPECT_EQ(readMeter->time, 1.5);
    EXPECT_EQ(readMeter->valueA, -0.25);
    EXPECT_EQ(readMeter->valueB, 7);
    ASSERT_EQ(readInto(framed(info), &holder), "");
    auto* readInfo = dynamic_cast<CAudioVizDataInfo*>(holder);
    ASSERT_NE(readInfo, nullptr);
    EXPECT_EQ(text(readInfo->text), "peak");
    EXPECT_EQ(readInfo->number, -9);
    ASSERT_EQ(readInto(framed(spectrum), &holder), "");
    auto* readSpectrum = dynamic_cast<CAudioVizDataSpectrum*>(holder);
    ASSERT_NE(readSpectrum, nullptr);
    EXPECT_EQ(readSpectrum->bins.size(), 0);
    EXPECT_EQ(readSpectrum->param1, 2.5);
    EXPECT_EQ(readSpectrum->param5, 11);

    // Type 2 of size 12 is skipped: the holder ends empty and the next record reads normally.
    CWriteSeqBuffer out(2048);
    putInt(out, 2);
    putInt(out, 12);
    // Three words of four bytes fill the 12 announced bytes. The value -1 would give a senseless
    // type or size if the skip stopped short.
    for (int word = 0; word < 3; ++word)
        putInt(out, -1);
    const CParamMessage next = framed(meter);
    // The meter follows directly in the same stream, so a skip that is off by even one byte spoils
    // its type field.
    out.append(next.data(), next.size());
    const CParamMessage both = takeBytes(out);
    CMemoryReader reader(both);
    ASSERT_EQ(takeFirstLine(CAudioVizData::createFromStream(reader, &holder)), "");
    // The holder still had the spectrum record before this read, so null shows that the skip
    // cleared it.
    EXPECT_EQ(holder, nullptr);
    ASSERT_EQ(takeFirstLine(CAudioVizData::createFromStream(reader, &holder)), "");
    ASSERT_NE(dynamic_cast<CAudioVizDataMeter*>(holder), nullptr);
    delete holder;
}

TEST(VizData, GridsFitTheirCellsAndCountsTheBytesLeft)
{
    // Sides 2 and 3 need 13 cells: grid 0 starts at cell 0, grid 1 at cell 4.
    CAudioVizData* holder = nullptr;
    // Each grid takes the square of its side: 2 x 2 + 3 x 3 = 13.
    ASSERT_EQ(readInto(gridBody(13, {2, 3}, 2), &holder), "");
    auto* grids = dynamic_cast<CAudioVizDataVScope*>(holder);
    ASSERT_NE(grids, nullptr);
    ASSERT_EQ(grids->getGrids().count(), 2);
    EXPECT_EQ(grids->getGrids()[0].firstCell, 0);
    EXPECT_EQ(grids->getGrids()[1].firstCell, 4);
    EXPECT_EQ(grids->getGrids()[1].side, 3);
    // The bytes are made before the next read, because that read replaces the record that grids
    // points to.
    const CParamMessage kept = framed(*grids);
    ASSERT_EQ(readInto(kept, &holder), "") << "a grid record round trips";

    // Each fails and leaves the holder's record in place.
    struct Case {
        const char* what;
        CParamMessage bytes;
        const char* error;
    };
    // The numbers are picked to slip past a careless check. The square of -2 is 4 and equals the
    // cell count; 65536 squared is 2^32, which is 0 in 32 bits; 0x40000000 grids of four bytes
    // also come to 2^32.
    const Case cases[] = {
        {"12 cells for sides 2 and 3", gridBody(12, {2, 3}, 2), "does not fit"},
        {"a negative side", gridBody(4, {-2}, 1), "does not fit"},
        {"a side whose square overflows", gridBody(1, {65536}, 1), "does not fit"},
        {"a cell count beyond the message", gridBody(0xFFFFFFF0u, {}, 0), "exceeds"},
        {"a grid count beyond the message", gridBody(0, {}, 0x40000000u), "exceeds"},
    };
    for (const Case& entry : cases) {
        // Comparing the pointer shows that the very same record stayed in the holder, not an equal
        // copy.
        CAudioVizData* before = holder;
        EXPECT_NE(readInto(entry.bytes, &holder).find(entry.error), std::string::npos) << entry.what;
        EXPECT_EQ(holder, before) << entry.what;
    }
    // A skip of an unknown type beyond the message, and a spectrum claiming more bins than bytes.
    CWriteSeqBuffer out(2048);
    // The unknown type announces 2^30 bytes and none follow, so the skip must fail instead of
    // running past the end.
    putInt(out, 9);
    putInt(out, 1 << 30);
    EXPECT_NE(readInto(takeBytes(out), &holder), "");
    EXPECT_NE(holder, nullptr);
    delete holder;
}

// Builds the plugin side (a viz collector, a base connector and the audio base) and the ui side (a
// client connector and the client), joined through the base connector. Later objects name earlier
// ones by path, so the order in SetUp matters. The member pointers are borrowed from the tree; the
// fixture itself deletes none of them.
class AudioInterface : public ParamLinkFixture {
protected:
    void SetUp() override
    {
        // Has to run first: it provides the shared, plugin, ui and collector objects that
        // everything below hangs on.
        ParamLinkFixture::SetUp();
        CObject* audio = shared->findObject("audio");
        ASSERT_NE(audio, nullptr);
        build<CAudioParamDef>(audio, "audio:param", "param-enable-viz",
                              {{"element-size", "1"}, {"converter", "audio.real0"}, {"min-values", "0"}, {"max-values", "1"}, {"def-values", "1"}});
        CObject* defs = shared->findObject("audio.defs");
        // The range goes up to 100, well beyond the 48 slots, so a test can set 49 and reach the
        // collector's own check.
        const Attributes slotDef = {{"element-size", "1"}, {"converter", "audio.real0"}, {"min-values", "0"},
                                    {"max-values", "100"}, {"def-values", "0"}};
        exportSlot = &collector->getParam("plugin.x.export-slot");
        exportSlot->setDefinition(&build<CAudioParamDef>(defs, "audio:param", "slot", slotDef)->getInfo(), nullptr, {});
        // The two option parameters get no definition here, and they show up as 0 in the slot
        // texts.
        vizCollector = build<CAudioVizCollector>(plugin, "audio:viz-collector", "viz-collector",
                                                 {{"env", "plugin.env"}, {"param-collector", "plugin.param-collector"},
                                                  {"export-slot-param", "plugin.x.export-slot"},
                                                  {"export-opt-param1", "plugin.x.opt1"},
                                                  {"export-opt-param2", "plugin.x.opt2"}});
        build<CParamInterfaceBaseConnectorUni>(plugin, "other:param-interface-base-connector-uni", "audio-connector", {});
        audioBase = build<CAudioInterfaceBase>(plugin, "audio:interface-base", "audio-base",
                                               {{"base-connector", "plugin.audio-connector"},
                                                {"param-collector", "plugin.param-collector"},
                                                {"viz-collector", "plugin.viz-collector"}});
        // The client's connector finds the base through the path of the plugin's connector, which
        // is why the plugin side is built first.
        build<CParamInterfaceClientConnectorUni>(ui, "other:param-interface-client-connector-uni", "audio-client-connector",
                                                 {{"base-connector", "plugin.audio-connector"}});
        client = build<CAudioInterfaceClient>(ui, "audio:interface-client", "interface-client",
                                              {{"client-connector", "ui.audio-client-connector"}});
    }
    void TearDown() override
    {
        // The slot table is shared by the whole process. It goes only after the tree with its
        // collectors has been torn down, and it has to go so that claims and listeners don't carry
        // over into the next test.
        ParamLinkFixture::TearDown();
        destroyVizSlotTable();
    }
    // The export slot name list as "index text" lines.
    std::vector<std::string> slotNames(CAudioVizCollector& from)
    {
        CWriteSeqBuffer out(2048);
        EXPECT_EQ(takeFirstLine(from.writeExportSlotNames(out)), "");
        const CParamMessage bytes = takeBytes(out);
        CMemoryReader reader(bytes);
        std::uint32_t count = 0;
        // The list is a 32-bit count, then a 32-bit slot index and a string for each entry.
        EXPECT_EQ(takeFirstLine(reader.read32(count)), "");
        std::vector<std::string> lines;
        for (std::uint32_t entry = 0; entry < count; ++entry) {
            std::uint32_t index = 0;
            CFlexString name;
            EXPECT_EQ(takeFirstLine(reader.read32(index)), "");
            EXPECT_EQ(takeFirstLine(reader.readString(name)), "");
            lines.push_back(std::to_string(index) + " " + text(name));
        }
        return lines;
    }

    CAudioParam* exportSlot = nullptr;
    CAudioVizCollector* vizCollector = nullptr;
    CAudioInterfaceBase* audioBase = nullptr;
    CAudioInterfaceClient* client = nullptr;
};

TEST_F(AudioInterface, ClientHoldsTheBaseAnswersAfterItsRequests)
{
    ASSERT_NE(client, nullptr);
    // Until a reply arrives the client shows its own defaults, two channels at 44100.
    EXPECT_EQ(client->internalChannelCount, 2u);
    EXPECT_EQ(client->inputChannelCount, 2u);
    EXPECT_EQ(client->sampleRate, 44100.0);
    // The base's answers are taken in here; the counts of 1 below replace the defaults of 2.
    poll(client);
    EXPECT_EQ(client->internalChannelCount, 1u);
    EXPECT_EQ(client->groupCount, 1u);
    EXPECT_EQ(client->inputChannelCount, 1u);
    EXPECT_EQ(client->outputChannelCount, 1u);
    EXPECT_EQ(client->thirdChannelCount, 0u);
    EXPECT_EQ(client->sampleRate, 44100.0);
    // Without group names: the number from 1; -1 is "0" whether names are present or not.
    EXPECT_EQ(text(client->getGroupName(0)), "1");
    // The number is the index plus one and isn't limited by the group count, which is 1 here.
    EXPECT_EQ(text(client->getGroupName(9)), "10");
    EXPECT_EQ(text(client->getGroupName(-1)), "0");
}

TEST_F(AudioInterface, ExportSlotClaimsFollowTheParameter)
{
    // Values 3, 0 and 1.5 for groups 0 to 2: slots 2, none and 1 (the other groups take the
    // default 0: none).
    ASSERT_NE(vizCollector->getSlotManager(), nullptr);
    EXPECT_EQ(slotNames(*vizCollector), (std::vector<std::string>{}));
    // The first argument is the value and the second the group.
    exportSlot->setValue(3, 0, nullptr, nullptr);
    exportSlot->setValue(0, 1, nullptr, nullptr);
    exportSlot->setValue(1.5, 2, nullptr, nullptr);
    // The slot is the rounded value less one: 3 gives slot 2, and 1.5 rounds to 2 and gives slot
    // 1. Entries come in slot order, not in order of claiming, and the text starts with the slot's
    // number counted from 1.
    EXPECT_EQ(slotNames(*vizCollector), (std::vector<std::string>{"1 2:  ()`opt1=0`opt2=0", "2 3:  ()`opt1=0`opt2=0"}));
    // Values outside 1..48 export nothing (49 would index past the 48 slots).
    exportSlot->setValue(49, 0, nullptr, nullptr);
    // Group 2 gives up slot 1 here. Group 0 lost slot 2 when its value moved to 49, so no claim is
    // left.
    exportSlot->setValue(0, 2, nullptr, nullptr);
    EXPECT_EQ(slotNames(*vizCollector), (std::vector<std::string>{}));
    CWriteSeqBuffer out(2048);
    EXPECT_EQ(takeFirstLine(vizCollector->writeExportSlotNames(out)), "");
    EXPECT_EQ(out.getSize(), 4) << "no claims: a single 0";
}

TEST_F(AudioInterface, VizListenersOutsideTheSlotsAreIgnored)
{
    ASSERT_NE(client, nullptr);
    struct Case {
        std::int32_t slot;
        int listeners;
    };
    // The counts add up over the cases: 48 is one past the last slot and -2 is below the range, so
    // both leave 0; slot 5 makes 1. The value -1 is accepted as a listener without a slot and
    // makes 2.
    const Case cases[] = {{48, 0}, {-2, 0}, {5, 1}, {-1, 2}};
    std::int32_t id = 100;
    for (const Case& entry : cases) {
        // The message is put together by hand, in the order slot, name, id, so that the bad slots
        // reach the base as they are.
        CParamMessageWriter writer("listen-viz");
        writer.writeInt(entry.slot);
        writer.writeString("scope");
        writer.writeInt(++id);
        // Sending succeeds for the bad slots too; only the listener count tells whether the base
        // took the request.
        EXPECT_TRUE(client->sendMessage(writer)) << entry.slot;
        EXPECT_EQ(audioBase->getVizListenerCount(), entry.listeners) << entry.slot;
    }
    // The listener with slot -1 has the same name but doesn't count towards slot 5.
    EXPECT_EQ(vizCollector->getSlotManager()->getListenerCount(5, "scope"), 1);
    // The next reply merges the slot listener; "viz-data" is the time and a 0.
    client->requestVizData(30);
    poll(client);
    const auto* listened = vizCollector->getListenedSlots("scope");
    ASSERT_NE(listened, nullptr);
    // Only the listener of slot 5 is in this list; the one with -1 adds no entry.
    ASSERT_EQ(listened->count(), 1);
    EXPECT_EQ((*listened)[0].slot, 5);
}

TEST_F(AudioInterface, TheClientsVizListenersReachTheBaseUntilUnlistened)
{
    ASSERT_NE(client, nullptr);
    const std::int32_t bySlot = client->listenViz(5, "scope");
    const std::int32_t byName = client->listenViz(-1, "meters");
    // The client numbers its listeners from 1, and these ids are what unlistenViz takes.
    EXPECT_EQ(bySlot, 1);
    EXPECT_EQ(byName, 2);
    EXPECT_EQ(audioBase->getVizListenerCount(), 2);
    EXPECT_EQ(vizCollector->getSlotManager()->getListenerCount(5, "scope"), 1);
    client->unlistenViz(bySlot);
    // The second call with the same id must change nothing; in particular it must not remove the
    // listener by name.
    client->unlistenViz(bySlot);
    EXPECT_EQ(audioBase->getVizListenerCount(), 1);
    EXPECT_EQ(vizCollector->getSlotManager()->getListenerCount(5, "scope"), 0);
    // Released, the client unlistens the rest.
    CObject::destroyObject(client);
    // The "meters" listener was still registered, so its removal comes from destroying the client,
    // which must not be used from here on.
    EXPECT_EQ(audioBase->getVizListenerCount(), 0);
}

TEST_F(AudioInterface, TwoCollectorsOnOneSlotShowTheFirstClaimUntilItGoes)
{
    CObject* defs = shared->findObject("audio.defs");
    const Attributes slotDef = {{"element-size", "1"}, {"converter", "audio.real0"}, {"min-values", "0"},
                                {"max-values", "100"}, {"def-values", "0"}};
    CAudioParam* otherSlot = &collector->getParam("plugin.y.export-slot");
    // The second collector follows a parameter of its own, so the two can claim and leave slots
    // independently.
    otherSlot->setDefinition(&build<CAudioParamDef>(defs, "audio:param", "slot-y", slotDef)->getInfo(), nullptr, {});
    auto* other = build<CAudioVizCollector>(plugin, "audio:viz-collector", "viz-collector-y",
                                            {{"env", "plugin.env"}, {"param-collector", "plugin.param-collector"},
                                             {"export-slot-param", "plugin.y.export-slot"},
                                             {"export-opt-param1", "plugin.y.first"},
                                             {"export-opt-param2", "plugin.y.second"}});
    ASSERT_NE(other, nullptr);
    // The second's texts differ in their first option.
    CAudioParam* firstOption = &collector->getParam("plugin.y.first");
    firstOption->setDefinition(&build<CAudioParamDef>(defs, "audio:param", "first-y", slotDef)->getInfo(), nullptr, {});
    // This parameter is called "first", yet its value appears as opt1=2 in the texts below: the
    // labels are fixed and don't follow the parameter's name.
    firstOption->setValue(2, 0, nullptr, nullptr);
    EXPECT_EQ(other->getSlotManager(), vizCollector->getSlotManager()) << "one table per process";
    // Value 6 is slot 5 for both; the earlier claim is the one shown, to either collector.
    exportSlot->setValue(6, 0, nullptr, nullptr);
    // The order of these two calls decides the result, since the earlier claim on a slot is the
    // one shown.
    otherSlot->setValue(6, 0, nullptr, nullptr);
    const std::vector<std::string> first{"5 6:  ()`opt1=0`opt2=0"};
    EXPECT_EQ(slotNames(*vizCollector), first);
    EXPECT_EQ(slotNames(*other), first);
    // The first collector leaves the slot: the second's claim shows.
    exportSlot->setValue(0, 0, nullptr, nullptr);
    // The list is asked of the first collector and shows the second's claim, because both read the
    // same table.
    EXPECT_EQ(slotNames(*vizCollector), (std::vector<std::string>{"5 6:  ()`opt1=2`opt2=0"}));
    // And claims again: now behind the second.
    exportSlot->setValue(6, 0, nullptr, nullptr);
    // A claim that was given up loses its place: the renewed one queues behind the second
    // collector's, so the shown text stays the same.
    EXPECT_EQ(slotNames(*vizCollector), (std::vector<std::string>{"5 6:  ()`opt1=2`opt2=0"}));
}

TEST_F(AudioInterface, GroupNamesComeFromTheFollowedParameterAndMinusOneIsTheNumberForm)
{
    CObject* defs = shared->findObject("audio.defs");
    CAudioParam* names = &collector->getParam("plugin.g.names");
    // A string parameter holds one name per element, and the element index is the group index.
    names->setDefinition(&build<CAudioParamDef>(defs, "audio:param", "names",
                                                {{"element-size", "1"}, {"data-type", "string"},
                                                 {"converter", "audio.text"}, {"def-values", ""}})
                              ->getInfo(),
                         nullptr, {});
    const char* const texts[] = {"Bass", "Mid", "Top"};
    for (int element = 0; element < 3; ++element)
        names->setString(0, element, texts[element], nullptr, nullptr, {});
    // The fixture's client was built without a names parameter, so this test adds a second
    // connector and client on the same base connector.
    build<CParamInterfaceClientConnectorUni>(ui, "other:param-interface-client-connector-uni", "named-connector",
                                             {{"base-connector", "plugin.audio-connector"}});
    auto* named = build<CAudioInterfaceClient>(ui, "audio:interface-client", "named-client",
                                               {{"client-connector", "ui.named-connector"},
                                                {"group-names-param", "plugin.g.names"}});
    ASSERT_NE(named, nullptr);
    poll(named);
    EXPECT_EQ(text(named->getGroupName(0)), "Bass");
    EXPECT_EQ(text(named->getGroupName(2)), "Top");
    // -1 takes the number form, -1 + 1 = 0, even though names are present.
    EXPECT_EQ(text(named->getGroupName(-1)), "0") << "no element -1 is read";
}

TEST_F(AudioInterface, ASampleRateOvertakenByALaterOneIsDropped)
{
    ASSERT_NE(client, nullptr);
    // The client's own requests are answered first, so no pending reply can mix with the messages
    // delivered below.
    poll(client);
    const auto deliver = [this](std::int32_t sequence, double rate) {
        CParamMessageWriter writer("update-sample-rate");
        writer.writeInt(sequence);
        writer.writeDouble(rate);
        CParamMessage message;
        writer.take(message);
        // Hands the message straight to the client's connector without the base, so the test alone
        // decides the sequence numbers and their order.
        client->getConnector()->receiveBaseData(message);
    };
    deliver(7, 48000);
    EXPECT_EQ(client->sampleRate, 48000.0);
    // Sequence 5 is older than the 7 already taken, so the rate of 96000 is dropped.
    deliver(5, 96000);
    EXPECT_EQ(client->sampleRate, 48000.0) << "5 after 7";
    deliver(7, 88200);
    // Only a smaller sequence counts as outdated; an equal one still replaces the rate.
    EXPECT_EQ(client->sampleRate, 88200.0) << "the same sequence again is current";
}

} // namespace
