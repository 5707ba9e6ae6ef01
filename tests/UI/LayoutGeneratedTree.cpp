// The results of the layout pass on the benchmark's generated window of 10 000 areas, pinned as
// hashes: every area's variables after the pass, and the order and contents of the reports and the
// redraw queue of the first pass, of a pass after one leaf changes width and of a pass after a new
// visual scale. A change of the engine that moves any area, reports in another order or redraws
// other areas changes a hash.
#include "support/GeneratedLayoutTree.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

using namespace qlx;

// FNV-1a over the bytes of each value.
class Hash {
public:
    template <class T>
    void add(const T& value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes)
            mValue = (mValue ^ byte) * 0x100000001b3ull;
    }
    void add(const CAreaRect& rect)
    {
        add(rect.x);
        add(rect.y);
        add(rect.width);
        add(rect.height);
    }
    uint64_t value() const { return mValue; }

private:
    uint64_t mValue = 0xcbf29ce484222325ull;
};

// Hashes each report with the index of the area that made it.
class HashingView : public CViewAreaUpdateHandler {
public:
    CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override
    {
        reports->add(index);
        reports->add(total);
        reports->add(clip);
        ++*reportCount;
        return nullptr;
    }

    int index = 0;
    Hash* reports = nullptr;
    long* reportCount = nullptr;
};

class LayoutGeneratedTree : public ::testing::Test {
protected:
    LayoutGeneratedTree()
        : mViews(testsupport::GeneratedLayoutTree::kAreaCount),
          mTree(testsupport::GeneratedLayoutTree::levelByLevel, [this](int index) {
              mViews[index].index = index;
              mViews[index].reports = &mReports;
              mViews[index].reportCount = &mReportCount;
              return &mViews[index];
          })
    {
        for (int index = 0; index < int(mTree.areas.size()); ++index)
            mIndexOf[mTree.areas[index].get()] = index;
    }

    struct PassHashes {
        uint64_t reports;
        long reportCount;
        uint64_t redraws;
        int redrawCount;
    };

    // Runs the pass and hashes what it reported and queued for redrawing (the queue is taken).
    PassHashes pass()
    {
        mReports = Hash();
        mReportCount = 0;
        EXPECT_EQ(testsupport::takeFirstLine(mTree.root()->updateLayout()), "");
        Hash redraws;
        int redrawCount = 0;
        if (CAreaQueue* queue = mTree.root()->getSolver()->takeQueue(queueRedraw)) {
            for (int32_t position = 0; position < queue->endPosition(); ++position)
                if (CViewArea* area = queue->at(position)) {
                    redraws.add(mIndexOf.at(area));
                    ++redrawCount;
                }
            delete queue;
        }
        return {mReports.value(), mReportCount, redraws.value(), redrawCount};
    }

    uint64_t variablesHash() const
    {
        Hash hash;
        for (const auto& area : mTree.areas) {
            const int count = area->isScrollable() ? kScrollableVarCount : kPlainVarCount;
            for (int var = 0; var < count; ++var)
                hash.add(area->getValue(EAreaVar(var)));
        }
        return hash.value();
    }

    std::vector<HashingView> mViews; // never reallocated: the areas keep pointers to them
    Hash mReports;
    long mReportCount = 0;
    testsupport::GeneratedLayoutTree mTree;
    std::unordered_map<const CViewArea*, int> mIndexOf;
};

