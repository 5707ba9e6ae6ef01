// The frame-rate row of the Settings window and the scale selector of the Interface window as the
// user-interface data set ships them, with the program's own fonts, image sets and palette: a click
// on a rate and a pick in the drop-down go all the way to the settings and back. Each is drawn and
// saved as a PNG in the build folder.
#include "Audio/ParamTestSupport.h"
#include "ShippedDataSetFixture.h"
#include "support/EventTestSupport.h"
#include "support/TestRenderPass.h"

#include "Core/App/CAppData.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CSelectorFPS.h"
#include "UI/Controls/CSelectorScale.h"

#include <gtest/gtest.h>


namespace controltest {
namespace {

class ShippedSelectors : public ShippedDataSetFixture {
protected:
    void SetUp() override
    {
        ShippedDataSetFixture::SetUp();
        mUiObjects += R"(<core:object name="local-data">)"
                      R"(<core:shared-attribute name="ui-scale" storage-type="local" attribute="scale" def-value="1.0"/>)"
                      R"(<core:shared-attribute name="ui-scale2" storage-type="local" attribute="scale2" def-value="1.0"/>)"
                      R"(<core:shared-attribute name="ui-scale-usesr" storage-type="local" attribute="scale-usesr" def-value="false"/>)"
                      "</core:object>";
    }
    void TearDown() override
    {
        mPass.reset();
        ShippedDataSetFixture::TearDown();
    }
    // A panel of the palette's colour holding the control at path of the window template.
    template <class T>
    T* make(const char* window, const char* path, int width, int height)
    {
        std::string templates;
        for (const char* name : {"ui:run-event-params", "ui:param", "ui:view-command", "ui:dynlist-value-list",
                                 "ui:selector-button"})
            templates += dataSetTemplate(name, true);
        templates += testsupport::shippedControl(window, path, "shipped", true);
        mRoot = load(testsupport::shippedPaletteColors(),
                     "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                         R"(" color="Panel" inner-border="8" image-set="shared::is.frame" has-center="true")",
                     templates, nullptr, "ui:frame-base");
        if (!mRoot)
            return nullptr;
        CObject* made = nullptr;
        EXPECT_EQ(objecttest::takeFirstLine(mRoot->createChild(made, "shipped", "made", true, nullptr, nullptr)), "");
        mPass = std::make_unique<testsupport::CTestRenderPass>(*mRoot, width, height);
        return dynamic_cast<T*>(made);
    }
    // Draws the window and saves it as build/<name>.png.
    void saveScreenshot(const char* name)
    {
        mRoot->invalidate();
        mPass->run();
        savePng(mPass->windowBitmap(), name);
    }
    static std::string setting(CAppData& store, const char* name)
    {
        CFlexString text;
        store.readString(text, name, "-");
        return text.toUtf8();
    }

    CView* mRoot = nullptr;
    std::unique_ptr<testsupport::CTestRenderPass> mPass;
    paramtest::TempAppData mAppData;
};

TEST_F(ShippedSelectors, FrameRateRowStoresTheClickedRate)
{
    auto* row = make<CSelectorFPS>("ui:win-global-settings", "frames-per-second.frame-rate", 260, 40);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->getButtons().count(), 6);
    std::string titles;
    for (CButton* button : row->getButtons())
        titles += button->getAttrString("title").toUtf8() + " ";
    EXPECT_EQ(titles, "20 30 40 50 60 72 ");
    EXPECT_EQ(row->getActiveIndex(), 2); // the default 40
    saveScreenshot("selector-fps-40");

    // The active segment and a pushed one lie flat: they lose their shadow, the others keep it.
    for (CButton* segment : row->getButtons())
        ASSERT_NE(segment->findObject(".shadow"), nullptr);
    const auto isShadowHidden = [&](int index) {
        return row->getButtons()[index]->findObject(".shadow")->getAttrBool("is-hidden");
    };
    EXPECT_TRUE(isShadowHidden(2));
    EXPECT_FALSE(isShadowHidden(4));
    CButton& button = *row->getButtons()[4];
    CAttrMap parameters;
    ASSERT_EQ(objecttest::takeFirstLine(button.runEvent("mouse-press", parameters)), "");
    EXPECT_TRUE(button.isStateActive("pushed"));
    EXPECT_TRUE(isShadowHidden(4));
    ASSERT_EQ(objecttest::takeFirstLine(button.runEvent("mouse-release", parameters)), "");
    eventtest::pumpMessages();
    EXPECT_EQ(setting(CAppDataGlobal::instance(), "frames-per-second"), "60");
    EXPECT_EQ(row->getActiveIndex(), 4);
    EXPECT_FALSE(button.isStateActive("pushed"));
    EXPECT_TRUE(row->getButtons()[4]->isStateActive("active"));
    EXPECT_FALSE(row->getButtons()[2]->isStateActive("active"));
    EXPECT_TRUE(isShadowHidden(4));
    EXPECT_FALSE(isShadowHidden(2));
    saveScreenshot("selector-fps-60");
}

TEST_F(ShippedSelectors, ScaleDropDownPickIsStoredAndShown)
{
    auto* selector = make<CSelectorScale>("ui:win-settings", "scale.selector", 140, 40);
    ASSERT_NE(selector, nullptr);
    auto* dropdown = find<CButton>(mRoot, "main.made.dropdown");
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->getAttrString("title").toUtf8(), "100%");
    EXPECT_EQ(dropdown->getAttrInt("selected-item"), 2);
    // A press opens the popup list over the selector's own scales.
    const CObject* source = dropdown->findObject(".popup-params.popup-text-source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(selector->findObject(source->getAttrString("value")), selector->findObject(".ui-scale-titles"));
    EXPECT_NE(selector->findObject(".ui-scale-titles"), nullptr);
    saveScreenshot("selector-scale-100");

    // A pick as the popup list reports it to the drop-down.
    CAttrMap parameters;
    parameters.valueFor("index").setInt(4);
    parameters.valueFor("text").setText("125%;1.25");
    ASSERT_EQ(objecttest::takeFirstLine(dropdown->runEvent("popup-result", parameters)), "");
    eventtest::pumpMessages();
    EXPECT_EQ(setting(CAppDataLocal::instance(), "ui-scale"), "1.2500");
    EXPECT_EQ(dropdown->getAttrString("title").toUtf8(), "125%");
    EXPECT_EQ(dropdown->getAttrInt("selected-item"), 4);
    // The wheel steps the list as the button's own choice: the next item comes the same way.
    ASSERT_EQ(objecttest::takeFirstLine(dropdown->selectNextItem(+1, true)), "");
    eventtest::pumpMessages();
    EXPECT_EQ(setting(CAppDataLocal::instance(), "ui-scale"), "1.5000");
    EXPECT_EQ(dropdown->getAttrString("title").toUtf8(), "150%");
    saveScreenshot("selector-scale-150");
}

} // namespace
} // namespace controltest
