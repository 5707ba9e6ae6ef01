// The parameter bridge, UI parameters on it and the group selector against the in-process base of
// the parameter link: what the owner receives, the undo records it keeps and what comes back.
#include "Other/ParamInterface/ParamLinkTestSupport.h"

#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Binding/CUIParamUndoGroup.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Lists/CValueList.h"
#include "UI/UICreators.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace linktest;

// Names the groups as a stereo pair would: Mid, Side, Left, Right.
class CNamingClient : public CParamInterfaceClient {
public:
    // Group indices are zero-based here, so 2 gives "Left". The range check keeps a negative or
    // too large group from reading outside the table; such a group gets "?".
    CFlexString getGroupName(std::int32_t group) const override
    {
        static const char* const kNames[] = {"Mid", "Side", "Left", "Right"};
        return CFlexString(group >= 0 && group < 4 ? kNames[group] : "?");
    }
};

// A manual-mode owner recording each change with the first value its UI parameter then reads.
class CChangeProbe : public CObject, public CUIParamUpdateHandler {
public:
    // Writes one entry per call as offset, "+", count and value, so one element at offset 0 whose
    // value is 20 gives "0+1 20". The value is read back from the parameter, not taken from the
    // call, which shows what an owner sees at that moment. It comes from element 0 whatever the
    // offset, and is cut to an integer.
    CErrorChain* onUIParamChange(CUIParam& param, std::int32_t offset, std::int32_t count) override
    {
        changes.push_back(std::to_string(offset) + "+" + std::to_string(count) + " " +
                          std::to_string(int(param.getValues(0)[0])));
        // Runs after the entry is stored, so a hook that looks for the first change tests for a
        // size of 1, not 0.
        if (onChange)
            onChange();
        return nullptr;
    }
    std::vector<std::string> changes;
    std::function<void()> onChange;
};

// Adds a four-group pair, two more parameters and a client that names its groups to the link
// fixture. Bridges find the client by the path "ui.client", so its object name matters.
class ParamBridges : public ParamLinkFixture {
protected:
    void SetUp() override
    {
        ParamLinkFixture::SetUp();
        // The table ends at the row whose create is null. The rfind call with position 0 is a
        // prefix test, so "ui:param-bridge" and "ui:param-group-selector" both pass, while
        // "ui:ui-param" and the manual value list have to be named separately.
        for (const CCreatorEntry* row = kUiViewCreators; row->create; ++row)
            if (std::string(row->tag).rfind("ui:param", 0) == 0 || std::string(row->tag) == "ui:ui-param" ||
                std::string(row->tag) == "ui:value-list-manual")
                objecttest::ensureCreator(row->tag, row->create, row->registerHandlers);
        objecttest::ensureCreator("test:naming-client", createObject<CNamingClient>,
                                  CParamInterfaceClient::registerHandlers);
        objecttest::ensureCreator("test:change-probe", createObject<CChangeProbe>, CObject::registerHandlers);
        CObject* defs = CObject::getSharedObject()->findChild("audio")->findChild("defs");
        // Two values of one element, one range given backwards; a single-group parameter.
        define(defs, "plugin.c.unit", "unit",
               {{"element-size", "2"}, {"converter", "audio.real0"}, {"converter2", "audio.real0"},
                {"min-values", "0 1"}, {"max-values", "1 0"}, {"def-values", "0 0"}, {"visual-name", "Mix"},
                {"is-single-group", "true"}, {"is-storable", "true"}});
        define(defs, "plugin.c.group", "group",
               {{"element-size", "1"}, {"converter", "audio.real0"}, {"min-values", "-10"}, {"max-values", "10"},
                {"def-values", "0"}});
        // The tests address groups 0 to 3, which are also the four indices the naming client has a
        // name for.
        pair->getValues().setGroupCount(4);
        build<CParamInterfaceClientConnectorUni>(ui, "other:param-interface-client-connector-uni", "connector",
                                                 {{"base-connector", "plugin.base-connector"}});
        // Built after the connector, which it refers to by path, and then polled so that the link
        // has handled its messages before a test adds a bridge.
        client = build<CParamInterfaceClient>(ui, "test:naming-client", "client", {{"client-connector", "ui.connector"}});
        poll(client);
    }
    // Builds the definition object under defs and hands the parameter the address of the info
    // inside that object, so the definition stays in the shared tree during the test.
    void define(CObject* defs, const char* paramName, const char* defName, Attributes attributes)
    {
        collector->getParam(paramName).setDefinition(
            &build<CAudioParamDef>(defs, "audio:param", defName, attributes)->getInfo(), nullptr, {});
    }
    // The description reaches the bridge through the client's messages, so the poll has to come
    // between building the bridge and using it. A missing description is reported with an EXPECT,
    // because an ASSERT can't be used in a function that returns a value; the caller gets the
    // pointer either way.
    CParamBridge* addBridge(const char* childName, const char* paramName)
    {
        auto* bridge = build<CParamBridge>(ui, "ui:param-bridge", childName,
                                           {{"interface-client", "ui.client"}, {"param", paramName}});
        poll(client);
        EXPECT_TRUE(bridge && bridge->hasDescription()) << paramName;
        return bridge;
    }
    // Polls first, because a record made by the last edit shows up in the client's history only
    // after the messages have been handled. The newest record is the last in the list.
    std::string lastRecordName()
    {
        poll(client);
        const auto& names = client->getHistoryNames();
        return names.count() ? text(*names[names.count() - 1]) : "";
    }
    // Copies the values out of the owner's parameter, not the bridge's. The factor 2 is the
    // element size, so this fits only parameters with two values per element, such as the pair and
    // "plugin.c.unit"; with "plugin.c.group" it would read past the end.
    static std::vector<double> groupValues(CAudioParam* param, int group)
    {
        const double* values = param->getValues().getGroupValues(group);
        const int count = param->getValues().getElementCount(group) * 2;
        return std::vector<double>(values, values + count);
    }

