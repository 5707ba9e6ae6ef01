// The hint line of the program's windows as a user meets it: each window made as the program makes
// it, on native windows kept in memory, the pointer moved by the window procedure's events as a user
// moves it, at every interface scale. A view with a hint, hovered, has its hint drawn in the hint
// line (its ink compared with FreeType's drawing of the text), and no move of the pointer moves a
// view other than the hint line.
#include "ShippedPixels.h"

#include "UI/Layout/CViewArea.h"
#include "UI/Controls/CCaption.h"
#include "UI/Controls/CReadOutAlt.h"
#include "UI/Controls/CSimpleSlider.h"
#include "UI/Text/CTextLine.h"
#include "UI/Text/CTextParagraph.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Views/CView.h"

#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;
using testsupport::text;

// The laid-out box of every view of the window but the hint line's layer, by full name.
using Boxes = std::map<std::string, CAreaRect>;

void collectBoxes(const CObject& object, const CObject& skipped, Boxes& boxes)
{
    for (const CObject* child : object.getChildren()) {
        if (child == &skipped)
            continue;
        if (const auto* view = dynamic_cast<const CView*>(child); view && view->mArea)
            boxes[text(view->getFullName())] = view->mArea->getTotalRect();
        collectBoxes(*child, skipped, boxes);
    }
}

std::string movedViews(const Boxes& before, const Boxes& after)
{
    std::string moved;
    for (const auto& [name, box] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            continue; // a view made or dropped by a hover (a popup) is not a view moved
        const CAreaRect& now = found->second;
        if (now.x != box.x || now.y != box.y || now.width != box.width || now.height != box.height)
            moved += name + " ";
    }
    return moved;
}

void collectHinted(CView& view, std::vector<CView*>& hinted)
{
    for (CObject* child : view.getChildren())
        if (auto* childView = dynamic_cast<CView*>(child)) {
            if (!childView->getAttrString("hint").isEmpty() && childView->mArea &&
                childView->mArea->isEffectiveVisible())
                hinted.push_back(childView);
            collectHinted(*childView, hinted);
        }
}

// The hint in the hint line's label, in the small font (DejaVu Sans, 12 pixels an em at scale 1).
void expectHintDrawn(CWindow& window, const CView& label, const std::string& hint, double scale)
{
    expectTextDrawn(window.draw(), label, "DejaVuSans.ttf", 12, hint, scale);
}

// Every hinted view hovered, a grid of points over the window, and the hint line itself twice (it
// jumps to the other edge each time): after each move the views other than the hint line are
// where they were.
void walkHintLine(CWindow& window, double scale)
{
    CView& root = window.root();
    CFlexString statusPath(".");
    statusPath.append(root.getAttrString("window-status-path"));
    auto* status = dynamic_cast<CView*>(root.findObject(statusPath));
    ASSERT_NE(status, nullptr);
    auto* layer = dynamic_cast<CView*>(status->getParent());
    auto* label = dynamic_cast<CView*>(status->findObject(".label"));
    ASSERT_TRUE(layer && label);
    ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
    window.draw();
    Boxes before;
    collectBoxes(root, *layer, before);

    const auto expectNothingMoved = [&](const std::string& move) {
        ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
        Boxes after;
        collectBoxes(root, *layer, after);
        EXPECT_EQ(movedViews(before, after), "") << "moved by the pointer " << move;
    };
    std::vector<CView*> hinted;
    collectHinted(root, hinted);
    for (CView* view : hinted) {
        const CAreaRect box = view->mArea->getTotalRect();
        const std::string hint = text(view->getAttrString("hint"));
        SCOPED_TRACE(text(view->getFullName()));
        window.movePointer(box.x + box.width / 2, box.y + box.height / 2);
        expectNothingMoved("onto " + text(view->getFullName()));
        EXPECT_EQ(text(status->getAttrString("title")), hint);
        expectHintDrawn(window, *label, hint, scale);
    }
    const CAreaRect whole = root.mArea->getTotalRect();
    for (int row = 1; row < 6; ++row)
        for (int column = 1; column < 6; ++column) {
            window.movePointer(whole.width * column / 6, whole.height * row / 6);
            expectNothingMoved("at " + std::to_string(column) + "/6, " + std::to_string(row) + "/6");
        }
    for (int jump = 0; jump < 2; ++jump) {
        const CAreaRect line = status->mArea->getTotalRect();
        const std::string placement = text(status->getAttrString("placement"));
        window.movePointer(line.x + line.width / 2, whole.height / 2);
        window.movePointer(line.x + line.width / 2, line.y + line.height / 2);
        expectNothingMoved("onto the hint line");
        EXPECT_NE(text(status->getAttrString("placement")), placement) << "the hint line stayed under the pointer";
    }
}

