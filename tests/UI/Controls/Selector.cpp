// Selector rows: the buttons built from a title list with their commands, the one active button,
// the rebuild that keeps a position only while its key stays, and the frame-rate row bound to its
// setting in application data. Clicks go through the commands the row gives its buttons.
#include "Audio/ParamTestSupport.h"
#include "ControlTestSupport.h"
#include "support/EventTestSupport.h"

#include "Core/Objects/CSharedAttribute.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CSelectorFPS.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

// The run-time templates the row makes its buttons from.
constexpr const char* kRowTemplates =
    R"(<template name="sel-button" tag="ui:button-base" has-view-states="true" height="20"/>)"
    R"(<template name="sel-params" tag="core:object"/><template name="ui:param-data" tag="ui:param-data"/>)"
    R"(<template name="sel-command" tag="ui:view-command"/>)";
constexpr const char* kRowAttributes =
    R"(button-tag="sel-button" run-event-params-tag="sel-params" param-data-tag="ui:param-data" )"
    R"(view-command-tag="sel-command" button-width="30" width="300" height="20" )";

class Selector : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        objecttest::ensureCreator("core:shared-attribute", createObject<CSharedAttribute>,
                                  CSharedAttribute::registerHandlers);
        objecttest::ensureCreator("ui:param-data", CObject::create, CObject::registerHandlers);
        objecttest::ensureCreator("test:selector", createObject<CSelector>, CSelector::registerHandlers);
    }
    // "main.row" over the entries (no list for none) with the attributes; views come first. A plain
    // row unless it is the frame-rate one.
    template <class T = CSelector>
    T* loadRow(std::initializer_list<const char*> entries, const std::string& attributes, const std::string& views = "")
    {
        const bool hasList = entries.size() > 0;
        mRoot = load("", R"(width="300" height="20")",
                     kRowTemplates + views + (hasList ? valueList(entries) : "") +
                         "<" + tag<T>() + R"( name="row" )" + kRowAttributes +
                         (hasList ? R"(button-title-list="main.list" )" : "") + attributes + "/>");
        return mRoot ? find<T>(mRoot, "main.row") : nullptr;
    }
    template <class T>
    static const char* tag()
    {
        return std::is_same_v<T, CSelectorFPS> ? "ui:selector-fps" : "test:selector";
    }
    // An attribute of every button of the row, joined by blanks.
    static std::string attrs(CSelector& row, const char* name)
    {
        std::string all;
        for (CButton* button : row.getButtons())
            all += (all.empty() ? "" : " ") + button->getAttrString(name).toUtf8();
        return all;
    }
    // The active flags of the buttons as "0100", and the row's active index.
    static std::string active(CSelector& row)
    {
        std::string flags;
        for (CButton* button : row.getButtons())
            flags += button->isActive() ? "1" : "0";
        return flags + "/" + std::to_string(row.getActiveIndex());
    }
    // A click on button index: press and release, as the window sends them.
    static void click(CSelector& row, int index)
    {
        CAttrMap parameters;
        CButton& button = *row.getButtons()[index];
        ASSERT_EQ(objecttest::takeFirstLine(button.runEvent("mouse-press", parameters)), "");
        ASSERT_EQ(objecttest::takeFirstLine(button.runEvent("mouse-release", parameters)), "");
    }
    static void setEntries(CView* root, std::initializer_list<const char*> entries)
    {
        COwnedArray<CFlexString> items;
        for (const char* entry : entries)
            items.append(new CFlexString(entry));
        ASSERT_EQ(objecttest::takeFirstLine(find<CValueList>(root, "main.list")->setItems(items)), "");
    }

    CView* mRoot = nullptr;
    paramtest::TempAppData mAppData;
};