    CParamInterfaceClient* client = nullptr;
};

TEST_F(ParamBridges, AnElementBeyondTheEndSendsTheGapWithItsDefaults)
{
    CParamBridge* bridge = addBridge("bridge", "plugin.c.pair");
    ASSERT_EQ(bridge->getElementCount(0), 1);
    // The defaults "1 2;3 4" are one element for each of two groups: a gap takes the first's.
    bridge->setValues(0, 2, {70, 80, 0, 0});
    // The group had one element, so writing element 2 leaves element 1 as the gap. It is sent
    // along as 1, 2 and the owner ends up with three whole elements.
    EXPECT_EQ(groupValues(pair, 0), (std::vector<double>{1, 2, 1, 2, 70, 80}));
    bridge->setValues(0, 5, {90, 95, 0, 0});
    // The same again from a length of three: elements 3 and 4 are filled with 1, 2, and the
    // earlier 70, 80 stay as they were.
    EXPECT_EQ(groupValues(pair, 0), (std::vector<double>{1, 2, 1, 2, 70, 80, 1, 2, 1, 2, 90, 95}));
    EXPECT_EQ(bridge->getElementCount(0), 6);
    EXPECT_EQ(bridge->getValues(0, 5)[1], 95);

    // A negative group reads the defaults and sends nothing; values outside the range are clamped.
    EXPECT_EQ(bridge->getValues(-1, 1)[1], 2);
    // Element 5 lies beyond the single default element of a group, and the read still gives that
    // element's second value, 2.
    EXPECT_EQ(bridge->getValues(-1, 5)[1], 2);
    bridge->setValues(-1, 0, {50, 50, 0, 0});
    // The pair's range ends at 0 and 100, so 150 becomes 100 and -5 becomes 0.
    bridge->setValues(1, 0, {150, -5, 0, 0});
    EXPECT_EQ(groupValues(pair, 1), (std::vector<double>{100, 0}));
    // Group 0 still starts with its default 1, so neither the write to group -1 nor the one to
    // group 1 ended up there.
    EXPECT_EQ(groupValues(pair, 0)[0], 1);
}

