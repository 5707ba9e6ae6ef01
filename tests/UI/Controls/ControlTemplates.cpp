// The control templates of the user-interface data set, made as the windows make them: the push
// button's states and shadow, the check box's toggle of its setting, and the error window's copy
// and close buttons.
#include "Audio/ParamTestSupport.h"
#include "ControlTestSupport.h"
#include "support/EventTestSupport.h"

#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Platform/Clipboard.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CWinErrorMessage.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

class ControlTemplates : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        objecttest::ensureCreator("core:shared-attribute", createObject<CSharedAttribute>, CSharedAttribute::registerHandlers);
    }
    // The templates under a root view, with the extra views, then one made from the template.
    template <class T>
    T* make(const std::vector<std::string>& templates, const std::string& name, CAttrMap& assignments,
            const std::string& views = "")
    {
        std::string blocks;
        for (const std::string& block : templates) {
            const std::string text = dataSetTemplate(block);
            EXPECT_NE(text, "") << block;
            // A window template without its renderer, which would open a native window.
            blocks += text.find("<ui:window-renderer") == std::string::npos ? text : withoutRenderer(text);
        }
        mRoot = load("", R"(width="400" height="300")", blocks + views);
        if (!mRoot)
            return nullptr;
        CObject* made = nullptr;
        EXPECT_EQ(objecttest::takeFirstLine(mRoot->createChild(made, CFlexString(name.c_str()), "made", true, &assignments, nullptr)), "");
        return dynamic_cast<T*>(made);
    }
    static std::string run(CObject& object, const char* event)
    {
        CAttrMap parameters;
        return objecttest::takeFirstLine(object.runEvent(event, parameters));
    }

    CView* mRoot = nullptr;
    paramtest::TempAppData mAppData;
};

TEST_F(ControlTemplates, PushButtonShowsItsStatesAndHidesItsShadowWhilePushed)
{
    CAttrMap assignments;
    assignments.valueFor("title").setText("Start");
    auto* button = make<CButton>({"ui:button"}, "ui:button", assignments);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(find<CView>(mRoot, "main.made.caption")->getAttrString("title").toUtf8(), "Start");
    CView* shadow = find<CView>(mRoot, "main.made.shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->getAttrBool("is-hidden"));
    EXPECT_EQ(run(*button, "mouse-press"), "");
    EXPECT_TRUE(button->isStateActive("pushed"));
    EXPECT_TRUE(shadow->getAttrBool("is-hidden"));
    EXPECT_EQ(run(*button, "mouse-release"), "");
    EXPECT_FALSE(button->isStateActive("pushed"));
    EXPECT_FALSE(shadow->getAttrBool("is-hidden"));
    // The toggle button flips its active flag on each click.
    button = make<CButton>({"ui:button-toggle"}, "ui:button-toggle", assignments);
    ASSERT_NE(button, nullptr);
    for (const bool expected : {true, false}) {
        EXPECT_EQ(run(*button, "mouse-press"), "");
        EXPECT_EQ(run(*button, "mouse-release"), "");
        EXPECT_EQ(button->isActive(), expected);
        EXPECT_EQ(button->isStateActive("active"), expected);
    }
}

TEST_F(ControlTemplates, CheckBoxTogglesItsSetting)
{
    CAttrMap assignments;
    assignments.valueFor("shared-attribute").setText("main.setting");
    auto* box = make<CButton>({"ui:button-checkbox"}, "ui:button-checkbox", assignments,
                              R"(<core:shared-attribute name="setting" storage-type="local" attribute="test-checkbox" def-value="false"/>)");
    ASSERT_NE(box, nullptr);
    auto* setting = find<CSharedAttribute>(mRoot, "main.setting");
    ASSERT_NE(setting, nullptr);
    for (const char* expected : {"true", "false", "true"}) {
        EXPECT_EQ(run(*box, "mouse-press"), "");
        EXPECT_EQ(run(*box, "mouse-release"), "");
        eventtest::pumpMessages();
        EXPECT_EQ(setting->getAttrString("test-checkbox").toUtf8(), expected);
    }
}

TEST_F(ControlTemplates, ErrorWindowCopiesItsMessageAndHidesTheCopyButtonWhenAsked)
{
    CMemoryClipboard clipboard;
    CScopedService<IClipboard> scoped(clipboard);
    for (const bool isHidden : {false, true}) {
        CAttrMap assignments;
        assignments.valueFor("title-message").setText("Disk full.");
        assignments.valueFor("is-copy-to-clipboard-hidden").setInt(isHidden ? 1 : 0);
        auto* window = make<CWinErrorMessage>({"ui:win-error-message"}, "ui:win-error-message", assignments);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(find<CView>(mRoot, "main.made.title")->getAttrString("title").toUtf8(), "Error occured");
        EXPECT_EQ(find<CView>(mRoot, "main.made.buttons.close.caption")->getAttrString("title").toUtf8(), "Close");
        auto* copy = find<CButton>(mRoot, "main.made.buttons.copy");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getAttrBool("is-hidden"), isHidden);
        EXPECT_EQ(run(*copy, "mouse-press"), "");
        EXPECT_EQ(run(*copy, "mouse-release"), "");
        EXPECT_EQ(clipboard.getText(0), u"Disk full.");
        clipboard.setText(u"");
    }
}

} // namespace
} // namespace controltest