TEST_F(Selector, ButtonsFromEntriesSplitAtTheLastSeparator)
{
    const struct {
        std::vector<const char*> entries;
        const char* attributes;
        const char* titles;
        const char* realTitles;
    } cases[] = {
        {{"Low|1", "High|2", "a|b|c"}, R"(separator-char="|")", "Low High a|b", "Low|1 High|2 a|b|c"},
        {{"Low|1", "plain"}, R"(separator-char="|")", "Low plain", "Low|1 plain"},
        {{"Low|1"}, "", "Low|1", "Low|1"},
        {{}, R"(button-count="3")", "? ? ?", "? ? ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles);
        CSelector* row = nullptr;
        switch (c.entries.size()) {
        case 0: row = loadRow({}, c.attributes); break;
        case 1: row = loadRow({c.entries[0]}, c.attributes); break;
        case 2: row = loadRow({c.entries[0], c.entries[1]}, c.attributes); break;
        default: row = loadRow({c.entries[0], c.entries[1], c.entries[2]}, c.attributes); break;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(attrs(*row, "title"), c.titles);
        EXPECT_EQ(attrs(*row, "real-title"), c.realTitles);
        for (CButton* button : row->getButtons())
            EXPECT_EQ(button->getAttrInt("width"), 30);
    }
    // Placed from the left, one after another.
    CSelector* row = loadRow({"a", "b", "c"}, "");
    ASSERT_NE(row, nullptr);
    for (int index = 0; index < 3; ++index)
        EXPECT_DOUBLE_EQ(row->getButtons()[index]->mArea->getTotalRect().x, 30.0 * index) << index;
}

TEST_F(Selector, OneActiveButtonByIndexOrClick)
{
    CSelector* row = loadRow({"a", "b", "c"}, R"(active-button="1")");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(active(*row), "010/1");
    const struct {
        const char* step;
        int activeButton; // set as "active-button", or -9 for a click on button click
        int click;
        const char* expected;
    } steps[] = {
        {"index beyond the row", 5, 0, "000/-1"},
        {"index in the row", 2, 0, "001/2"},
        {"click on another button", -9, 0, "100/0"},
        {"click on the active one", -9, 0, "100/0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.activeButton != -9)
            ASSERT_EQ(objecttest::takeFirstLine(row->setAttrInt("active-button", step.activeButton, true)), "");
        else
            click(*row, step.click);
        EXPECT_EQ(active(*row), step.expected);
    }
    // An index that is no number leaves no button active.
    CAttrMap parameters;
    parameters.valueFor("index").setText("one");
    ASSERT_EQ(objecttest::takeFirstLine(row->runEvent("button-released", parameters)), "");
    EXPECT_EQ(active(*row), "000/-1");
    // The other mouse actions reach the row and change nothing; the extra button's parameter comes along.
    for (const char* event : {"mouse-enter", "mouse-exit", "mouse-press-r", "mouse-release-r", "mouse-cancel-r",
                              "mouse-xbutton-release"})
        EXPECT_EQ(objecttest::takeFirstLine(row->getButtons()[1]->runCommand(event, &parameters)), "") << event;
    EXPECT_EQ(active(*row), "000/-1");
}

TEST_F(Selector, RebuildKeepsThePositionOnlyWhileItsKeyStays)
{
    const struct {
        const char* name;
        int activeBefore;
        std::vector<const char*> after;
        const char* expected;
    } cases[] = {
        {"same key at the position", 1, {"25", "30", "40"}, "010/1"},
        {"keys changed", 1, {"25", "35", "45"}, "100/0"},
        // The position lies beyond the shorter row: its key counts as changed.
        {"row shorter than the position", 2, {"20"}, "1/0"},
        {"nothing was active", -1, {"25", "35"}, "00/-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSelector* row = loadRow({"20", "30", "40"}, "active-button=\"" + std::to_string(c.activeBefore) + "\"");
        ASSERT_NE(row, nullptr);
        switch (c.after.size()) {
        case 1: setEntries(mRoot, {c.after[0]}); break;
        case 2: setEntries(mRoot, {c.after[0], c.after[1]}); break;
        default: setEntries(mRoot, {c.after[0], c.after[1], c.after[2]}); break;
        }
        EXPECT_EQ(active(*row), c.expected);
        EXPECT_EQ(int(row->getButtons().count()), int(c.after.size()));
        for (CButton* button : row->getButtons())
            EXPECT_FALSE(button->getAttrBool("is-hidden"));
        // The old buttons go once the event bridge gets to them.
        eventtest::pumpMessages();
        EXPECT_EQ(int(row->getChildren().count()), int(c.after.size()));
    }
}

class SelectorFPS : public Selector {
protected:
    CSelectorFPS* loadFps()
    {
        return loadRow<CSelectorFPS>({"20", "30", "40", "50", "60", "72"},
                       R"(shared-attribute="main.fps" value="{*/main.fps frames-per-second}")",
                       R"(<core:shared-attribute name="fps" storage-type="global" attribute="frames-per-second" def-value="60"/>)");
    }
};

TEST_F(SelectorFPS, ValueSelectsItsButtonAndAClickStoresTheTitle)
{
    CSelectorFPS* row = loadFps();
    ASSERT_NE(row, nullptr);
    auto* setting = find<CSharedAttribute>(mRoot, "main.fps");
    EXPECT_EQ(active(*row), "000010/4");
    ASSERT_EQ(objecttest::takeFirstLine(row->setAttrInt("value", 45, true)), "");
    EXPECT_EQ(active(*row), "000000/-1");
    EXPECT_EQ(row->getAttrInt("active-button"), -1);

    click(*row, 1);
    eventtest::pumpMessages();
    EXPECT_EQ(setting->getAttrString("frames-per-second").toUtf8(), "30");
    EXPECT_EQ(row->getAttrInt("value"), 30);
    EXPECT_EQ(active(*row), "010000/1");

    // A click on the active button stores nothing: the value set meanwhile stays.
    ASSERT_EQ(objecttest::takeFirstLine(row->setAttrInt("value", 40, true)), "");
    click(*row, 2);
    eventtest::pumpMessages();
    EXPECT_EQ(setting->getAttrString("frames-per-second").toUtf8(), "30");
    EXPECT_EQ(active(*row), "001000/2");
}

TEST_F(SelectorFPS, TitleThatIsNoNumberCountsAsZero)
{
    CSelectorFPS* row = loadRow<CSelectorFPS>({"off", "0", "20"}, R"(value="0")");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(active(*row), "100/0");
    ASSERT_EQ(objecttest::takeFirstLine(row->setAttrInt("value", 20, true)), "");
    EXPECT_EQ(active(*row), "001/2");
    // Without a shared attribute a click only moves the active button.
    click(*row, 1);
    EXPECT_EQ(active(*row), "010/1");
}

} // namespace
} // namespace controltest
