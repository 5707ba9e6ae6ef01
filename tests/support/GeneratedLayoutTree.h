// A generated window of 10 000 layout areas without views (depth 6, 4 to 12 siblings; inline rows,
// docked, overlay, percent, balanced and compact sizes, some outer borders, a few scrollable areas),
// for the layout benchmark and for the test that pins the pass's results on it. The same seed gives
// the same tree with the same standard library.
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

    // handlerFor gives the update handler of the area with each index (parents before children).
    explicit GeneratedLayoutTree(const std::function<qlx::CViewAreaUpdateHandler*(int index)>& handlerFor)
    {
        build(handlerFor);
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

    std::vector<std::unique_ptr<qlx::CViewArea>> areas; // parents before children
    qlx::CViewArea* fixedLeaf = nullptr; // a pixel-sized inline leaf in a pixel-sized container

private:
    // Sizes a child the way data sets do: mostly pixels, some percent, balanced or compact.
    static void sizeChild(qlx::CViewArea& area, std::mt19937& random, bool hasChildren)
    {
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> pixels(8, 120);
        for (int axis = 0; axis < 2; ++axis) {
            const int choice = percent(random);
            const double length = pixels(random);
            if (choice < 12)
                axis ? area.setHeightPercent(0.25 + choice / 100.0) : area.setWidthPercent(0.25 + choice / 100.0);
            else if (choice < 20)
                axis ? area.setHeightBalanced() : area.setWidthBalanced();
            else if (choice < 35 && hasChildren)
                axis ? area.setHeightCompact() : area.setWidthCompact();
            else
                axis ? area.setHeight(length) : area.setWidth(length);
        }
        if (percent(random) < 20) {
            area.setOuterBorderLeft(2);
            area.setOuterBorderRight(2);
            area.setOuterBorderTop(1);
        }
    }

    void build(const std::function<qlx::CViewAreaUpdateHandler*(int index)>& handlerFor)
    {
        using namespace qlx;
        std::mt19937 random(20261215u);
        std::uniform_int_distribution<int> siblings(4, kMaxSiblings);
        std::uniform_int_distribution<int> percent(0, 99);
        areas.push_back(std::make_unique<CViewArea>(handlerFor(0), nullptr, false));
        root()->setWidth(1600);
        root()->setHeight(1200);
        struct Pending {
            CViewArea* area;
            int depth;
        };
        std::deque<Pending> pending{{root(), 1}};
        while (!pending.empty() && int(areas.size()) < kAreaCount) {
            const Pending parent = pending.front();
            pending.pop_front();
            const int childCount = parent.depth == 1 ? kMaxSiblings : siblings(random);
            for (int index = 0; index < childCount && int(areas.size()) < kAreaCount; ++index) {
                const bool hasChildren = parent.depth + 1 < kMaxDepth;
                auto child = std::make_unique<CViewArea>(handlerFor(int(areas.size())), parent.area, percent(random) < 5);
                const int kind = percent(random);
                child->setPlacement(kind < 55   ? placementInline
                                    : kind < 65 ? placementTop
                                    : kind < 72 ? placementLeft
                                    : kind < 79 ? placementRight
                                    : kind < 86 ? placementBottom
                                    : kind < 93 ? placementFull
                                                : placementOverlay);
                if (kind < 55 && percent(random) < 25)
                    child->setNewInlineRow(true);
                sizeChild(*child, random, hasChildren);
                if (hasChildren)
                    pending.push_back({child.get(), parent.depth + 1});
                areas.push_back(std::move(child));
            }
        }
        // The leaf that changes: the last child of a container with a pixel size on both axes.
        for (auto it = areas.rbegin(); it != areas.rend() && !fixedLeaf; ++it) {
            CViewArea* leaf = it->get();
            const CViewArea* container = leaf->getParent();
            if (leaf->getChildCount() == 0 && leaf->getPlacementKind() == placementInline && container &&
                container->getWidthKind() == 5 && container->getHeightKind() == 5 && leaf->getWidthKind() == 5)
                fixedLeaf = leaf;
        }
    }
};

} // namespace testsupport
