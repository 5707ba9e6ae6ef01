// The popup list of the user-interface data set: its template made under an opener, a left or
// right release on an item delivering "popup-result" to the opener, a click on the selected item
// closing the popup.
#include "ControlTestSupport.h"
#include "support/TestRenderPass.h"

#include "UI/Lists/CDynList.h"
#include "UI/Text/CTextView.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

// A tree of two lists: the top list (key 0) holds "Rates", which opens list 1, an unavailable
// "Plain" and "Fixed"; list 1 the rates with their numbers. Item 2 of the top list is current; a
// picked item's parameters carry "picked-key".
class CTestDynList : public CDynListObject {
public:
    static CObject* create() { return new CTestDynList; }
    std::int32_t getListKey(std::int32_t parentListKey, std::int32_t parentItem) override
    {
        return parentListKey == -1 ? 0 : parentListKey == 0 && parentItem == 0 ? 1 : -1;
    }
    std::int32_t getSelectedIndex(std::int32_t listKey) override { return listKey == 0 ? 2 : -1; }
    CErrorChain* getItemParams(std::int32_t listKey, std::int32_t, CAttrMap& params) override
    {
        params.valueFor("picked-key").setInt(listKey);
        return nullptr;
    }
    void getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles) override
    {
        const std::vector<const char*> items = listKey == 0 ? std::vector<const char*>{"Rates", "Plain|3", "Fixed"}
                                                            : std::vector<const char*>{"44100|1", "48000|2"};
        for (const char* item : items)
            titles.addNew(item);
        if (listKey == 0)
            getItemState(0, 1).isUnavailable = true;
    }
};

class PopupList : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The popup carries a window renderer of its own, whose timers tick only when the test says.
        mUiObjects = kManualTimerGroup;
    }
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    // The popup made from the template under the root view with the assignments a "popup-toggle"
    // of the opener gives; its list filled with three items.
    CTextView* openList(const char* redirect = nullptr, const char* popupWidth = nullptr)
    {
        const std::string block = withoutRenderer(dataSetTemplate("ui:window-app-popup-list"));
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
        if (popupWidth)
            assignments.valueFor("popup-width").setText(popupWidth);
        CView* popup = nullptr;
        EXPECT_EQ(objecttest::takeFirstLine(mRoot->createChild(popup, "ui:window-app-popup-list", "popup-1", true,
                                                                &assignments, nullptr)),
                  "");
        if (!popup)
            return nullptr;
        mPass = std::make_unique<testsupport::CTestRenderPass>(*mRoot, 400, 300);
        auto* list = find<CTextView>(mRoot, "main.popup-1.frame.list");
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
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=Mid,index=1,list-id=-1)"});
    EXPECT_EQ(list->getWrapper()->mSelectedParagraph, 1);
    // The right button selects too.
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 2, "mouse-release-r")), "");
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=High,index=2,list-id=-1)"});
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
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=High,index=2,list-id=-1)"});
}

// A list opens with no item selected: its first item is picked by the first click like any other
// (a click on the selected item sends nothing).
TEST_F(PopupList, TheFirstItemOfAFreshListCanBePicked)
{
    CTextView* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getWrapper()->mSelectedParagraph, -1);
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 0)), "");
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=Low,index=0,list-id=-1)"});
}

