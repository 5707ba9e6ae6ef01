// Run-time parameters: the gap, reset, load and definition rules, what listeners see, the pending
// list of the collector, and shared parameters in application data.
#include "ParamTestSupport.h"

#include "Audio/CPendingParamUpdate.h"
#include "Core/Streams/CompressedRecord.h"

using namespace paramtest;

namespace {

// Changes parameters through updates, setters, resets, loads and definitions, and checks the
// stored values, the notifications sent and the nodes waiting in the collector's pending list.
// ParamListener attaches to one parameter for its own lifetime and keeps a Seen for each
// notification, so where it is declared decides which changes it counts. Node merging is first
// checked alone, case by case, and then through the collector, where counts are taken relative to
// the nodes already waiting. The last test ties parameters to items of an application-data store
// in a temporary folder and follows changes in both directions.
struct Seen {
    int group, offset, count;
    bool isReplacing;
    const void* source;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    // The source takes part in the comparison but is not printed.
    return out << "{" << seen.group << ", " << seen.offset << ", " << seen.count << ", " << seen.isReplacing << "}";
}

// Records every notification of one parameter.
class ParamListener : public CUpdateListener {
public:
    ParamListener(CAudioParamCollector& collector, CAudioParam& param) { attach(&collector, &param); }
    // Detaching here keeps the parameter from notifying a listener that is gone.
    ~ParamListener() override { attach(nullptr, nullptr); }
    void onUpdate(const CUpdateInfo* info) override
    {
        // The cast relies on the sender: a listener attached to a parameter receives
        // CAudioParamNotification objects.
        const auto* notification = static_cast<const CAudioParamNotification*>(info);
        const CAudioParamUpdate& update = *notification->update;
        // The range is copied but not the values, which the tests read from the parameter
        // afterwards.
        seen.push_back({update.group, update.elementOffset, update.elementCount, update.isReplacing, update.source});
    }
    std::vector<Seen> seen;
};

// The format is fixed to one number per element, so the result suits parameters such as those made
// from kGain. The values stay with the caller.
CAudioParamUpdate numberUpdate(const CAudioParam& param, int group, int offset, int count, bool isReplacing,
                               const double* values)
{
    CAudioParamUpdate update;
    update.group = group;
    update.elementOffset = offset;
    update.elementCount = count;
    update.isReplacing = isReplacing;
    update.format = {1, CAudioParamFormat::kTypeNumber, false, false};
    update.values = values;
    return update;
}

class ParamValues : public ParamFixture {};

TEST_F(ParamValues, NewNamesMakeEmptyParametersOnce)
{
    CAudioParam& param = collector->getParam("plugin.x");
    EXPECT_EQ(&collector->getParam("plugin.x"), &param);
    EXPECT_EQ(param.getDescription(), nullptr);
    EXPECT_FALSE(param.getValues().hasFormat());
    EXPECT_EQ(text(param.getName()), "plugin.x");
    // Without a description only whole-storage updates reach the storage, but listeners hear all.
    ParamListener listener(*collector, param);
    const double value[] = {3};
    param.applyUpdate(numberUpdate(param, 0, 0, 1, true, value), nullptr, {});
    EXPECT_FALSE(param.getValues().hasFormat());
    EXPECT_EQ(listener.seen.size(), 1u);
}

TEST_F(ParamValues, AGapIsFilledWithDefaultsInTheSameUpdate)
{
    CAudioParam& param = defineParam("gain", {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"},
                                              {"max-values", "100"}, {"def-values", "1,2,3"}});
    const double twoValues[] = {10, 20};
    param.applyUpdate(numberUpdate(param, 0, 0, 2, true, twoValues), nullptr, {});
    // Attached after the first update, the listener sees the gap update as its first.
    ParamListener listener(*collector, param);
    const double five[] = {50};
    // Elements 2 to 4 are missing. Element 2 takes its default, 3; elements 3 and 4 lie past the
    // three defaults and take element 0, which is 1. Listeners get one update from offset 2 with 3
    // + 1 = 4 elements.
    param.applyUpdate(numberUpdate(param, 0, 5, 1, false, five), nullptr, {});
    EXPECT_EQ(listener.seen, (std::vector<Seen>{{0, 2, 4, false, nullptr}}));
    EXPECT_EQ(groupValues(param.getValues(), 0), (std::vector<double>{10, 20, 3, 1, 1, 50}));
    // setValue leaves the group with one element; an update beyond the element bound is ignored.
    param.setValue(7, 0, nullptr, nullptr);
    EXPECT_EQ(groupValues(param.getValues(), 0), (std::vector<double>{7}));
    LogRecorder log;
    // The offset equals the maximum count, so the element would lie one past the last index
    // allowed. The next update fails on its group instead.
    param.applyUpdate(numberUpdate(param, 0, param.getValues().getFormat().getMaxElementCount(), 1, false, five), nullptr, {});
    param.applyUpdate(numberUpdate(param, 12345, 0, 1, false, five), nullptr, {});
    EXPECT_EQ(groupValues(param.getValues(), 0), (std::vector<double>{7}));
    EXPECT_EQ(param.getValues().getGroupCount(), 1);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(listener.seen.size(), 2u) << "ignored updates are not notified";
}

TEST_F(ParamValues, SettersKeepToTheirTypes)
{
    CAudioParam& gain = defineParam("gain", kGain);
    CAudioParam& title = defineParam("title", {{"element-size", "1"}, {"data-type", "string"}, {"converter", "audio.text"},
                                               {"def-values", "Untitled"}});
    CAudioParam& pair = defineParam("pair", {{"element-size", "2"}, {"converter", "audio.real2"}, {"converter2", "audio.real2"},
                                             {"min-values", "0 0"}, {"max-values", "1 1"}, {"def-values", "0 1"}});
    ParamListener gainListener(*collector, gain);
    // On a parameter of numbers the call changes nothing and notifies nobody, and reading a text
    // from it gives an empty one.
    gain.setString(0, 0, "text", nullptr, nullptr, {});
    EXPECT_TRUE(gainListener.seen.empty());
    EXPECT_EQ(text(gain.getString(0, 0)), "");
    EXPECT_EQ(text(title.getString(0, 0)), "Untitled");
    // Element 1 lies in the gap before index 2 and past the single default, so it becomes
    // "Untitled" too.
    title.setString(0, 2, "third", nullptr, nullptr, {});
    EXPECT_EQ(groupTexts(title.getValues(), 0), (std::vector<std::string>{"Untitled", "Untitled", "third"}));
    // One double cannot fill an element of two: nothing changes, a line is logged.
    LogRecorder log;
    ParamListener pairListener(*collector, pair);
    pair.setValue(0.5, 0, nullptr, nullptr);
    EXPECT_EQ(groupValues(pair.getValues(), 0), (std::vector<double>{0, 1}));
    EXPECT_TRUE(pairListener.seen.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    // The log line ends with the name of the parameter it concerns.
    EXPECT_EQ(log.lines[0], "setValue ignored: parameter elements hold 2 values. // pair");
}

TEST_F(ParamValues, ResetsAndDefinitions)
{
    CAudioParam& param = defineParam("bands", {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"},
                                               {"max-values", "100"}, {"def-values", "1,2;30,40,50;60"}});
    EXPECT_EQ(param.getValues().getGroupCount(), 3);
    EXPECT_EQ(groupValues(param.getValues(), 1), (std::vector<double>{30, 40, 50}));
    EXPECT_EQ(groupValues(param.getValues(), 2), (std::vector<double>{60}));
    const double values[] = {9, 9, 9, 9, 9};
    // Five elements go into a group whose definition has three, so that the later resets show both
    // what they change and what they leave.
    param.applyUpdate(numberUpdate(param, 1, 0, 5, true, values), nullptr, {});
    // One element of another group takes default element 0 of the values, whatever its index.
    param.resetToDefaultValues(1, 4, false, nullptr, {});
    EXPECT_EQ(groupValues(param.getValues(), 1), (std::vector<double>{9, 9, 9, 9, 1}));
    // With the last argument false, the element comes from the definition's own group 1, {30, 40,
    // 50}, where index 1 is 40.
    param.resetToGroupDefaults(1, 1, nullptr, {}, false);
    EXPECT_EQ(groupValues(param.getValues(), 1), (std::vector<double>{9, 40, 9, 9, 1}));
    // With true, the group's own values are passed over for default element 0, which is 1. It is
    // not the 2 that stands at the same index in the defaults.
    param.resetToGroupDefaults(1, 1, nullptr, {}, true);
    EXPECT_EQ(groupValues(param.getValues(), 1), (std::vector<double>{9, 1, 9, 9, 1}));
    // Index -1 resets the whole group, which also cuts it from five elements back to three.
    param.resetToGroupDefaults(1, -1, nullptr, {}, false);
    EXPECT_EQ(groupValues(param.getValues(), 1), (std::vector<double>{30, 40, 50}));
    // The same definition again keeps user changes; another one replaces every group.
    param.applyUpdate(numberUpdate(param, 2, 0, 1, true, values), nullptr, {});
    param.setDefinition(param.getDescription(), nullptr, {});
    EXPECT_EQ(groupValues(param.getValues(), 2), (std::vector<double>{9}));
    // The new definition has one group, so groups 1 and 2 disappear along with the user's changes.
    param.setDefinition(&define("other", kGain), nullptr, {});
    EXPECT_EQ(param.getValues().getGroupCount(), 1);
    EXPECT_EQ(groupValues(param.getValues(), 0), (std::vector<double>{5}));
    // An element list of the whole storage grows only by the next element.
    LogRecorder log;
    // The storage has one default element, so 1 is the next index: 3 is refused with a log line,
    // and the call below with 1 is accepted.
    param.resetToDefaultValues(9999, 3, true, nullptr, {});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Unexpected Element 3 (expected 1), param 'bands'. // bands");
    param.resetToDefaultValues(9999, 1, true, nullptr, {});
    EXPECT_EQ(param.getValues().getDefaultElementCount(), 2);
}

TEST_F(ParamValues, SavedBlobsLoadBackByGroupAndElement)
{
    CAudioParam& param = defineParam("gain", kGain);
    const double values[] = {11, 12, 13};
    param.applyUpdate(numberUpdate(param, 0, 0, 3, true, values), nullptr, {});
    // Pointer values + 2 makes 13 the single element of group 1.
    param.applyUpdate(numberUpdate(param, 1, 0, 1, true, values + 2), nullptr, {});
    CInlineBuf<std::uint8_t> all, groupOne, empty;
    // Index -1 saves all groups, another index that group alone.
    param.save(all, nullptr, -1);
    param.save(groupOne, nullptr, 1);
    // Replacing from offset 0 with no elements creates group 3 as an empty group. No values are
    // needed for a count of 0.
    param.applyUpdate(numberUpdate(param, 3, 0, 0, true, nullptr), nullptr, {});
    param.save(empty, nullptr, 3);

    CAudioParam& copy = defineParam("copy", kGain);
    ParamListener listener(*collector, copy);
    ASSERT_EQ(takeFirstLine(copy.load(all, nullptr, false, {}, -1, -1, true)), "");
    EXPECT_EQ(groupValues(copy.getValues(), 0), (std::vector<double>{11, 12, 13}));
    EXPECT_EQ(groupValues(copy.getValues(), 1), (std::vector<double>{13}));
    // The load of two groups is notified once per group.
    EXPECT_EQ(listener.seen.size(), 2u);
    // The saved group holds one value, 13, and goes to element 1 of group 0. With the last
    // argument false the element after it stays.
    ASSERT_EQ(takeFirstLine(copy.load(groupOne, nullptr, false, {}, 0, 1, false)), "");
    EXPECT_EQ(groupValues(copy.getValues(), 0), (std::vector<double>{11, 13, 13}));
    // An empty loaded group resets the target to its defaults instead.
    ASSERT_EQ(takeFirstLine(copy.load(empty, nullptr, false, {}, 0, -1, true)), "");
    EXPECT_EQ(groupValues(copy.getValues(), 0), (std::vector<double>{5}));
    LogRecorder log;
    // A misplaced element is not an error of the load: the chain stays empty and a log line tells
    // of it.
    ASSERT_EQ(takeFirstLine(copy.load(groupOne, nullptr, false, {}, 9999, 3, true)), "");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Unexpected LoadElement 3 (expected 1). // copy");
    // Values out of range are clamped; a damaged blob fails with the parameter's name.
    const double tooLarge[] = {1000};
    param.applyUpdate(numberUpdate(param, 0, 0, 1, true, tooLarge), nullptr, {});
    param.save(all, nullptr, 0);
    ASSERT_EQ(takeFirstLine(copy.load(all, nullptr, false, {}, 0, -1, true)), "");
    EXPECT_EQ(groupValues(copy.getValues(), 0), (std::vector<double>{100}));
    CInlineBuf<std::uint8_t> truncated = all;
    truncated.resize(all.size() - 3);
    CErrorChain* error = copy.load(truncated, nullptr, false, {}, 0, -1, true);
    const std::vector<std::string> lines = objecttest::takeLines(error);
    // The size is asserted first because lines.back() needs an entry. The parameter's name is in
    // the last line of the chain, after the cause.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.back().find("// copy"), std::string::npos) << lines.back();
}

TEST(PendingParamUpdates, MergeRangesThatTouchOrOverlap)
{
    CAudioParam param;
    // Node [o, o + t) with isReplacing, then an update [m, m + c): merged or not, and the node after.
    const struct {
        int o, t;
        bool nodeReplacing;
        int m, c;
        bool isReplacing;
        bool merges;
        int offset, count;
        std::vector<double> values;
        bool replacingAfter;
    } cases[] = {
        {0, 4, false, 4, 2, false, true, 0, 6, {0, 1, 2, 3, 10, 11}, false},
        {0, 4, false, 6, 2, false, false, 0, 4, {0, 1, 2, 3}, false},
        {0, 4, false, 1, 2, false, true, 0, 4, {0, 10, 11, 3}, false},
        {0, 4, false, 1, 1, true, true, 0, 2, {0, 10}, true},
        {2, 2, false, 0, 2, false, true, 0, 4, {10, 11, 2, 3}, false},
        {2, 2, false, 0, 1, false, false, 2, 2, {2, 3}, false},
        {2, 2, false, 1, 2, false, true, 1, 3, {10, 11, 3}, false},
        {2, 2, true, 0, 6, false, true, 0, 6, {10, 11, 12, 13, 14, 15}, true},
        {2, 4, false, 1, 1, true, true, 1, 1, {10}, true},
    };
    // Node values equal their element index and update values start at 10, so the result shows
    // which side supplied an element. A gap prevents merging: [2, 4) and [0, 1) leave element 1
    // open. A replacing update cuts what follows it: [2, 6) with one element at 1 ends as {10}.
    // After a merge the node is replacing if either side was.
    for (const auto& testCase : cases) {
        std::vector<double> nodeValues;
        for (int index = 0; index < testCase.t; ++index)
            nodeValues.push_back(index + testCase.o);
        CPendingParamUpdate node(param, numberUpdate(param, 0, testCase.o, testCase.t, testCase.nodeReplacing, nodeValues.data()));
        std::vector<double> updateValues;
        for (int index = 0; index < testCase.c; ++index)
            updateValues.push_back(10 + index);
        const bool merged = node.merge(numberUpdate(param, 0, testCase.m, testCase.c, testCase.isReplacing, updateValues.data()));
        const std::string label = "[" + std::to_string(testCase.o) + "+" + std::to_string(testCase.t) + "] <- [" +
                                  std::to_string(testCase.m) + "+" + std::to_string(testCase.c) + "]";
        // The fields below are checked for refused merges as well, where the node must be left as
        // it was.
        EXPECT_EQ(merged, testCase.merges) << label;
        EXPECT_EQ(node.elementOffset, testCase.offset) << label;
        EXPECT_EQ(node.elementCount, testCase.count) << label;
        EXPECT_EQ(std::vector<double>(node.values.begin(), node.values.end()), testCase.values) << label;
        EXPECT_EQ(node.isReplacing, testCase.replacingAfter) << label;
    }
}

TEST_F(ParamValues, TheCollectorKeepsOnePendingNodePerGroupOfABurst)
{
    CAudioParam& gain = defineParam("gain", kGain);
    CAudioParam& other = defineParam("other", kGain);
    // The definitions have already queued nodes, so the counts below are relative to this one.
    const int before = collector->getPending()->count();
    for (int step = 0; step < 50; ++step)
        gain.setValue(step, 0, nullptr, nullptr);
    EXPECT_EQ(collector->getPending()->count(), before + 1);
    const double values[] = {1, 2};
    // The group has one element, so the gap fill widens the update to elements 1 to 5, which
    // touches the waiting node for element 0.
    gain.applyUpdate(numberUpdate(gain, 0, 4, 2, false, values), nullptr, {});
    EXPECT_EQ(collector->getPending()->count(), before + 1) << "a gap fill makes the update adjacent";
    // A whole-storage update is never merged and hides earlier nodes from later merges.
    gain.setDefinition(&define("gain2", kGain), nullptr, {});
    const int afterWhole = collector->getPending()->count();
    EXPECT_EQ(afterWhole, before + 2);
    // The whole-storage node now lies between this change and the earlier node of group 0, so a
    // new node is needed to keep the order.
    gain.setValue(3, 0, nullptr, nullptr);
    EXPECT_EQ(collector->getPending()->count(), afterWhole + 1);
    // A node belongs to one parameter and one group, so a change of another parameter gets its
    // own.
    other.setValue(3, 1, nullptr, nullptr);
    EXPECT_EQ(collector->getPending()->count(), afterWhole + 2);
    // Immediate hand-offs go to the processing copy only (given its format by an immediate definition).
    CAudioParam& fast = collector->getParam("fast");
    // The third member of the last argument asks for the immediate hand-off, and the pending count
    // stays the same through both calls.
    fast.setDefinition(&define("fast", kGain), nullptr, {nullptr, nullptr, true});
    fast.applyUpdate(numberUpdate(fast, 0, 0, 1, true, values), nullptr, {nullptr, nullptr, true});
    EXPECT_EQ(collector->getPending()->count(), afterWhole + 2);
    EXPECT_EQ(groupValues(fast.getProcessingCopy(), 0), (std::vector<double>{1}));

    // Merging a caller's list: nodes join the latest node of their pair, a whole-storage node
    // ends the pair's merging.
    CPendingParamUpdateList list, other2;
    list.appendCopy(gain, numberUpdate(gain, 0, 0, 2, false, values));
    other2.appendCopy(gain, numberUpdate(gain, 0, 2, 1, false, values));
    CAudioParamUpdate whole = numberUpdate(gain, 9999, 0, 1, true, values);
    other2.appendCopy(gain, whole);
    other2.appendCopy(gain, numberUpdate(gain, 0, 3, 1, false, values));
    // The first node joins [0, 2) and makes it three elements long. The whole-storage node is
    // appended, and the last node, though it would touch at element 3, stays separate behind it:
    // three nodes in all.
    list.mergeList(other2);
    EXPECT_TRUE(other2.isEmpty());
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.getHead()->elementCount, 3);
}

TEST_F(ParamValues, SharedParametersFollowTheirItems)
{
    // Must come before the first use of a store, since it points the stores at the temporary
    // folder.
    TempAppData appData;
    CAudioParam& title = defineParam("plugin.title", {{"element-size", "1"}, {"data-type", "string"},
                                                      {"converter", "audio.text"}, {"def-values", "Gray"}});
    CAudioParam& gain = defineParam("plugin.gain", kGain);
    CAudioParam& blob = defineParam("plugin.blob", {{"element-size", "1"}, {"data-type", "raw"}, {"converter", "audio.text"},
                                                    {"def-values", ""}});
    CAppData& store = CAppDataLocal::instance();
    // The item exists before the parameter is tied to it, so gain starts with 42.5 and not with
    // its default.
    store.writeString("gain-item", "42.5", nullptr);
    collector->addSharedParam("plugin.title", store, "title-item");
    collector->addSharedParam("plugin.gain", store, "gain-item");
    collector->addSharedParam("plugin.blob", store, "blob-item");
    EXPECT_EQ(text(collector->getSharedParams()[0]->getDefaultText()), "Gray");
    // The default 5 is turned into text by the converter with two decimals.
    EXPECT_EQ(text(collector->getSharedParams()[1]->getDefaultText()), "5.00");
    EXPECT_EQ(text(title.getString(0, 0)), "Gray") << "the missing item gives the default text";
    EXPECT_EQ(groupValues(gain.getValues(), 0), (std::vector<double>{42.5}));
    // A raw element is the id of an item too, so the bytes are looked up in the storage's data.
    EXPECT_EQ(blob.getValues().getData().getRaw(int(groupValues(blob.getValues(), 0)[0])).size(), 0);

    // A change of the parameter writes the item; the store's notice of that write is not read back.
    ParamListener listener(*collector, title);
    title.setString(0, 0, "Ocean", nullptr, nullptr, {});
    CFlexString stored;
    store.readString(stored, "title-item", "");
    EXPECT_EQ(text(stored), "Ocean");
    // One notice for "Ocean" shows that the item just written did not come back as a second
    // change.
    EXPECT_EQ(listener.seen.size(), 1u);
    gain.setValue(12.345, 0, nullptr, nullptr);
    store.readString(stored, "gain-item", "");
    EXPECT_EQ(text(stored), "12.35") << "written in the converter's full form";
    CInlineBuf<std::uint8_t> bytes;
    bytes.allocate(3);
    bytes[0] = 1, bytes[1] = 2, bytes[2] = 3;
    blob.setRaw(0, 0, bytes, nullptr, nullptr, {});
    CInlineBuf<std::uint8_t> storedBytes;
    store.read("blob-item", storedBytes, recordIdAppData, false);
    EXPECT_EQ(storedBytes.size(), 3);

    // A write by someone else reaches the parameter.
    store.writeString("title-item", "Forest", nullptr);
    EXPECT_EQ(text(title.getString(0, 0)), "Forest");
    // The two notices are the parameter's own change and the one from the store. The second
    // carries the shared parameter object as its source, so listeners can tell them apart.
    EXPECT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(listener.seen.back().source, collector->getSharedParams()[0]);
}

} // namespace
