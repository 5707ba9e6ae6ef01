// Read-outs: the text of a shared attribute shown and parsed back from an edit, the element and
// the default text, and two read-outs of one value agreeing after an edit of either.
#include "ReadOutTestSupport.h"

#include "UI/Binding/CGlobalSettings.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/Lists/CValueList.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

// Drives read-outs bound to the shared attribute "ui.local-data.out-sample-rate" through a loaded
// window. An edit goes into the view's text wrapper, the read-out passes it on to the attribute,
// and the stored value comes back as a posted message that refreshes the titles. The tests
// therefore pump messages between a bound edit and the check of its result. loadWindow has to come
// first, since it sets the root and the render pass that the lookups and later layouts use.
class ReadOut : public ReadOutFixture {
protected:
    // A read-out of the rate with these attributes.
    static std::string rateReadOut(const char* name, const std::string& attributes, const char* paramTag = "ui:ui-param")
    {
        // The caller's attributes go last inside the same tag, so they must not repeat a name
        // already written here: XML refuses a duplicate attribute.
        return std::string(R"(<ui:readout name=")") + name +
               R"(" font-name="shared::font" text-color="/Ink" width="100" height="compact" ui-param-tag=")" + paramTag +
               R"(" shared-attribute="ui.local-data.out-sample-rate" shared-attribute-name="value" )" + attributes + "/>";
    }
    static std::string title(const CObject* view) { return view->getAttrString("title").toUtf8(); }
    // The user's edit of the text ended with this text.
    static void edit(CReadOut* view, const char* text)
    {
        // The text has to be in paragraph 0 before the call below, which takes no text of its own.
        view->getWrapper()->assignParagraphText(0, text);
        EXPECT_EQ(objecttest::takeFirstLine(view->sendTextChanged()), "");
    }
    CSharedAttribute* rate() { return find<CSharedAttribute>(mRoot, "ui.local-data.out-sample-rate"); }
};

TEST_F(ReadOut, AnEditedTextBecomesTheValueAndBothReadOutsShowIt)
{
    // Only "a" has a default, and it differs from the attribute's own 44100, so a later 32000 can
    // only come from the read-out.
    ASSERT_NE(loadWindow(rateReadOut("a", R"(default-value="32000")") + rateReadOut("b", "")), nullptr);
    auto* a = view<CReadOut>("a");
    auto* b = view<CReadOut>("b");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(title(a), "44100");
    EXPECT_FALSE(a->mIsDisabled);
    // take() also empties the recorder, so each later check sees just the events since the one
    // before.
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
    // The default is read from the edited view, so this has to be "a".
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
    // Nothing is pumped before the next checks: enabling the view and replacing "n/a" must both
    // happen within this call.
    ASSERT_EQ(objecttest::takeFirstLine(readOut->setAttrText("element", "0", true)), "");
    EXPECT_FALSE(readOut->mIsDisabled);
    EXPECT_EQ(title(readOut), "44100");

    // Without a binding the read-out is a text view whose edits change only its title.
    auto* plain = view<CReadOut>("plain");
    EXPECT_EQ(plain->getElement(), -1);
    // No store is involved here, so the title is checked without pumping.
    edit(plain, "y");
    EXPECT_EQ(title(plain), "y");
}

TEST_F(ReadOut, WithTheDragDisabledTheWheelStillMovesTheValue)
{
    // The rate as a simple attribute of 0..100000 and a wheel step of a tenth.
    const std::string templates = std::string(kTemplates) +
                                  R"(<template name="simple-param" tag="ui:ui-param" is-simple-attr="true")"
                                  R"( simple-min-value="0" simple-max-value="100000"/>)"
                                  R"(<template name="controller" tag="ui:ui-param-controller"/>)";
    ASSERT_NE(loadWindow(rateReadOut("r", R"(needs-ui-param-controller="true" ui-param-controller-tag="controller")"
                                          R"( is-ui-param-controller-drag-disabled="true")",
                                     "simple-param"),
                         templates),
              nullptr);
    auto* readOut = view<CReadOut>("r");
    // Without this check, a controller that was never made would also leave the rate unchanged
    // below.
    ASSERT_NE(readOut->getController(), nullptr);
    auto* settings = find<CGlobalSettings>(mRoot, "ui.global-settings");
    ASSERT_NE(settings, nullptr);
    settings->mWheelFactor = 0.1;

    CAttrMap pointer;
    pointer.valueFor("x").setDouble(5);
    pointer.valueFor("y").setDouble(5);
    for (const char* event : {"mouse-press", "mouse-move", "mouse-release"})
        EXPECT_EQ(objecttest::takeFirstLine(readOut->runEvent(event, pointer)), "");
    // Pumped before the check because a stored value arrives late; an unwanted change would
    // otherwise go unnoticed.
    notifytest::pumpMessages();
    EXPECT_EQ(rate()->getAttrString("value").toUtf8(), "44100");

    CAttrMap wheel;
    wheel.valueFor("delta").setDouble(1);
    EXPECT_EQ(objecttest::takeFirstLine(readOut->runEvent("mouse-wheel", wheel)), "");
    notifytest::pumpMessages();
    // One notch moves 1 x 0.1 x (100000 - 0) = 10000, so 44100 becomes 54100; the simple attribute
    // writes it with four decimals.
    EXPECT_EQ(rate()->getAttrString("value").toUtf8(), "54100.0000");
    EXPECT_EQ(title(readOut), "54100.0000");
}

TEST_F(ReadOut, TheDataSetTemplatesMakeBoundReadOutsThatJoinTheirTabGroup)
{
    std::string templates;
    for (const char* name : {"ui:ui-param", "ui:value-list-manual", "ui:readout", "ui:readout-alt"}) {
        const std::string block = dataSetTemplate(name);
        // An expectation rather than an assertion, so that one run reports every template that is
        // absent.
        EXPECT_NE(block, "") << name;
        templates += block;
    }
    // "main" starts empty; the read-outs are created below, from the data set's templates instead
    // of kTemplates.
    ASSERT_NE(loadWindow("", templates), nullptr);
    const struct {
        const char* tag;
        const char* name;
    } cases[] = {{"ui:readout", "shown"}, {"ui:readout-alt", "typed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        CAttrMap assignments;
        // The loop's element type is deduced from the first entry alone, which is why only that
        // one spells out std::pair.
        for (const auto& [name, value] : {std::pair{"font-name", "shared::font"},
                                          {"shared-attribute", "ui.local-data.out-sample-rate"},
                                          {"shared-attribute-name", "value"},
                                          {"tab-group", "rates"}})
            assignments.valueFor(name).setText(value);
        CView* made = nullptr;
        ASSERT_EQ(objecttest::takeFirstLine(mRoot->createChild(made, c.tag, c.name, true, &assignments, nullptr)), "");
        // The pass in loadWindow ran before this view existed, so it needs another one.
        mPass->run();
        EXPECT_EQ(title(made), "44100");
        EXPECT_TRUE(made->mIsFocusable);
        EXPECT_NE(made->findObject(".ui-param"), nullptr);
    }
    // Both joined the group's list, in the order they were made.
    auto* list = find<CValueList>(mRoot, "main.tab-group-value-list-rates");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (const CFlexString* name : list->getValues())
        names.push_back(name->toUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"main.shown", "main.typed"}));
}

} // namespace
} // namespace controltest
