// The scrollable lists of the program's windows beside their scroll bars: a list longer than its
// view shows its bar, its text keeps clear of the bar, and scrolled to its end its last row lies
// whole inside the window, at every interface scale.
#include "ShippedPixels.h"

#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextLine.h"
#include "UI/Text/CTextParagraph.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"

#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;
using testsupport::text;

// The window at the scale, the scrolled view scrolled to its end, laid out and drawn.
void scrollToTheEnd(CWindow& window, CView& scrolled, double scale)
{
    ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
    ASSERT_EQ(takeFirstLine(scrolled.setAttrDouble("offset-y", 1 - scrolled.getAttrDouble("ratio-y"), true)), "");
    ASSERT_EQ(takeFirstLine(window.root().mArea->updateLayout()), "");
    window.draw();
}

// The list's content box, where its text is laid out and drawn, ends left of its bar, and at the
// end of the list its last row lies whole within the list's visible part and the window's.
void expectContentBesideTheBar(const CView& list, const CView& bar, const CView& root, const CAreaRect& content)
{
    ASSERT_TRUE(bar.isStateActive("shown")) << "no bar over the hidden part";
    const CAreaRect& barBox = bar.mArea->getTotalRect();
    const CAreaRect& clip = list.mArea->getClipRect();
    const CAreaRect& rootBox = root.mArea->getTotalRect();
    EXPECT_LE(content.x + content.width, barBox.x + 0.5) << "the text runs under the bar";
    EXPECT_LE(content.y + content.height, clip.y + clip.height + 0.5) << "the last row is out of reach";
    EXPECT_LE(clip.y + clip.height, rootBox.height - root.mArea->getValue(varInnerBottom) + 0.5)
        << "the list runs out of the window";
}

// A text view's list scrolled to its end at every scale: the text as its wrapper measures it fits
// the content box.
void expectTextBesideItsBar(CWindow& window, const char* listPath)
{
    CView& root = window.root();
    auto* list = dynamic_cast<CTextView*>(root.findObject(listPath));
    ASSERT_NE(list, nullptr) << listPath;
    auto* bar = dynamic_cast<CView*>(list->findObject(".scroller-v"));
    ASSERT_NE(bar, nullptr);
    for (const double scale : kScales) {
        SCOPED_TRACE(scale);
        ASSERT_NO_FATAL_FAILURE(scrollToTheEnd(window, *list, scale));
        const CAreaRect& box = list->mArea->getTotalRect();
        double width = 0, height = 0;
        list->getWrapper()->getTextSize(width, height);
        const double left = list->mArea->getValue(varInnerLeft), top = list->mArea->getValue(varInnerTop);
        EXPECT_LE(width + left, box.width + 0.5) << "a line is wider than the list";
        expectContentBesideTheBar(*list, *bar, root, {box.x, box.y, box.width, std::max(box.height, height + top)});
    }
}

const bool kColourList = addWindowCheck("the colour list beside its bar", "ui:uicolor-editor", [](CWindow& window) {
    expectTextBesideItsBar(window, ".picker.color-selector.list");
});

// A list whose height the data set fixes shows whole rows at the top of the list: no sliver of the
// row after the last one it shows. Rows are rounded to whole pixels at each scale, so a height in
// layout units is whole rows at 100 % only.
void expectWholeRows(CWindow& window, const char* listPath)
{
    CView& root = window.root();
    auto* list = dynamic_cast<CTextView*>(root.findObject(listPath));
    ASSERT_NE(list, nullptr) << listPath;
    for (const double scale : {1.0}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
        ASSERT_EQ(takeFirstLine(list->setAttrDouble("offset-y", 0, true)), "");
        ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
        window.draw();
        CTextWrapper& wrapper = *list->getWrapper();
        ASSERT_GT(wrapper.getParagraphCount(), 2);
        const CTextLine& first = *wrapper.getParagraph(0).mLines[0];
        const CTextLine& second = *wrapper.getParagraph(1).mLines[0];
        const double row = second.mY - first.mY;
        const double shown = list->mArea->getClipRect().height;
        const double rows = shown / row;
        EXPECT_NEAR(rows, std::round(rows), 0.5 / row) << shown << " pixels show " << rows << " rows of " << row;
    }
}

const bool kColourRows = addWindowCheck("the colour list is whole rows high", "ui:uicolor-editor", [](CWindow& window) {
    expectWholeRows(window, ".picker.color-selector.list");
});

// Beyond ten running jobs the process manager's rows scroll; each row ends left of the bar.
const bool kJobRows = addWindowCheck("the job rows beside their bar", "ui:process-manager-window", [](CWindow& window) {
    CView& root = window.root();
    auto* rows = dynamic_cast<CView*>(root.findObject(".c.items.items-inner"));
    ASSERT_NE(rows, nullptr);
    CObject* content = rows->findObject(".content");
    std::vector<CView*> made;
    for (int index = 0; index < 14; ++index) {
        CView* row = nullptr;
        ASSERT_EQ(takeFirstLine(content->createChild(row, "ui:process-manager-item", "item", true, nullptr, nullptr)), "");
        made.push_back(row);
    }
    auto* bar = dynamic_cast<CView*>(rows->findObject(".scroller-v"));
    ASSERT_NE(bar, nullptr);
    for (const double scale : kScales) {
        SCOPED_TRACE(scale);
        ASSERT_NO_FATAL_FAILURE(scrollToTheEnd(window, *rows, scale));
        const CAreaRect& last = made.back()->mArea->getTotalRect();
        for (CView* row : made)
            EXPECT_LE(row->mArea->getTotalRect().x + row->mArea->getTotalRect().width, bar->mArea->getTotalRect().x + 0.5)
                << "a row runs under the bar";
        expectContentBesideTheBar(*rows, *bar, root, last);
    }
});

} // namespace
