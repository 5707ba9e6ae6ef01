// Read-outs: the text of a shared attribute shown and parsed back from an edit, the element and
// the default text, and two read-outs of one value agreeing after an edit of either.
#include "ReadOutTestSupport.h"

#include "UI/Controls/CReadOut.h"
#include "UI/Lists/CValueList.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

class ReadOut : public ReadOutFixture {
protected:
    // A read-out of the rate with these attributes.
    static std::string rateReadOut(const char* name, const std::string& attributes)
    {
        return std::string(R"(<ui:readout name=")") + name +
               R"(" font-name="shared::font" text-color="/Ink" width="100" height="compact" ui-param-tag="ui:ui-param")"
               R"( shared-attribute="ui.local-data.out-sample-rate" shared-attribute-name="value" )" +
               attributes + "/>";
    }
    static std::string title(const CObject* view) { return view->getAttrString("title").toUtf8(); }
    // The user's edit of the text ended with this text.
    static void edit(CReadOut* view, const char* text)
    {
        view->getWrapper()->assignParagraphText(0, text);
        EXPECT_EQ(objecttest::takeFirstLine(view->sendTextChanged()), "");
    }
    CSharedAttribute* rate() { return find<CSharedAttribute>(mRoot, "ui.local-data.out-sample-rate"); }
};

TEST_F(ReadOut, AnEditedTextBecomesTheValueAndBothReadOutsShowIt)
{
    ASSERT_NE(loadWindow(rateReadOut("a", R"(default-value="32000")") + rateReadOut("b", "")), nullptr);
    auto* a = view<CReadOut>("a");
    auto* b = view<CReadOut>("b");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(title(a), "44100");
    EXPECT_FALSE(a->mIsDisabled);
    CEventRecorder* recorder = record(mRoot, *a, {"text-changed"});

    // Until the store answers the read-out shows the value it had.
    edit(a, "48000");
    EXPECT_EQ(title(a), "44100");
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"text-changed"});
    notifytest::pumpMessages();
    EXPECT_EQ(rate()->getAttrString("value").toUtf8(), "48000");
    EXPECT_EQ(title(a), "48000");
    EXPECT_EQ(title(b), "48000");

    // The same text stores nothing but is still reported; an empty one stores the default.
    edit(a, "48000");
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"text-changed"});
    edit(a, "");
    notifytest::pumpMessages();
    EXPECT_EQ(rate()->getAttrString("value").toUtf8(), "32000");
    EXPECT_EQ(title(b), "32000");
    edit(b, "96000");
    notifytest::pumpMessages();
    EXPECT_EQ(title(a), "96000");
}

TEST_F(ReadOut, ElementMinusOneDisablesTheViewAndShowsTheDefault)
{
    ASSERT_NE(loadWindow(rateReadOut("r", R"(element="-1" default-value="n/a")") +
                         R"(<ui:readout name="plain" font-name="shared::font" width="100" height="20" title="x"/>)"),
              nullptr);
    auto* readOut = view<CReadOut>("r");
    EXPECT_TRUE(readOut->mIsDisabled);
    EXPECT_EQ(title(readOut), "n/a");
    ASSERT_EQ(objecttest::takeFirstLine(readOut->setAttrText("element", "0", true)), "");
    EXPECT_FALSE(readOut->mIsDisabled);
    EXPECT_EQ(title(readOut), "44100");

    // Without a binding the read-out is a text view whose edits change only its title.
    auto* plain = view<CReadOut>("plain");
    EXPECT_EQ(plain->getElement(), -1);
    edit(plain, "y");
    EXPECT_EQ(title(plain), "y");
}

TEST_F(ReadOut, TheDataSetTemplatesMakeBoundReadOutsThatJoinTheirTabGroup)
{
    std::string templates;
    for (const char* name : {"ui:ui-param", "ui:value-list-manual", "ui:readout", "ui:readout-alt"}) {
        const std::string block = dataSetTemplate(name);
        EXPECT_NE(block, "") << name;
        templates += block;
    }
    ASSERT_NE(loadWindow("", templates), nullptr);
    const struct {
        const char* tag;
        const char* name;
    } cases[] = {{"ui:readout", "shown"}, {"ui:readout-alt", "typed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        CAttrMap assignments;
        for (const auto& [name, value] : {std::pair{"font-name", "shared::font"},
                                          {"shared-attribute", "ui.local-data.out-sample-rate"},
                                          {"shared-attribute-name", "value"},
                                          {"tab-group", "rates"}})
            assignments.valueFor(name).setText(value);
        CView* made = nullptr;
        ASSERT_EQ(objecttest::takeFirstLine(mRoot->createChild(made, c.tag, c.name, true, &assignments, nullptr)), "");
        mPass->run();
        EXPECT_EQ(title(made), "44100");
        EXPECT_TRUE(made->mIsFocusable);
        EXPECT_NE(made->findObject(".ui-param"), nullptr);
    }
    // The box joined the group's list (the text view's tab group is not built yet).
    auto* list = find<CValueList>(mRoot, "main.tab-group-value-list-rates");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getValues().count(), 1);
    EXPECT_EQ(list->getValues()[0]->toUtf8(), "main.typed");
}

} // namespace
} // namespace controltest
