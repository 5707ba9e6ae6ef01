// A generated window of 10 000 layout areas without views (depth 6, 4 to 12 siblings; inline rows,
// docked, overlay, percent, balanced and compact sizes, some outer borders, a few scrollable areas),
// for the layout benchmark and for the test that pins the pass's results on it. The same seed gives
// the same tree with the same standard library, in either order of creation: depth first, each area
// followed by its children, as views are created when a data set is loaded, or level by level.
#pragma once

#include "UI/Layout/CViewArea.h"
#include "UI/Layout/CViewAreaUpdateHandler.h"

#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace testsupport {

class GeneratedLayoutTree {
public:
    static constexpr int kAreaCount = 10000;
    static constexpr int kMaxDepth = 6; // levels, the root's included
    static constexpr int kMaxSiblings = 12;

    enum ECreationOrder { depthFirst, levelByLevel };

    // handlerFor gives the update handler of the area with each index (parents before children).
    GeneratedLayoutTree(ECreationOrder order, const std::function<qlx::CViewAreaUpdateHandler*(int index)>& handlerFor)
    {
        const std::vector<PlannedArea> plan = planTree();
        inPlanOrder.assign(plan.size(), nullptr);
        if (order == levelByLevel) {
            for (int index = 0; index < int(plan.size()); ++index)
                create(plan, index, handlerFor);
        } else {
            std::vector<int> pending{0};
            while (!pending.empty()) {
                const int index = pending.back();
                pending.pop_back();
                create(plan, index, handlerFor);
                pending.insert(pending.end(), plan[index].children.rbegin(), plan[index].children.rend());
            }
        }
        // The leaf that changes: the last child, in the plan's order, of a container with a pixel size
        // on both axes.
        for (int index = int(plan.size()) - 1; index > 0 && !fixedLeaf; --index) {
            qlx::CViewArea* leaf = inPlanOrder[std::size_t(index)];
            const qlx::CViewArea* container = leaf->getParent();
            if (leaf->getChildCount() == 0 && leaf->getPlacementKind() == qlx::placementInline &&
                container->getWidthKind() == 5 && container->getHeightKind() == 5 && leaf->getWidthKind() == 5)
                fixedLeaf = leaf;
        }
    }
    // Children first, as views destroy their areas.
    ~GeneratedLayoutTree()
    {
        while (!areas.empty())
            areas.pop_back();
    }
    GeneratedLayoutTree(const GeneratedLayoutTree&) = delete;
    GeneratedLayoutTree& operator=(const GeneratedLayoutTree&) = delete;

    qlx::CViewArea* root() const { return areas.front().get(); }

    std::vector<std::unique_ptr<qlx::CViewArea>> areas; // in the order created: parents before children
    std::vector<qlx::CViewArea*> inPlanOrder;             // the same areas level by level, in either order
    qlx::CViewArea* fixedLeaf = nullptr; // a pixel-sized inline leaf in a pixel-sized container

private:
    // How one axis of an area is sized: mostly pixels, some percent, balanced or compact.
    struct PlannedSize {
        int choice;
        double length;
    };
    struct PlannedArea {
        int parent = -1;
        bool isScrollable = false;
        qlx::EPlacementKind placement = qlx::placementInline;
        bool isNewInlineRow = false;
        bool hasChildren = false;
        bool hasBorders = false;
        PlannedSize sizes[2] = {};
        std::vector<int> children;
    };

    // The tree level by level, its random numbers drawn in that order.
    static std::vector<PlannedArea> planTree()
    {
        using namespace qlx;
        std::mt19937 random(20261215u);
        std::uniform_int_distribution<int> siblings(4, kMaxSiblings);
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> pixels(8, 120);
        std::vector<PlannedArea> plan(1);
        struct Pending {
            int index;
            int depth;
        };
        std::deque<Pending> pending{{0, 1}};
        while (!pending.empty() && int(plan.size()) < kAreaCount) {
            const Pending parent = pending.front();
            pending.pop_front();
            const int childCount = parent.depth == 1 ? kMaxSiblings : siblings(random);
            for (int index = 0; index < childCount && int(plan.size()) < kAreaCount; ++index) {
                PlannedArea child;
                child.parent = parent.index;
                child.hasChildren = parent.depth + 1 < kMaxDepth;
                child.isScrollable = percent(random) < 5;
                const int kind = percent(random);
                child.placement = kind < 55   ? placementInline
                                  : kind < 65 ? placementTop
                                  : kind < 72 ? placementLeft
                                  : kind < 79 ? placementRight
                                  : kind < 86 ? placementBottom
                                  : kind < 93 ? placementFull
                                              : placementOverlay;
                child.isNewInlineRow = kind < 55 && percent(random) < 25;
                for (PlannedSize& size : child.sizes) {
                    size.choice = percent(random);
                    size.length = pixels(random);
                }
                child.hasBorders = percent(random) < 20;
                if (child.hasChildren)
                    pending.push_back({int(plan.size()), parent.depth + 1});
                plan[std::size_t(parent.index)].children.push_back(int(plan.size()));
                plan.push_back(std::move(child));
            }
        }
        return plan;
    }

    // Creates the planned area with that index; its parent exists already.
    void create(const std::vector<PlannedArea>& plan, int index,
                const std::function<qlx::CViewAreaUpdateHandler*(int index)>& handlerFor)
    {
        using namespace qlx;
        const PlannedArea& planned = plan[std::size_t(index)];
        CViewArea* parent = planned.parent >= 0 ? inPlanOrder[std::size_t(planned.parent)] : nullptr;
        areas.push_back(std::make_unique<CViewArea>(handlerFor(int(areas.size())), parent, planned.isScrollable));
        CViewArea& area = *areas.back();
        inPlanOrder[std::size_t(index)] = &area;
        if (!parent) {
            area.setWidth(1600);
            area.setHeight(1200);
            return;
        }
        area.setPlacement(planned.placement);
        if (planned.isNewInlineRow)
            area.setNewInlineRow(true);
        for (int axis = 0; axis < 2; ++axis) {
            const PlannedSize& size = planned.sizes[axis];
            if (size.choice < 12)
                axis ? area.setHeightPercent(0.25 + size.choice / 100.0) : area.setWidthPercent(0.25 + size.choice / 100.0);
            else if (size.choice < 20)
                axis ? area.setHeightBalanced() : area.setWidthBalanced();
            else if (size.choice < 35 && planned.hasChildren)
                axis ? area.setHeightCompact() : area.setWidthCompact();
            else
                axis ? area.setHeight(size.length) : area.setWidth(size.length);
        }
        if (planned.hasBorders) {
            area.setOuterBorderLeft(2);
            area.setOuterBorderRight(2);
            area.setOuterBorderTop(1);
        }
    }
};

} // namespace testsupport