// The second value runs from a minimum of 1 to a maximum of 0, so its lower bound is the smaller
// of the two and not simply the minimum.
TEST_F(ParamBridges, BothOrdersOfARangeClampAndASingleGroupIgnoresTheGroup)
{
    CParamBridge* bridge = addBridge("bridge", "plugin.c.unit");
    CAudioParam& unit = collector->getParam("plugin.c.unit");
    // Group 3 is given on purpose: the parameter is single-group, so the write lands in group 0,
    // with both values clamped from 1.5 to 1.
    bridge->setValues(3, 0, {1.5, 1.5, 0, 0});
    EXPECT_EQ(groupValues(&unit, 0), (std::vector<double>{1, 1}));
    bridge->setValues(0, 0, {-0.5, -0.5, 0, 0});
    // Reading through group 2 reaches the same single group and finds -0.5 clamped to 0 for both
    // directions of the range.
    EXPECT_EQ(bridge->getValues(2, 0)[0], 0);
    EXPECT_EQ(bridge->getValues(2, 0)[1], 0);
}

// A record's name is built from the parameter's visual name, the kind of action and the groups in
// parentheses. The cases differ in where the groups come from.
TEST_F(ParamBridges, UndoRecordsNameTheGroups)
{
    CParamBridge* gain = addBridge("gain", "plugin.c.pair");
    CInlineArray<std::int32_t> groups;
    groups.append(2);
    groups.append(3);
    // The list of groups decides the name, not the first argument: group 0 would be Mid, yet the
    // record names Left and Right. Right is named although only group 2 is written.
    gain->beginGesture(0, false, -1, groups, false);
    gain->setValues(2, 0, {10, 10, 0, 0});
    gain->endGesture();
    EXPECT_EQ(lastRecordName(), "Gain change (Left, Right)");
    // With an empty list the group argument itself is named, here 1 for Side.
    gain->beginGesture(1, false, -1, {}, false);
    gain->setValues(1, 0, {10, 10, 0, 0});
    gain->endGesture();
    EXPECT_EQ(lastRecordName(), "Gain change (Side)");
    // A reset makes its own record without beginGesture and endGesture around it, and afterwards
    // the bridge holds no record, which the id -1 shows.
    gain->reset(2, -1, -1, true, false);
    EXPECT_EQ(lastRecordName(), "Gain reset (Left)");
    EXPECT_EQ(gain->getUndoId(), -1);

    CParamBridge* mix = addBridge("mix", "plugin.c.unit");
    // The same two groups are passed as before, but a single-group parameter leaves the
    // parentheses out of both the change and the reset name.
    mix->beginGesture(2, false, -1, groups, false);
    mix->setValues(0, 0, {1, 1, 0, 0});
    mix->endGesture();
    EXPECT_EQ(lastRecordName(), "Mix change");
    mix->reset(2, -1, -1, true, false);
    EXPECT_EQ(lastRecordName(), "Mix reset");
}

