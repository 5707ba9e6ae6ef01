// The popup list of the user-interface data set: its template made under an opener, a left or
// right release on an item delivering "popup-result" to the opener, a click on the selected item
// closing the popup.
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "UI/Text/CTextView.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

class PopupList : public ControlFixture {
protected:
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    // The popup made from the template under the root view with the assignments a "popup-toggle"
    // of the opener gives; its list filled with three items.
    CTextView* openList(const char* redirect = nullptr)
    {
        const std::string block = dataSetTemplate("ui:window-app-popup-list");
        EXPECT_NE(block, "");
        mRoot = load("", R"(width="400" height="300")", block + R"(<ui:view name="opener" width="50" height="20"/>)");
        if (!mRoot)
            return nullptr;
        mOpener = find<CView>(mRoot, "main.opener");
        mRecorder = record(mRoot, *mOpener, {});
        CAttrMap assignments;
        assignments.valueFor("opener").setText(mRecorder->getFullName());
        assignments.valueFor("popup-font-name").setText("shared::font");
        if (redirect)
            assignments.valueFor("popup-result-target-redirect-attr").setText(redirect);
        CView* popup = nullptr;
        EXPECT_EQ(objecttest::takeFirstLine(mRoot->createChild(popup, "ui:window-app-popup-list", "popup-1", true,
                                                                &assignments, nullptr)),
                  "");
        if (!popup)
            return nullptr;
        mPass = std::make_unique<testsupport::CTestRenderPass>(*mRoot, 400, 300);
        auto* list = find<CTextView>(mRoot, "main.popup-1.list");
        if (!list)
            return nullptr;
        COwnedArray<CFlexString> titles;
        for (const char* title : {"Low", "Mid", "High"})
            titles.addNew(title);
        EXPECT_EQ(objecttest::takeFirstLine(list->showTitles(titles, -1)), "");
        mPass->run();
        return list;
    }
    // A release of that event at the middle of paragraph index.
    CErrorChain* release(CTextView& list, int index, const char* event = "mouse-release")
    {
        const CTextParagraph& paragraph = list.getWrapper()->getParagraph(index);
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(5);
        parameters.valueFor("y").setDouble(paragraph.mY + paragraph.mHeight / 2);
        if (CErrorChain* error = list.runEvent("mouse-move", parameters))
            return error;
        return list.runEvent(event, parameters);
    }

    CView* mRoot = nullptr;
    CView* mOpener = nullptr;
    CEventRecorder* mRecorder = nullptr;
    std::unique_ptr<testsupport::CTestRenderPass> mPass;
};

TEST_F(PopupList, TheTemplateMakesAHoverableSelectableListAnsweringItsOpener)
{
    CTextView* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->getWrapper()->mIsParagraphsHoverable);
    EXPECT_TRUE(list->getWrapper()->mIsParagraphsSelectable);
    EXPECT_EQ(list->getAttrString("result-target-redirect-attr").toUtf8(), "opener");
    EXPECT_GT(list->getAttrDouble("compact-height"), 0);

    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 1)), "");
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=Mid,index=1)"});
    EXPECT_EQ(list->getWrapper()->mSelectedParagraph, 1);
    // The right button selects too.
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 2, "mouse-release-r")), "");
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=High,index=2)"});
}

TEST_F(PopupList, AClickOnTheSelectedItemSendsNothingAndASubListAnswersTheFirstOpener)
{
    CTextView* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 0)), "");
    mRecorder->take();
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 0)), "");
    EXPECT_TRUE(mRecorder->take().empty());

    // A sub-list's window names "original-opener": without such an attribute nothing is answered.
    list = openList("original-opener");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 1)), "");
    EXPECT_TRUE(mRecorder->take().empty());
    ASSERT_EQ(objecttest::takeFirstLine(
                  find<CView>(mRoot, "main.popup-1")->setAttrText("original-opener", mRecorder->getFullName(), true)),
              "");
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 2)), "");
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=High,index=2)"});
}

} // namespace
} // namespace controltest