// "popup-width" is the opener's width for "is-same-width" (the window is as wide, whatever its items
// need), else "compact": as wide as the longest item and its inner border.
TEST_F(PopupList, TheListIsAsWideAsItsPopupWidthSays)
{
    CTextView* list = openList(nullptr, "120");
    ASSERT_NE(list, nullptr);
    CView* window = find<CView>(mRoot, "main.popup-1");
    ASSERT_EQ(objecttest::takeFirstLine(window->mArea->updateLayout()), ""); // a window of its own
    EXPECT_EQ(window->mArea->getClipRect().width, 120);
    EXPECT_EQ(list->mArea->getClipRect().width, 120 - 2 * 2) << "inside the frame's border";
    EXPECT_EQ(window->mArea->getClipRect().height, list->mArea->getClipRect().height + 2 * 2);

    list = openList(nullptr, "compact");
    ASSERT_NE(list, nullptr);
    window = find<CView>(mRoot, "main.popup-1");
    ASSERT_EQ(objecttest::takeFirstLine(window->mArea->updateLayout()), "");
    const double text = list->getAttrDouble("compact-width");
    EXPECT_GT(text, 0);
    EXPECT_EQ(list->mArea->getClipRect().width, text + 2 * 4) << "the text and LR4";
    EXPECT_LT(list->mArea->getClipRect().width, 120);
    EXPECT_EQ(window->mArea->getClipRect().width, list->mArea->getClipRect().width + 2 * 2);
}

TEST_F(PopupList, ADynamicListGivesTheItemsAndOnlyItemsWithoutASubListAnswer)
{
    objecttest::ensureCreator("test:dynlist", CTestDynList::create, CObject::registerHandlers);
    mWindowTag = "test:window";
    addImageSet("button", "DynListArrow", {{6, 8}}, 2, {}, shared->findChild("is")); // the sub-list arrow
    mRoot = load("", R"(width="400" height="300")",
                 R"(<test:dynlist name="rates"/><ui:view name="opener" width="50" height="20"/>)"
                 R"(<ui:textview name="list" font-name="shared::font" width="200" height="compact" is-read-only="true" )"
                 R"(is-paragraph-hoverable="true" is-paragraph-selectable="true" text-source="main.rates" separator-char="|" )"
                 R"(dynamic-list-parent-id="-1" active-paragraph-prefix="* " result-target="main.opener" )"
                 R"(result-target-redirect-attr="answer-to"/>)");
    ASSERT_NE(mRoot, nullptr);
    mPass = std::make_unique<testsupport::CTestRenderPass>(*mRoot, 400, 300);
    mPass->run();
    auto* list = find<CTextView>(mRoot, "main.list");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown;
    for (int i = 0; i < list->getWrapper()->getParagraphCount(); ++i)
        shown.push_back(list->getWrapper()->getParagraph(i).mStoredText.toUtf8());
    EXPECT_EQ(shown, (std::vector<std::string>{"Rates", "[N/A]Plain", "Fixed"}));
    EXPECT_EQ(list->getWrapper()->mActiveParagraph, 2);
    // Only the item with a sub-list shows the arrow: at the right edge, centred on its line.
    const auto& lines = list->getLines();
    ASSERT_EQ(lines.count(), 3);
    EXPECT_TRUE(lines[0]->mHasArrow);
    EXPECT_EQ(lines[0]->mArrowX, 200 - 6);
    EXPECT_EQ(lines[0]->mArrowY, 3) << "(13 - 8) / 2 rounded half away";
    EXPECT_FALSE(lines[1]->mHasArrow);
    EXPECT_FALSE(lines[2]->mHasArrow);

    mOpener = find<CView>(mRoot, "main.opener");
    mRecorder = record(mRoot, *mOpener, {});
    ASSERT_EQ(objecttest::takeFirstLine(mOpener->setAttrText("answer-to", mRecorder->getFullName(), true)), "");
    // "Rates" opens its sub-list (no window here to show it) and answers nothing; "Fixed" answers
    // with the list's parameters; the unavailable item cannot be picked.
    for (int index : {0, 1})
        ASSERT_EQ(objecttest::takeFirstLine(release(*list, index)), "");
    EXPECT_EQ(list->getWrapper()->mSelectedParagraph, 0);
    EXPECT_TRUE(mRecorder->take().empty());
    ASSERT_EQ(objecttest::takeFirstLine(release(*list, 2)), "");
    EXPECT_EQ(mRecorder->take(), std::vector<std::string>{"popup-result(text=Fixed,index=2,list-id=0,picked-key=0)"});
}

} // namespace
} // namespace controltest