TEST_F(ParamBridges, AWrongFormatIsDroppedAndOwnChangesApplyBeforeTheEcho)
{
    CParamBridge* bridge = addBridge("bridge", "plugin.c.pair");
    auto* owner = build<CChangeProbe>(ui, "test:change-probe", "owner", {});
    build<CUIParam>(owner, "ui:ui-param", "ui-param", {{"bridge", "ui.bridge"}, {"group-selector", "1"}});
    // Drops whatever was recorded while the parameter was being bound, so that later entries come
    // only from the updates sent below.
    owner->changes.clear();

    const double single[] = {42};
    CAudioParamUpdate update;
    update.group = 1;
    update.format = bridge->getDescription()->getFormat();
    // The rest of the format is the bridge's own; one value per element instead of two is enough
    // to have the whole update dropped. Group 1 keeps its default 3, and the owner hears nothing.
    update.format.elementSize = 1;
    update.elementCount = 1;
    update.values = single;
    bridge->updateParam(update);
    EXPECT_TRUE(owner->changes.empty());
    EXPECT_EQ(bridge->getValues(1, 0)[0], 3);

    // The owner's echo is still queued when the owner of the UI parameter first hears of it.
    std::vector<std::string> queuedAtFirstChange;
    // Looks at the queue only on the first change. A later one may come after the echo has been
    // taken out, and would overwrite the evidence.
    owner->onChange = [&] {
        if (owner->changes.size() == 1)
            queuedAtFirstChange = queuedNames(client->getClientId());
    };
    bridge->sendValues(1, 0, 1, std::vector<double>{20, 30}.data(), false, true);
    ASSERT_FALSE(owner->changes.empty());
    EXPECT_EQ(owner->changes[0], "0+1 20");
    // The UI parameter already read 20 while the echo was waiting in the queue, so the new value
    // came from the bridge's own copy and not from the owner's answer.
    EXPECT_EQ(queuedAtFirstChange, (std::vector<std::string>{"update-param"}));
    EXPECT_EQ(groupValues(pair, 1), (std::vector<double>{20, 30}));
}

// Edits nest: only the outermost beginEdit opens the gesture and only the matching last endEdit
// closes it.
TEST_F(ParamBridges, NestedEditsAreOneGesture)
{
    addBridge("bridge", "plugin.c.pair");
    auto* owner = build<CChangeProbe>(ui, "test:change-probe", "owner", {});
    auto* param = build<CUIParam>(owner, "ui:ui-param", "ui-param", {{"bridge", "ui.bridge"}, {"group-selector", "3"}});
    ASSERT_TRUE(param->checkActive());
    const int history = client->getHistoryNames().count();
    // Clears the base's log of edits so that it holds just this gesture. Its entries read as group
    // and element, "3:0" being element 0 of group 3.
    base->edits.clear();
    param->beginEdit();
    param->beginEdit();
    param->setValues(0, {5, 6, 0, 0});
    param->endEdit();
    // One of two edits has ended, so the gesture stays open and the next write still belongs to
    // it.
    EXPECT_TRUE(param->isGestureOpen());
    param->setValues(0, {7, 8, 0, 0});
    param->endEdit();
    EXPECT_FALSE(param->isGestureOpen());
    EXPECT_EQ(base->edits, (std::vector<std::string>{"start 3:0", "end 3:0"}));
    EXPECT_EQ(lastRecordName(), "Gain change (Right)");
    // Both writes share one record, and the second, 7 and 8, is the value that remains.
    EXPECT_EQ(client->getHistoryNames().count(), history + 1);
    EXPECT_EQ(groupValues(pair, 3), (std::vector<double>{7, 8}));
}

TEST_F(ParamBridges, SelectorFollowsItsGroupParameterAndTheActiveList)
{
    addBridge("bridge", "plugin.c.group");
    auto* list = build<CValueList>(ui, "ui:value-list-manual", "active", {});
    auto* selector = build<CParamGroupSelector>(
        ui, "ui:param-group-selector", "selector", {{"interface-client", "ui.client"}});
    EXPECT_EQ(selector->getGroupIndex(), -1);
    EXPECT_FALSE(selector->isUIParamActive()) << "the group slot is empty";
    // The selector finds its group parameter as a child of this name, so building the child is
    // what fills the slot and makes the selector active.
    auto* groupParam = build<CUIParam>(selector, "ui:ui-param", "ui-param-group", {{"bridge", "ui.bridge"}});
    EXPECT_TRUE(selector->isUIParamActive());
    // Halves go away from zero: -0.5 gives -1 and 2.5 gives 3. Adding a half and rounding down
    // would give 0 for the first, and rounding halves to even would give 2 for the second.
    const std::pair<double, int> rounding[] = {{1.6, 2}, {-0.5, -1}, {2.5, 3}};
    for (const auto& [value, group] : rounding) {
        groupParam->setValues(0, {value, 0, 0, 0});
        EXPECT_EQ(selector->getGroupIndex(), group) << value;
    }

    // The active list restricts the group; setItems tells the selector at once.
    auto* byList = build<CParamGroupSelector>(ui, "ui:param-group-selector", "by-list",
                                              {{"interface-client", "ui.client"}, {"active-groups-list", "ui.active"},
                                               {"group-index", "5"}});
    // The number after the semicolon counts from one while group indices count from zero, so the
    // items allow groups 0 and 1.
    COwnedArray<CFlexString> items;
    items.addNew("Left;1");
    items.addNew("Right;2");
    EXPECT_EQ(takeFirstLine(list->setItems(items)), "");
    eventtest::pumpMessages();
    EXPECT_EQ(byList->getGroupIndex(), 0) << "5 is not listed: the first listed";
    // Group 1 is in the list as "Right;2", so it is accepted as it stands and not replaced by the
    // first listed group.
    EXPECT_EQ(takeFirstLine(byList->setGroupIndex(1)), "");
    EXPECT_EQ(byList->getGroupIndex(), 1);
}