TEST_F(LayoutGeneratedTree, PassResultsStayAsPinned)
{
    ASSERT_EQ(mTree.areas.size(), 10000u);
    ASSERT_NE(mTree.fixedLeaf, nullptr);

    const PassHashes first = pass();
    const uint64_t firstVariables = variablesHash();

    mTree.fixedLeaf->setWidth(mTree.fixedLeaf->getValue(varWidth) + 7);
    const PassHashes leaf = pass();

    double* scale = mTree.root()->getScaleRecord();
    scale[2] = 1.5;
    scale[3] = 1 / 1.5;
    mTree.root()->setScale(1.5, 1);
    const PassHashes scaled = pass();
    const uint64_t scaledVariables = variablesHash();

    // Re-layouts whose areas were not queued before: the order of the reports follows the
    // propagation.
    mTree.root()->setInlineAlignmentH(1);
    const PassHashes realigned = pass();
    CViewArea* container = mTree.root()->getChild(3);
    container->setVisible(false);
    const PassHashes hidden = pass();
    container->setVisible(true);
    const PassHashes shown = pass();
    const uint64_t lastVariables = variablesHash();

    const struct {
        const char* what;
        uint64_t actual;
        uint64_t expected;
    } hashes[] = {
        {"first pass: reports", first.reports, 0xc57094235e59a99du},
        {"first pass: redraws", first.redraws, 0xe1c6203eaaafd605u},
        {"first pass: variables", firstVariables, 0x18f1d49e31a33677u},
        {"one leaf: reports", leaf.reports, 0x97c33939c32a14dau},
        {"one leaf: redraws", leaf.redraws, 0xdbe8e24a8b7e00fdu},
        {"new scale: reports", scaled.reports, 0xafb700b7433fa793u},
        {"new scale: redraws", scaled.redraws, 0x1163617eb6038051u},
        {"new scale: variables", scaledVariables, 0x3258f78a7ec2ee1u},
        {"root realigned: reports", realigned.reports, 0xb33a8f56d4c5f5a8u},
        {"root realigned: redraws", realigned.redraws, 0x7560b59d9cad57adu},
        {"container hidden: reports", hidden.reports, 0xd5a93db2160e5b3u},
        {"container hidden: redraws", hidden.redraws, 0xd2af44533c0fec92u},
        {"container shown: reports", shown.reports, 0xae3a5f550b387687u},
        {"container shown: redraws", shown.redraws, 0x32bfff43afd622d7u},
        {"last variables", lastVariables, 0xf40a979851dffbc3u},
    };
    for (const auto& h : hashes)
        EXPECT_EQ(h.actual, h.expected) << h.what << ": 0x" << std::hex << h.actual;
    // How many areas each pass reported and queued for redrawing.
    const long counts[][2] = {{first.reportCount, first.redrawCount},         {leaf.reportCount, leaf.redrawCount},
                              {scaled.reportCount, scaled.redrawCount},       {realigned.reportCount, realigned.redrawCount},
                              {hidden.reportCount, hidden.redrawCount},       {shown.reportCount, shown.redrawCount}};
    const long expectedCounts[][2] = {{10000, 10000}, {4, 4}, {10000, 10000}, {2800, 2800}, {6026, 5292}, {6026, 6026}};
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(counts[index][0], expectedCounts[index][0]) << "reports of pass " << index;
        EXPECT_EQ(counts[index][1], expectedCounts[index][1]) << "redraws of pass " << index;
    }
}

// Views are created depth first from a data set; the same window created level by level, where
// every ancestor is laid out again long after its subtree, ends with the same values everywhere.
TEST(LayoutGeneratedTreeOrder, BothOrdersOfCreationLayOutAlike)
{
    using testsupport::GeneratedLayoutTree;
    CViewAreaUpdateHandler handler;
    const auto handlerFor = [&handler](int) { return &handler; };
    GeneratedLayoutTree depthFirst(GeneratedLayoutTree::depthFirst, handlerFor);
    GeneratedLayoutTree levelByLevel(GeneratedLayoutTree::levelByLevel, handlerFor);
    ASSERT_EQ(depthFirst.inPlanOrder.size(), levelByLevel.inPlanOrder.size());
    EXPECT_NE(depthFirst.areas[2].get(), depthFirst.inPlanOrder[2]) << "created in the same order";
    EXPECT_EQ(testsupport::takeFirstLine(depthFirst.root()->updateLayout()), "");
    EXPECT_EQ(testsupport::takeFirstLine(levelByLevel.root()->updateLayout()), "");
    int differing = 0;
    for (std::size_t index = 0; index < depthFirst.inPlanOrder.size(); ++index) {
        const CViewArea& a = *depthFirst.inPlanOrder[index];
        const CViewArea& b = *levelByLevel.inPlanOrder[index];
        ASSERT_EQ(a.isScrollable(), b.isScrollable());
        for (int var = 0; var < (a.isScrollable() ? kScrollableVarCount : kPlainVarCount); ++var)
            if (a.getValue(EAreaVar(var)) != b.getValue(EAreaVar(var)) && ++differing <= 5)
                ADD_FAILURE() << "area " << index << ", variable " << var << ": " << a.getValue(EAreaVar(var))
                              << " against " << b.getValue(EAreaVar(var));
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
