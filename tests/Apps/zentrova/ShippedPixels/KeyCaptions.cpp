// The on-screen keyboards as a text view opens them: every key's caption drawn inside its key,
// clear of the key's border and centred across it, at every scale. A caption's ink is what its
// drawing adds to the key.
#include "ShippedPixels.h"

#include "UI/Layout/CViewArea.h"

#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;
using testsupport::text;

// The box of the pixels in which two drawings differ; empty when none do.
CAreaRect differingBox(const Shown& one, const Shown& other)
{
    int left = one.width, top = one.height, right = -1, bottom = -1;
    for (int y = 0; y < one.height; ++y)
        for (int x = 0; x < one.width; ++x)
            if (one.at(x, y) != other.at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    return right < 0 ? CAreaRect() : CAreaRect{double(left), double(top), double(right - left), double(bottom - top)};
}

void expectCaptionsInside(CWindow& window)
{
    std::vector<CView*> captions;
    for (CView* key :
         findViews(window.root(), [](CView& found) { return !found.getAttrString("key-label").isEmpty(); }))
        if (auto* label = dynamic_cast<CView*>(key->findObject(".label")))
            captions.push_back(label);
    ASSERT_GT(captions.size(), 10u);
    for (const double scale : {0.8, 1.0, 1.5, 1.75}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
        for (CView* caption : captions) {
            const CFlexString label = caption->getAttrString("title");
            if (text(label) == " ")
                continue; // the space bar
            SCOPED_TRACE(text(label));
            const Shown shown = window.draw();
            ASSERT_EQ(takeFirstLine(caption->setAttrText("title", "", true)), "");
            const Shown bare = window.draw();
            ASSERT_EQ(takeFirstLine(caption->setAttrLiteral("title", label, true)), "");
            const CAreaRect ink = differingBox(shown, bare);
            ASSERT_GT(ink.width, 0) << "no caption drawn";
            // The key's frame: its border, two layout units wide, drawn in by the image set.
            const CAreaRect key = caption->mParentCView->mArea->getTotalRect();
            const double border = 2 * scale;
            EXPECT_TRUE(ink.x >= key.x + border && ink.x + ink.width <= key.x + key.width - border
                        && ink.y >= key.y + border && ink.y + ink.height <= key.y + key.height - border)
                << "the caption runs over its key's border";
            EXPECT_NEAR(ink.x + ink.width / 2, key.x + key.width / 2, 1 + scale) << "the caption is not centred";
        }
    }
}

const bool kKeyCaptions = [] {
    for (const char* templateName : {"ui:virtual-keyboard", "ui:virtual-keyboard-digital"})
        addWindowCheck("key captions lie inside their keys", templateName, expectCaptionsInside);
    return true;
}();

} // namespace
