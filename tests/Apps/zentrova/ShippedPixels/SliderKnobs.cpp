// The sliders of the Settings window dragged to both ends of their range as a user drags them, off
// the slider and past its end: the knob is drawn whole there, at every scale, as wide as it is in
// the middle of the range.
#include "ShippedPixels.h"

#include "UI/Controls/CSimpleSlider.h"
#include "UI/Layout/CViewArea.h"

#include "support/ErrorText.h"
#include "support/MemoryWindows.h"

#include <gtest/gtest.h>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;
using testsupport::text;

// A double click on the knob: the value goes back to its default, inside the range.
void resetKnob(CWindow& window, CSimpleSlider& slider)
{
    window.draw();
    window.movePointer(slider.getThumbX(), slider.getThumbY());
    window.click(slider.getThumbX(), slider.getThumbY(), true);
    testsupport::dispatchWaitingMessages();
    EXPECT_TRUE(slider.getValue() > 0 && slider.getValue() < 1) << "the double click did not reset the value";
}

// The runs of columns of the slider's rows in which two drawings differ, a gap of a pixel or two
// within one run.
std::vector<std::pair<int, int>> differingRuns(const Shown& one, const Shown& other, const CAreaRect& box)
{
    std::vector<std::pair<int, int>> runs;
    const int y0 = std::max(0, int(box.y)), y1 = std::min(one.height, int(box.y + box.height));
    for (int x = std::max(0, int(box.x) - 8); x < std::min(one.width, int(box.x + box.width) + 8); ++x) {
        bool differs = false;
        for (int y = y0; y < y1 && !differs; ++y)
            differs = one.at(x, y) != other.at(x, y);
        if (!differs)
            continue;
        if (!runs.empty() && x - runs.back().second <= 3)
            runs.back().second = x + 1;
        else
            runs.emplace_back(x, x + 1);
    }
    return runs;
}

std::string describe(const std::vector<std::pair<int, int>>& runs)
{
    std::string described;
    for (const auto& [from, to] : runs)
        described += std::to_string(from) + ".." + std::to_string(to) + " ";
    return described;
}

// Against the knob in the middle of the range, the knob at an end differs in two runs of columns
// as wide as each other: the knob where it was and where it went, both whole.
void expectWholeAtEnd(const Shown& middle, const Shown& end, const CAreaRect& box, const char* which)
{
    const auto runs = differingRuns(middle, end, box);
    ASSERT_EQ(runs.size(), 2u) << which << ": " << describe(runs);
    const int first = runs[0].second - runs[0].first, second = runs[1].second - runs[1].first;
    EXPECT_NEAR(first, second, 2) << "the knob at the " << which << " is cut: " << describe(runs);
}

const bool kSliderKnobs =
    addWindowCheck("slider knobs are whole at the ends", "ui:win-global-settings", [](CWindow& window) {
        std::vector<CSimpleSlider*> sliders;
        for (CView* view : findViews(window.root(), [](CView& found) { return dynamic_cast<CSimpleSlider*>(&found); }))
            sliders.push_back(static_cast<CSimpleSlider*>(view));
        ASSERT_EQ(sliders.size(), 3u);
        for (const double scale : {0.8, 1.0, 1.75}) {
            SCOPED_TRACE(scale);
            ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
            for (CSimpleSlider* slider : sliders) {
                SCOPED_TRACE(text(slider->getFullName()));
                const CAreaRect box = slider->mArea->getTotalRect();
                const double below = box.y + box.height + 40;
                resetKnob(window, *slider);
                const Shown middle = window.draw();
                dragSliderKnob(window, *slider, box.x + box.width + 100, below);
                EXPECT_GE(slider->getValue(), 1.0) << "not at the maximum";
                const Shown maximum = window.draw();
                resetKnob(window, *slider);
                dragSliderKnob(window, *slider, box.x - 100, below);
                EXPECT_LE(slider->getValue(), 0.0) << "not at the minimum";
                const Shown minimum = window.draw();
                expectWholeAtEnd(middle, maximum, box, "maximum");
                expectWholeAtEnd(middle, minimum, box, "minimum");
            }
        }
    });

} // namespace