// The texts of the window by rows: each caption and read-out its box, each line of a text view its
// own band, in window pixels.
void collectTextRows(const CView& view, const CView& skipped, std::vector<std::pair<std::string, CAreaRect>>& rows)
{
    for (const CObject* child : view.getChildren()) {
        const auto* childView = dynamic_cast<const CView*>(child);
        if (!childView || childView == &skipped || !childView->mArea || !childView->mArea->isEffectiveVisible())
            continue;
        const CAreaRect box = childView->mArea->getTotalRect();
        const std::string name = text(childView->getFullName());
        if (auto* textView = dynamic_cast<const CTextView*>(childView)) {
            CTextWrapper& wrapper = *const_cast<CTextView*>(textView)->getWrapper();
            const double top = box.y + textView->mArea->getValue(varInnerTop);
            for (int32_t index = 0; index < wrapper.getParagraphCount(); ++index)
                for (const CTextLine* line : wrapper.getParagraph(index).mLines)
                    rows.push_back({name + " line", {box.x, top + line->mY, box.width, line->mHeight}});
        } else if (dynamic_cast<const CCaption*>(childView) || dynamic_cast<const CReadOutAlt*>(childView)) {
            rows.push_back({name, box});
        }
        collectTextRows(*childView, skipped, rows);
    }
}

// The window's title: the title caption, or the view of its title row.
CView* findTitle(CView& root)
{
    for (const char* path : {".title", ".title-bar.title", ".window-title"})
        if (auto* title = dynamic_cast<CView*>(root.findObject(path)))
            return title;
    return nullptr;
}

// The window's hint line, or none.
CView* findHintLine(CView& root)
{
    if (root.getAttrString("window-status-path").isEmpty())
        return nullptr;
    CFlexString statusPath(".");
    statusPath.append(root.getAttrString("window-status-path"));
    return dynamic_cast<CView*>(root.findObject(statusPath));
}

// The window drawn after what was done: the title's pixels as at rest, and each row of text under
// the hint line, wherever it lies, either wholly covered or wholly shown, none cut.
void expectTitleAndRowsWhole(CWindow& window, const Shown& rest, const std::string& done)
{
    CView& root = window.root();
    CView* title = findTitle(root);
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
    const Shown shown = window.draw();
    const CAreaRect titleBox = title->mArea->getTotalRect();
    const auto titleRows = [&](const Shown& drawn) {
        return std::vector<uint32_t>(drawn.pixels.begin(),
                                     drawn.pixels.begin() + std::size_t(titleBox.y + titleBox.height) * drawn.width);
    };
    CView* status = findHintLine(root);
    const std::string placed = status ? ", the hint line placed " + text(status->getAttrString("placement")) : "";
    EXPECT_TRUE(titleRows(shown) == titleRows(rest)) << done << " changed the title" << placed;
    if (!status)
        return;
    const CAreaRect up = status->mArea->getTotalRect();
    std::vector<std::pair<std::string, CAreaRect>> rows;
    collectTextRows(root, *dynamic_cast<CView*>(status->getParent()), rows);
    for (const auto& [name, row] : rows) {
        const bool across = row.x < up.x + up.width && up.x < row.x + row.width;
        const bool overlaps = row.y < up.y + up.height - 0.5 && up.y < row.y + row.height - 0.5;
        const bool inside = row.y >= up.y - 0.5 && row.y + row.height <= up.y + up.height + 0.5;
        EXPECT_FALSE(across && overlaps && !inside)
            << done << ": " << name << " (" << row.y << " to " << row.y + row.height << ") is cut by the hint line ("
            << up.y << " to " << up.y + up.height << ")" << placed;
    }
}

// The pointer entering the hint line twice: it goes up, then down again.
void expectNoTitleOrRowCovered(CWindow& window)
{
    CView& root = window.root();
    CView* status = findHintLine(root);
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
    const Shown rest = window.draw();
    const CAreaRect whole = root.mArea->getTotalRect();
    for (int jump = 0; jump < 2; ++jump) {
        const CAreaRect line = status->mArea->getTotalRect();
        window.movePointer(line.x + line.width / 2, whole.height / 2);
        window.movePointer(line.x + line.width / 2, line.y + line.height / 2);
        expectTitleAndRowsWhole(window, rest, "the pointer entering the hint line");
    }
}

