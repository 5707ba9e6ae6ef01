// Layout trees without views: each area has a stand-in for its view that records the reports of the
// layout pass, and the fixture destroys the areas children first, as views do.
#pragma once

#include "support/DebugLogRecorder.h"
#include "support/ErrorText.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace layouttest {

using namespace qlx;

struct Box {
    double x, y, width, height;
    friend bool operator==(const Box&, const Box&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.x << ", " << box.y << ", " << box.width << " x " << box.height << ")";
}

inline Box boxOf(const CAreaRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// A view as the layout engine sees it: the handler part and the area.
class TestView : public CViewAreaUpdateHandler {
public:
    struct Report {
        Box total;
        Box clip;
    };

    CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override
    {
        reports.push_back({boxOf(total), boxOf(clip)});
        if (onUpdate)
            return onUpdate();
        return CViewAreaUpdateHandler::handleViewAreaUpdate(total, clip);
    }
    CErrorChain* updateCompactSize() override
    {
        ++compactSizeCalls;
        return onCompactSize ? onCompactSize() : nullptr;
    }

    // The box from the variables.
    Box box() const
    {
        return {area->getValue(varX), area->getValue(varY), area->getValue(varWidth), area->getValue(varHeight)};
    }
    Box place() const
    {
        return {area->getValue(varPlaceX), area->getValue(varPlaceY), area->getValue(varPlaceWidth),
                area->getValue(varPlaceHeight)};
    }
    double value(EAreaVar var) const { return area->getValue(var); }

    CViewArea* area = nullptr;
    TestView* parent = nullptr;
    std::vector<Report> reports;
    int compactSizeCalls = 0;
    std::function<CErrorChain*()> onUpdate;
    std::function<CErrorChain*()> onCompactSize;
};

class LayoutFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (!mViews.empty())
            destroy(mViews.front().get());
    }

    // A root area of the given window size (0 leaves the size unset).
    TestView* makeRoot(double width = 0, double height = 0, bool isScrollable = false)
    {
        TestView* view = make(nullptr, isScrollable);
        if (width > 0)
            view->area->setWidth(width);
        if (height > 0)
            view->area->setHeight(height);
        return view;
    }
    // A child placed kind, of the given pixel size (negative leaves the size unset).
    TestView* add(TestView* parent, EPlacementKind kind, double width = -1, double height = -1,
                  bool isScrollable = false)
    {
        TestView* view = make(parent, isScrollable);
        view->area->setPlacement(kind);
        if (width >= 0)
            view->area->setWidth(width);
        if (height >= 0)
            view->area->setHeight(height);
        return view;
    }
    // Destroys the view's area after those of its descendants.
    void destroy(TestView* view)
    {
        for (;;) {
            const auto child = std::find_if(mViews.begin(), mViews.end(), [&](const auto& v) { return v->parent == view; });
            if (child == mViews.end())
                break;
            destroy(child->get());
        }
        delete view->area;
        std::erase_if(mViews, [&](const auto& v) { return v.get() == view; });
    }
    // Runs the layout pass; expects success.
    void layout(TestView* view)
    {
        EXPECT_EQ(testsupport::takeFirstLine(view->area->updateLayout()), "");
    }

    testsupport::DebugLogRecorder log;

private:
    TestView* make(TestView* parent, bool isScrollable)
    {
        auto view = std::make_unique<TestView>();
        view->parent = parent;
        view->area = new CViewArea(view.get(), parent ? parent->area : nullptr, isScrollable);
        mViews.push_back(std::move(view));
        return mViews.back().get();
    }

    std::vector<std::unique_ptr<TestView>> mViews;
};

} // namespace layouttest
