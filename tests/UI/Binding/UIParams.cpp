// UI parameters on simple attributes and their owners: the stored text of a simple range, the init
// errors, the group named by number, and the nesting of edit gestures.
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Lists/CValueList.h"

#include "support/ObjectTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace objecttest;

// A manual-mode owner that records what its CUIParam tells it.
class COwnerProbe : public CObject, public CUIParamUpdateHandler {
public:
    CErrorChain* onUIParamChange(CUIParam& param, std::int32_t offset, std::int32_t count) override
    {
        changes.push_back({offset, count});
        return nullptr;
    }
    void onUIParamActivated(CUIParam&) override { ++activations; }
    std::vector<std::pair<int, int>> changes;
    int activations = 0;
};

class UIParams : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // Both tags must have creators before add can make objects from them, the owner below
        // included.
        ensureCreator("ui:ui-param", createObject<CUIParam>, CUIParam::registerHandlers);
        ensureCreator("test:owner", createObject<COwnerProbe>, CObject::registerHandlers);
        owner = static_cast<COwnerProbe*>(add(root, "owner", "test:owner"));
        EXPECT_EQ(takeFirstLine(owner->init()), "");
    }

    // A CUIParam under parent with the attributes; the first line of the first failing step.
    CUIParam* addParam(CObject* parent, const std::vector<std::pair<const char*, const char*>>& attributes,
                       std::string& error)
    {
        auto* param = static_cast<CUIParam*>(add(parent, "ui-param", "ui:ui-param"));
        // The attributes are set before the init steps, because those act on them: a shared
        // attribute that cannot be found makes the load fail.
        for (const auto& [name, value] : attributes)
            EXPECT_EQ(takeFirstLine(param->setAttrText(name, value, false)), "");
        // A step runs just when the one before it gave no error. The param is returned even after
        // a failure, so callers look at error before they use it.
        error = takeFirstLine(param->init());
        if (error.empty())
            error = takeFirstLine(param->postInit());
        if (error.empty())
            error = takeFirstLine(param->initChilds());
        return param;
    }

    COwnerProbe* owner = nullptr;
};

TEST_F(UIParams, SimpleAttributeStoresFourDecimalsOfItsRange)
{
    const struct {
        const char* min;
        const char* max;
        // The stored number is min + normalised * (max - min), with normalised held to 0..1: 20 +
        // 0.5 * 19980 = 10010, while 1.7 ends at 20000 and -3 at 20. From 5 to 5 there is no width
        // to divide by when reading back, hence the 0 for a stored 5.
        double normalised;
        const char* stored;
        double readBack;
    } cases[] = {
        {"20", "20000", 0.5, "10010.0000", 0.5},
        {"20", "20000", 1.7, "20000.0000", 1.0},
        {"20", "20000", -3, "20.0000", 0.0},
        {"5", "5", 0.5, "5.0000", 0.0}, // an empty range reads as 0
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        std::string error;
        CUIParam* param = addParam(
            owner, {{"is-simple-attr", "true"}, {"simple-min-value", testCase.min}, {"simple-max-value", testCase.max}},
            error);
        ASSERT_EQ(error, "");
        EXPECT_TRUE(param->checkActive());
        EXPECT_EQ(takeFirstLine(param->setSharedValue(testCase.normalised)), "");
        EXPECT_EQ(text(param->getAttrString("shared-attribute-value")), testCase.stored);
        EXPECT_DOUBLE_EQ(param->getNormValues(0)[0], testCase.readBack);
        // The param goes before the next row adds another under the same name to the same owner.
        CObject::destroyObject(param);
    }
}

TEST_F(UIParams, SharedValueTextsTrueAndFalseReadAsNumbers)
{
    std::string error;
    CUIParam* param = addParam(owner, {{"is-simple-attr", "true"}, {"simple-max-value", "1"}}, error);
    ASSERT_EQ(error, "");
    // A text that is no number, such as "abc", counts as 0 and is no error.
    const std::pair<const char*, double> cases[] = {{"true", 1}, {"false", 0}, {"abc", 0}, {"0.25", 0.25}};
    for (const auto& [stored, expected] : cases) {
        owner->changes.clear();
        EXPECT_EQ(takeFirstLine(param->setAttrText("shared-attribute-value", stored, true)), "");
        EXPECT_DOUBLE_EQ(param->getValues(0)[0], expected) << stored;
        // One write gives one call, also where the value stays the same: "abc" reads as 0 right
        // after "false" did.
        EXPECT_EQ(owner->changes.size(), 1u);
    }
}

TEST_F(UIParams, InitRefusesAParentWithoutTheInterfaceAndAMissingSharedAttribute)
{
    std::string error;
    addParam(root, {{"is-simple-attr", "true"}}, error);
    EXPECT_NE(error.find("Parent object does not support ui-param."), std::string::npos) << error;
    // Here the parent is accepted and the path leads to nothing. Both checks look for part of the
    // text, so what surrounds the message is free to change.
    addParam(owner, {{"shared-attribute", "ui.nowhere"}}, error);
    EXPECT_NE(error.find("Invalid parameter shared attribute 'ui.nowhere'."), std::string::npos) << error;
}