// The states of a window a user meets: the process manager before its first job's row, with a
// job's row, and a batch between files, its total bar shown and no job's row; any other window as
// it opens.
using Prepare = std::function<void(CWindow&)>;

void addJobRow(CWindow& window)
{
    CView* row = nullptr;
    ASSERT_EQ(takeFirstLine(window.root()
                                .findObject(".c.items.items-inner.content")
                                ->createChild(row, "ui:process-manager-item", "item", true, nullptr, nullptr)),
              "");
}

void showTotalBar(CWindow& window)
{
    CObject* bar = window.root().findObject(".c.total-progress.bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(takeFirstLine(bar->setAttrInt("is-hidden", 0, true)), "");
    ASSERT_EQ(takeFirstLine(bar->setAttrText("title", "3 of 40 files processed", true)), "");
}

std::vector<std::pair<std::string, Prepare>> windowStates(const std::string& templateName)
{
    if (templateName != "ui:process-manager-window")
        return {{"", [](CWindow&) {}}};
    return {{" (no job yet)", [](CWindow&) {}},
            {" (a job's row)", addJobRow},
            {" (the total bar alone)", showTotalBar}};
}

const bool kHintLinesCoverNoTitle = [] {
    for (const char* templateName : kWindowsWithHintLine)
        for (auto& [state, prepare] : windowStates(templateName))
            addWindowCheck(("the hint line covers no title and cuts no row" + state).c_str(), templateName,
                           [prepare](CWindow& window) {
                               ASSERT_NO_FATAL_FAILURE(prepare(window));
                               for (const double scale : {0.8, 1.0, 1.75}) {
                                   SCOPED_TRACE(scale);
                                   ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
                                   expectNoTitleOrRowCovered(window);
                               }
                           });
    return true;
}();

// Each slider's knob dragged straight down through the window's bottom strip, where the hint line
// lies at rest, and released there, then past the window's bottom edge and released outside; the
// pointer moved once more where it was released. The windows with a hint line hold no slider: the
// check finds the sliders of all of them and of the windows listed with sliders.
const bool kSliderDragsCoverNoTitle = [] {
    std::vector<std::string> windows(std::begin(kWindowsWithHintLine), std::end(kWindowsWithHintLine));
    windows.insert(windows.end(), std::begin(kWindowsWithSliders), std::end(kWindowsWithSliders));
    for (const std::string& templateName : windows)
        addWindowCheck("a slider dragged through the bottom strip covers no title and cuts no row",
                       templateName.c_str(), [templateName](CWindow& window) {
                           CView& root = window.root();
                           const std::vector<CView*> sliders = findViews(
                               root, [](CView& found) { return dynamic_cast<CSimpleSlider*>(&found) != nullptr; });
                           const bool isListed = std::find(std::begin(kWindowsWithSliders), std::end(kWindowsWithSliders),
                                                           templateName) != std::end(kWindowsWithSliders);
                           EXPECT_EQ(!sliders.empty(), isListed) << "the windows with sliders are not as listed";
                           for (const double scale : {0.8, 1.0, 1.75}) {
                               SCOPED_TRACE(scale);
                               ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
                               const Shown rest = window.draw();
                               const CAreaRect whole = root.mArea->getTotalRect();
                               const CView* status = findHintLine(root);
                               const double strip =
                                   status ? status->mArea->getTotalRect().y + status->mArea->getTotalRect().height / 2
                                          : whole.height - 6;
                               for (CView* view : sliders)
                                   for (const double releasedAt : {strip, whole.height + 30}) {
                                       auto& slider = static_cast<CSimpleSlider&>(*view);
                                       dragSliderKnob(window, slider, slider.getThumbX(), releasedAt);
                                       window.movePointer(slider.getThumbX(), releasedAt);
                                       expectTitleAndRowsWhole(window, rest,
                                                               text(view->getFullName()) + " dragged down to " +
                                                                   std::to_string(int(releasedAt)));
                                   }
                           }
                       });
    return true;
}();

const bool kHintLines = [] {
    for (const char* templateName : kWindowsWithHintLine)
        addWindowCheck("hints show and nothing moves", templateName, [](CWindow& window) {
            for (const double scale : kScales) {
                SCOPED_TRACE(scale);
                ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
                walkHintLine(window, scale);
            }
        });
    return true;
}();

} // namespace
