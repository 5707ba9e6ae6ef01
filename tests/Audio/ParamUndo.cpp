// The undo history: its maximum, merging, positions and names, and records written back.
#include "ParamTestSupport.h"

#include "Audio/CAudioParamUndo.h"

using namespace paramtest;

namespace {

// Counts the history notices.
class CountingUndo : public CAudioParamUndo {
public:
    void onUndoHistoryChanged() override { ++changes; }
    int changes = 0;
};

class ParamUndo : public ParamFixture {
protected:
    void SetUp() override
    {
        // The base must run first: defineParam needs the collector and the converters it builds.
        ParamFixture::SetUp();
        gain = &defineParam("gain", kGain);
        width = &defineParam("width", kGain);
        objecttest::ensureCreator("test:undo", createObject<CountingUndo>, CObject::registerHandlers);
    }
    CountingUndo* makeUndo(const char* maximum)
    {
        // The undo object is built by tag so that the maximum arrives as attribute text.
        auto* undo = build<CountingUndo>(root, "test:undo", "undo", {{"undo-count-max", maximum}});
        undo->setCollector(collector);
        return undo;
    }
    // A record of one change: gain's group 0 set to value.
    CAudioParamUndoRecord* change(CAudioParam& param, double value, bool canMerge = false, int mergeId = -1,
                                  const char* name = "Change")
    {
        // The caller gets the record and passes it to addUndoRecord; the tests do not delete it
        // themselves.
        auto* record = new CAudioParamUndoRecord(name, canMerge, mergeId);
        CAudioParamLock holder(param, nullptr);
        CAudioParamUpdate update;
        update.format = param.getValues().getFormat();
        update.elementCount = 1;
        update.isReplacing = true;
        update.values = &value;
        // The record travels with the update and picks up the change. The parameter already has
        // its new value when the record reaches addUndoRecord.
        param.applyUpdate(update, &holder, {record, nullptr, false});
        return record;
    }
    std::vector<std::string> names(CAudioParamUndo& undo, int& position)
    {
        COwnedArray<CFlexString> list;
        // Entry 0 is the start line, so position p stands for the state after the first p records.
        undo.getUndoHistory(list, position);
        std::vector<std::string> result;
        for (const CFlexString* name : list)
            result.push_back(text(*name));
        return result;
    }
    double valueOf(CAudioParam& param) { return param.getValues().getValue(0, 0, -1); }