// One action over several UI parameters: one record, named after what changed.
TEST_F(ParamBridges, AnUndoGroupMakesOneNamedRecordOfAnAction)
{
    addBridge("gain", "plugin.c.pair");
    addBridge("offset", "plugin.c.group");
    auto* owner = build<CChangeProbe>(ui, "test:change-probe", "owner", {});
    auto* left = build<CUIParam>(owner, "ui:ui-param", "left", {{"bridge", "ui.gain"}, {"group-selector", "2"}});
    auto* right = build<CUIParam>(owner, "ui:ui-param", "right", {{"bridge", "ui.gain"}, {"group-selector", "3"}});
    // Shares group 2 with the left parameter but sits on another bridge, which the case with two
    // parameters in one group needs.
    auto* offset = build<CUIParam>(owner, "ui:ui-param", "offset", {{"bridge", "ui.offset"}, {"group-selector", "2"}});
    CUIParamUndoGroup group;
    group.setClient(client);
    // The parameter joins the undo group before its edit begins, so the edit can go into the
    // record that is already open instead of starting one of its own.
    const auto change = [&](CUIParam* param, double value) {
        group.addParam(*param);
        param->beginEdit(false, -1, nullptr, true);
        param->setValues(0, {value, value, 0, 0});
        param->endEdit(true);
    };
    // The cases run in order on one undo group, each starting with the record opened when the one
    // before was finished.
    const struct {
        std::vector<std::pair<CUIParam*, double>> changes;
        const char* name; // empty: no record
    } cases[] = {
        {{{left, 10}, {right, 20}}, "Gain change (Left) (Right)"},
        {{{left, 30}, {left, 40}}, "Gain change (Left)"},   // added twice: one entry
        {{{left, 50}, {offset, 5}}, "Gain change (Left)"},  // two in one group: the first's name
        {{}, ""},                                            // nothing changed: no record
        {{{right, 60}}, "Gain change (Right)"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const int history = client->getHistoryNames().count();
        // Taken before any change, since a record is open from the start and after each finish.
        // Its id must differ afterwards, even in the case where nothing changed.
        const std::int32_t openId = group.getUndoId();
        EXPECT_NE(openId, -1);
        for (const auto& [param, value] : testCase.changes)
            change(param, value);
        group.finish(CFlexString());
        poll(client);
        EXPECT_EQ(client->getHistoryNames().count(), history + (*testCase.name ? 1 : 0));
        if (*testCase.name) {
            EXPECT_EQ(lastRecordName(), testCase.name);
        }
        EXPECT_NE(group.getUndoId(), -1) << "a new record is open";
        EXPECT_NE(group.getUndoId(), openId);
        EXPECT_EQ(left->getBridge()->getUndoId(), -1) << "the bridges forget the record";
    }
    // Group 2 keeps the 50 from the third case and group 3 the 60 from the last, as later cases
    // didn't write to them.
    EXPECT_EQ(groupValues(pair, 2), (std::vector<double>{50, 50}));
    EXPECT_EQ(groupValues(pair, 3), (std::vector<double>{60, 60}));
}

} // namespace
