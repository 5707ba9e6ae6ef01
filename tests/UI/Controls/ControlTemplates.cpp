// The error window's template of the user-interface data set, made as the program opens it: its
// texts, and its copy button, which looks pushed while pressed and copies the message.
#include "Audio/ParamTestSupport.h"
#include "ControlTestSupport.h"

#include "Platform/Clipboard.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CWinErrorMessage.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

class ControlTemplates : public ControlFixture {
protected:
    // The window template without its renderer, which would open a native window, under a root
    // view, and a window made from it.
    template <class T>
    T* make(const std::string& name, CAttrMap& assignments)
    {
        mRoot = load("", R"(width="400" height="300")", withoutRenderer(dataSetTemplate(name)));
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

TEST_F(ControlTemplates, ErrorWindowCopiesItsMessageAndHidesTheCopyButtonWhenAsked)
{
    CMemoryClipboard clipboard;
    CScopedService<IClipboard> scoped(clipboard);
    for (const bool isHidden : {false, true}) {
        CAttrMap assignments;
        assignments.valueFor("title-message").setText("Disk full.");
        assignments.valueFor("is-copy-to-clipboard-hidden").setInt(isHidden ? 1 : 0);
        auto* window = make<CWinErrorMessage>("ui:win-error-message", assignments);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(find<CView>(mRoot, "main.made.title")->getAttrString("title").toUtf8(), "Error occured");
        EXPECT_EQ(find<CView>(mRoot, "main.made.buttons.close.caption")->getAttrString("title").toUtf8(), "Close");
        auto* copy = find<CButton>(mRoot, "main.made.buttons.copy");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getAttrBool("is-hidden"), isHidden);
        EXPECT_EQ(run(*copy, "mouse-press"), "");
        EXPECT_TRUE(copy->isStateActive("pushed"));
        EXPECT_EQ(run(*copy, "mouse-release"), "");
        EXPECT_FALSE(copy->isStateActive("pushed"));
        EXPECT_EQ(clipboard.getText(0), u"Disk full.");
        clipboard.setText(u"");
    }
}

} // namespace
} // namespace controltest