TEST_F(UIParams, GroupByNumberAndInactiveWithoutAnyValue)
{
    // The selector text is read as a number, hexadecimal with 0x included, and an empty one
    // selects group 0.
    const std::pair<const char*, int> cases[] = {{"2", 2}, {"", 0}, {"0x3", 3}};
    for (const auto& [selector, group] : cases) {
        std::string error;
        CUIParam* param = addParam(owner, {{"group-selector", selector}}, error);
        ASSERT_EQ(error, "") << selector;
        EXPECT_EQ(param->getGroup(), group) << selector;
        // Neither is-simple-attr nor shared-attribute is set, so there is no value behind the
        // param. That is no init error; it shows as inactive with no elements.
        EXPECT_FALSE(param->checkActive());
        EXPECT_EQ(param->getElementCount(), 0);
        CObject::destroyObject(param);
    }
}

TEST(ParamGroupSelectorItems, ItemGroupFromItsLastNumber)
{
    // The number after the last semicolon counts from 1 and the group from 0, so "Side;3" gives 2
    // and "a;b;1" gives 0. An item without a semicolon is group 0. Text that is no number, or
    // nothing, after the semicolon reads as 0 and gives -1.
    const std::pair<const char*, int> cases[] = {{"Side;3", 2}, {"Left", 0}, {"A;x", -1}, {"a;b;1", 0}, {"x;", -1}};
    for (const auto& [item, group] : cases)
        EXPECT_EQ(CParamGroupSelector::getItemGroup(item), group) << item;
}

// Value lists: the rebuilt items and when "values-changed" goes out.
class ValueLists : public ObjectFixture {
protected:
    ValueLists() : ObjectFixture(ETree::withEventBridge) {}
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ensureCreator("ui:value-list-manual", createObject<CValueList>, CValueList::registerHandlers);
    }
    CValueList* addList(const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        auto* list = static_cast<CValueList*>(add(ui, "list", "ui:value-list-manual"));
        for (const auto& [name, value] : attributes)
            EXPECT_EQ(takeFirstLine(list->setAttrText(name, value, false)), "");
        // The list comes back before its init steps, so that a test can add contents first and
        // then call load.
        return list;
    }
    static void addContent(CObject* parent, const char* value)
    {
        CObject* content = add(parent, "c", "content");
        EXPECT_EQ(takeFirstLine(content->setAttrText("value", value, true)), "");
    }
    static std::vector<std::string> strings(const COwnedArray<CFlexString>& items)
    {
        std::vector<std::string> out;
        for (const CFlexString* item : items)
            out.push_back(text(*item));
        return out;
    }
    static std::string load(CObject* object)
    {
        std::string error = takeFirstLine(object->init());
        if (error.empty())
            error = takeFirstLine(object->postInit());
        if (error.empty())
            error = takeFirstLine(object->initChilds());
        return error;
    }
};

TEST_F(ValueLists, EmptyItemCapacityAndSeparator)
{
    CValueList* list = addList({{"add-empty-value", "true"}, {"separator-char", ";"}});
    addContent(list, "a;b;c");
    ASSERT_EQ(load(list), "");
    // The cut is at the last separator: "a;b;c" gives the title "a;b", while the value keeps the
    // whole text. The empty item comes first in both arrays, so their indices match.
    EXPECT_EQ(strings(list->getTitles()), (std::vector<std::string>{"---", "a;b"}));
    EXPECT_EQ(strings(list->getValues()), (std::vector<std::string>{"---", "a;b;c"}));
    CObject::destroyObject(list);

    list = addList({{"add-empty-value", "true"}});
    for (int index = 0; index < 10; ++index)
        addContent(add(list, "p", "ui:textview-p"), std::to_string(index).c_str());
    ASSERT_EQ(load(list), "");
    EXPECT_EQ(list->getValues().count(), 11);
    // Changing the capacity after the load rebuilds the items. The empty item does not count
    // towards it, so 3 leaves four entries.
    EXPECT_EQ(takeFirstLine(list->setAttrInt("max-capacity", 3, true)), "");
    EXPECT_EQ(strings(list->getValues()), (std::vector<std::string>{"---", "0", "1", "2"}));
}

TEST_F(ValueLists, LooseTextJoinsTheNextParagraph)
{
    CValueList* list = addList({});
    // The text directly under the list makes no item of its own: "y" goes in front of the
    // paragraph's "x", and one item "yx" results.
    addContent(list, "y");
    CObject* paragraph = add(list, "p", "ui:textview-p");
    EXPECT_EQ(takeFirstLine(paragraph->setAttrText("content", "x", true)), "");
    ASSERT_EQ(load(list), "");
    EXPECT_EQ(strings(list->getValues()), (std::vector<std::string>{"yx"}));
}

} // namespace
