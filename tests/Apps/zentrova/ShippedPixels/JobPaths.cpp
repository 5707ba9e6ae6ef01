// A job's row in the process manager with a path longer than the row, as a batch deep in a folder
// tree gives it: the row shows the path's end after a leading "...", as the main window's read-outs
// do, and no glyph is cut at the row's right edge, at every scale. The path's ink is what drawing
// it adds to the row.
#include "ShippedPixels.h"

#include "UI/Layout/CViewArea.h"

#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;

// A run of columns of ink and the rows it spans.
struct SInkRun {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The runs of columns of the box in which two drawings differ.
std::vector<SInkRun> inkRuns(const Shown& one, const Shown& other, const CAreaRect& box)
{
    std::vector<SInkRun> runs;
    const int y0 = std::max(0, int(box.y)), y1 = std::min(one.height, int(box.y + box.height));
    for (int x = std::max(0, int(box.x)); x < std::min(one.width, int(box.x + box.width)); ++x) {
        int top = y1, bottom = y0;
        for (int y = y0; y < y1; ++y)
            if (one.at(x, y) != other.at(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        if (top >= bottom)
            continue;
        if (!runs.empty() && runs.back().right == x) {
            SInkRun& run = runs.back();
            run.right = x + 1;
            run.top = std::min(run.top, top);
            run.bottom = std::max(run.bottom, bottom);
        } else {
            runs.push_back({x, x + 1, top, bottom});
        }
    }
    return runs;
}

const bool kJobPaths =
    addWindowCheck("a job's long path shows its end", "ui:process-manager-window", [](CWindow& window) {
        CView& root = window.root();
        CView* row = nullptr;
        ASSERT_EQ(takeFirstLine(root.findObject(".c.items.items-inner.content")
                                    ->createChild(row, "ui:process-manager-item", "item", true, nullptr, nullptr)),
                  "");
        std::string path = "/home/someone/music";
        while (path.size() < 190)
            path += "/session-" + std::to_string(path.size());
        path += "/last-take.wav";
        path = path.substr(path.size() - 200);
        auto* label = dynamic_cast<CView*>(row->findObject(".progressText.label"));
        ASSERT_NE(label, nullptr);
        for (const double scale : {0.8, 1.0, 1.75}) {
            SCOPED_TRACE(scale);
            ASSERT_EQ(takeFirstLine(row->setAttrText("title", "", true)), "");
            ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
            const Shown bare = window.draw();
            ASSERT_EQ(takeFirstLine(row->setAttrText("title", path.c_str(), true)), "");
            ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
            const Shown shown = window.draw();
            const CAreaRect rowBox = row->mArea->getTotalRect();
            const std::vector<SInkRun> runs = inkRuns(shown, bare, rowBox);
            ASSERT_FALSE(runs.empty()) << "no path drawn";
            ASSERT_GE(runs.size(), 3u) << "no \"...\" leads the path";
            // Full stops: no wider and no higher than a few pixels. The third may touch the glyph after
            // it where the glyphs are small.
            const SInkRun& last = runs.back();
            for (int dot = 0; dot < 2; ++dot) {
                const SInkRun& run = runs[dot];
                EXPECT_LE(run.right - run.left, 1 + 2 * scale) << "no \"...\" leads the path";
                EXPECT_LE(run.bottom - run.top, 1 + 2 * scale) << "no \"...\" leads the path";
            }
            const CAreaRect box = label->mArea->getTotalRect();
            EXPECT_LT(last.right, int(box.x + box.width) - 1) << "the path is cut at the row's edge";
            EXPECT_GT(last.right, box.x + box.width - 12 * scale) << "the path's end is not shown";
        }
    });

} // namespace