    CAudioParam* gain = nullptr;
    CAudioParam* width = nullptr;
};

TEST_F(ParamUndo, MaximumFromTheAttribute)
{
    // Four is the lowest maximum: a smaller number, an empty text or one that is no number gives
    // 4, while 5 is kept.
    const struct {
        const char* attribute;
        int maximum;
    } cases[] = {{"", 4}, {"0", 4}, {"4", 4}, {"x", 4}, {"5", 5}, {"100", 100}};
    for (const auto& testCase : cases) {
        CountingUndo* undo = makeUndo(testCase.attribute);
        EXPECT_EQ(undo->getMaximum(), testCase.maximum) << testCase.attribute;
        // The next round builds another object of the same name under the same root.
        CObject::destroyObject(undo);
    }
}

TEST_F(ParamUndo, TheOldestRecordGoesAtTheMaximumAndUndoneOnesAtANewRecord)
{
    CountingUndo* undo = makeUndo("5");
    // Seven records against a maximum of 5 push out Steps 1 and 2, so the start of the history
    // becomes the state with value 2.
    for (int step = 1; step <= 7; ++step)
        undo->addUndoRecord(change(*gain, step, false, -1, ("Step " + std::to_string(step)).c_str()));
    int position = 0;
    EXPECT_EQ(names(*undo, position),
              (std::vector<std::string>{"Undo history start", "Step 3", "Step 4", "Step 5", "Step 6", "Step 7"}));
    EXPECT_EQ(position, 5);
    // Position 3 is the state after Steps 3, 4 and 5, so Steps 6 and 7 are now undone.
    undo->setUndoHistoryPos(3, true);
    EXPECT_EQ(valueOf(*gain), 5.0);
    const int changes = undo->changes;
    // The three calls name the current position, one past the end (5) and one below 0.
    undo->setUndoHistoryPos(3, true);
    undo->setUndoHistoryPos(6, true);
    undo->setUndoHistoryPos(-1, true);
    EXPECT_EQ(undo->changes, changes) << "positions that move nothing send nothing";
    // Added at position 3, the record replaces the undone Steps 6 and 7 and moves the position to
    // 4.
    undo->addUndoRecord(change(*gain, 50, false, -1, "New"));
    EXPECT_EQ(names(*undo, position), (std::vector<std::string>{"Undo history start", "Step 3", "Step 4", "Step 5", "New"}));
    EXPECT_EQ(position, 4);
    undo->setUndoHistoryPos(0, false);
    EXPECT_EQ(valueOf(*gain), 2.0) << "back to the state before Step 3";
    undo->setUndoHistoryPos(4, false);
    EXPECT_EQ(valueOf(*gain), 50.0);
}

TEST_F(ParamUndo, RecordsOfOneGestureMerge)
{
    CountingUndo* undo = makeUndo("10");
    // A change of no storable or persistent parameter leaves nothing to record.
    CAudioParam& plain = defineParam("plain", {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"},
                                               {"max-values", "100"}, {"def-values", "5"}});
    undo->addUndoRecord(change(plain, 1));
    int position = -1;
    EXPECT_EQ(names(*undo, position).size(), 1u);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(undo->changes, 0);

    // Equal merge ids on the same parameter join into one entry, which keeps the first name. The
    // two later records send no notice, so the count stays at 1.
    undo->addUndoRecord(change(*gain, 10, true, 7, "Drag"));
    undo->addUndoRecord(change(*gain, 20, true, 7, "Drag again"));
    undo->addUndoRecord(change(*gain, 30, true, 7, "Drag more"));
    EXPECT_EQ(names(*undo, position), (std::vector<std::string>{"Undo history start", "Drag"}));
    EXPECT_EQ(undo->changes, 1);
    // Another merge id, or a gesture that changed another parameter too, starts a new entry.
    undo->addUndoRecord(change(*gain, 40, true, 8, "Other id"));
    CAudioParamUndoRecord* both = change(*gain, 45, true, 8, "Both");
    {
        // The helper makes a new record per call, so the second parameter's change is written out
        // here to land in the same record.
        CAudioParamLock holder(*width, nullptr);
        double value = 3;
        CAudioParamUpdate update;
        update.format = width->getValues().getFormat();
        update.elementCount = 1;
        update.isReplacing = true;
        update.values = &value;
        width->applyUpdate(update, &holder, {both, nullptr, false});
    }
    undo->addUndoRecord(both);
    EXPECT_EQ(names(*undo, position), (std::vector<std::string>{"Undo history start", "Drag", "Other id", "Both"}));
    // Undoing "Both" and "Other id" leaves the last value of the merged drag, 30, and returns
    // width to its default.
    undo->setUndoHistoryPos(1, false);
    EXPECT_EQ(valueOf(*gain), 30.0);
    EXPECT_EQ(valueOf(*width), 5.0);
    undo->setUndoHistoryPos(0, false);
    EXPECT_EQ(valueOf(*gain), 5.0) << "the merged record keeps the first before values";
}

TEST_F(ParamUndo, ItemValuesAndCopiesOfTheHistory)
{
    CAudioParam& title = defineParam("title", {{"element-size", "1"}, {"data-type", "string"}, {"converter", "audio.text"},
                                               {"def-values", "Gray"}, {"is-storable", "true"}});
    CountingUndo* undo = makeUndo("5");
    auto* record = new CAudioParamUndoRecord("Rename", false, -1);
    // Two changes go into one record: undoing it gives the text before the first, "Gray", and
    // redoing it the text after the second, "Forest".
    title.setString(0, 0, "Ocean", nullptr, nullptr, {record, nullptr, false});
    title.setString(0, 0, "Forest", nullptr, nullptr, {record, nullptr, false});
    undo->addUndoRecord(record);
    CAudioParamUndoList* copy = nullptr;
    undo->copyHistory(copy);
    ASSERT_NE(copy, nullptr);
    undo->setUndoHistoryPos(0, false);
    EXPECT_EQ(text(title.getString(0, 0)), "Gray");
    // The copy's snapshots hold their own items.
    CAudioParamUndoList* previous = nullptr;
    // The copy was taken at position 1, and that position comes back with it although the live
    // history stood at 0. The list swapped out belongs to the test, which deletes it below.
    undo->swapHistory(previous, copy);
    EXPECT_EQ(copy, nullptr);
    int position = 0;
    EXPECT_EQ(names(*undo, position).size(), 2u);
    EXPECT_EQ(position, 1);
    undo->setUndoHistoryPos(0, false);
    undo->setUndoHistoryPos(1, false);
    EXPECT_EQ(text(title.getString(0, 0)), "Forest");
    delete previous;
    // Edited-element keys keep eight bits of the group.
    CAudioParamUndoRecord keys("Keys", false, -1);
    // Group 257 is 256 + 1, so its low eight bits are 1 and both calls give the key 2 * 256 + 1 =
    // 513: one entry, not two.
    keys.addEditedElement("title", 1, 2, title);
    keys.addEditedElement("title", 257, 2, title);
    CInlineArray<const CTreeMap<std::int32_t, CAudioParam*>*> maps;
    keys.getEditedElements(maps);
    ASSERT_EQ(maps.count(), 1);
    EXPECT_EQ(maps[0]->count(), 1);
    EXPECT_EQ(maps[0]->first()->key, (2 << 8) | 1);
}

} // namespace
