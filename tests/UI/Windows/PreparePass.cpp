// The prepare pass: records queued by image scale and source, each source rescaled once per scale,
// the worker count from the work estimate, identical results whatever the thread count, and the
// record store recycled every pass.
#include "support/AtlasTextureSet.h"

#include "Core/System/CWorkerThreadPool.h"
#include "Other/Colour/CColor.h"
#include "Other/Image/CImageLayer.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace qlx;
using testsupport::CAtlasTextureSet;

// Workers that the last pass borrowed (they wait in the free list afterwards).
int workersOfPass(CWindowSharedData& sharedData, int workerLimit)
{
    // The free list is emptied first so that the count taken after the pass holds this pass's
    // workers alone. Without that, threads left waiting by an earlier case would be counted again.
    CWorkerThreadPool::destroyFreeThreads();
    sharedData.prepare(workerLimit);
    return CWorkerThreadPool::countFreeThreads();
}

TEST(PreparePass, TwoRecordsOfOneSourceTakeOneRescale)
{
    CAtlasTextureSet set(4);
    CColor color;
    CWindowSharedData sharedData;
    auto layer = set.makeLayer(40, 30);
    // Records are borrowed from the shared data and never freed here. They are read after
    // prepare() but before the next takePreparedLayer(), which may hand the same record out again.
    CPreparedLayer* first = sharedData.takePreparedLayer();
    CPreparedLayer* second = sharedData.takePreparedLayer();
    sharedData.addPrepareItem(first, layer.get(), &color, 1.0, true, 1.5);
    sharedData.addPrepareItem(second, layer.get(), &color, 0.5, true, 1.5);
    EXPECT_EQ(first->mOpacity, 0) << "queued, not filled";
    sharedData.prepare(8);
    ASSERT_EQ(layer->getScaledCopies().count(), 1);
    CImageLayer* copy = layer->getScaledCopies()[0];
    EXPECT_EQ(first->mLayer, copy);
    EXPECT_EQ(second->mLayer, copy);
    // The size is that of the shared copy: 40 x 30 at scale 1.5 gives 60 x 45.
    EXPECT_EQ((std::vector<int>{first->mWidth, first->mHeight}), (std::vector<int>{60, 45}));
    // Opacity belongs to the record and not to the copy, so one rescale can serve requests at 1.0
    // and 0.5.
    EXPECT_GT(first->mOpacity, second->mOpacity);

    // A later request of the same source at that scale is filled at once.
    CPreparedLayer* later = sharedData.takePreparedLayer();
    // No prepare() follows this request: the copy already exists, so the record must be complete
    // when the call returns.
    sharedData.addPrepareItem(later, layer.get(), &color, 1.0, true, 1.5);
    EXPECT_EQ(later->mLayer, copy);
    EXPECT_EQ(layer->getScaledCopies().count(), 1);
}

TEST(PreparePass, WorkersFollowTheEstimate)
{
    // 200 x 100 at 4 bytes requested at twice its scale: 80000 output pixels and 320000 bytes,
    // (35 x 80000 + 14 x 320000) / 800000 = 9.1 workers. Eleven 1 x 1 layers at their own scale
    // add little work but keep the pending count above that.
    CAtlasTextureSet set(4);
    CColor color;
    const struct {
        int workerLimit, tinyLayers, workers;
    } cases[] = {
        {16, 11, 9}, // the estimate
        {4, 11, 4},  // the limit
        {16, 3, 3},  // one of the four sources stays for the calling thread
        {0, 11, 0},  // no workers at all
    };
    // The smallest of three numbers decides each case: the estimate, the limit, and the sources
    // less the one kept for the calling thread. With 11 tiny layers, 12 sources allow 11 workers,
    // so the estimate of 9.1 gives 9, or the limit gives 4. With 3 tiny layers, 4 sources allow
    // only 3.
    for (const auto& testCase : cases) {
        CWindowSharedData sharedData;
        // The queue is given raw pointers. Holding each layer by unique_ptr keeps its address
        // fixed while the vector grows.
        std::vector<std::unique_ptr<CImageLayer>> layers;
        layers.push_back(set.makeLayer(200, 100));
        sharedData.addPrepareItem(sharedData.takePreparedLayer(), layers.back().get(), &color, 1, true, 2.0);
        for (int index = 0; index < testCase.tinyLayers; ++index) {
            layers.push_back(set.makeLayer(1, 1, index, 200));
            // The two fields are reciprocals and change together. A scale of 2.0 equals the
            // requested image scale, which is what makes these layers cheap.
            layers.back()->mScale = 2.0;
            layers.back()->mInvScale = 0.5;
            sharedData.addPrepareItem(sharedData.takePreparedLayer(), layers.back().get(), &color, 1, true, 2.0);
        }
        EXPECT_EQ(workersOfPass(sharedData, testCase.workerLimit), testCase.workers)
            << "limit " << testCase.workerLimit << ", " << testCase.tinyLayers << " tiny layers";
        for (const auto& layer : layers)
            EXPECT_LE(layer->getScaledCopies().count(), 1);
    }
}

TEST(PreparePass, EqualRecordsOnAnyThreadCount)
{
    CAtlasTextureSet set(2);
    CColor color;
    // Holds values and pixel bytes instead of pointers, because each round makes its own layers
    // and their addresses say nothing about equality.
    struct Record {
        int x, y, width, height, opacity;
        std::vector<std::uint8_t> pixels;
        bool operator==(const Record&) const = default;
    };
    // Filled by the first round, whose limit of 0 leaves all work to the calling thread; the later
    // rounds are compared with it.
    std::vector<Record> reference;
    for (int workerLimit : {0, 1, 2, 4, 8}) {
        CWindowSharedData sharedData;
        std::vector<std::unique_ptr<CImageLayer>> layers;
        std::vector<CPreparedLayer*> records;
        for (int index = 0; index < 120; ++index) {
            // Widths run from 8 to 30 and heights from 5 to 21. As 23 and 17 share no factor, no
            // two of the 120 layers have the same pair of sizes, so a mixed-up result shows.
            layers.push_back(set.makeLayer(8 + index % 23, 5 + index % 17, index, index / 2));
            for (int copy = 0; copy < 2; ++copy) {
                // Each source gets two records, at opacities 0.25 and 0.75, so 240 records share
                // 120 sources.
                records.push_back(sharedData.takePreparedLayer());
                sharedData.addPrepareItem(records.back(), layers.back().get(), &color, 0.25 + copy * 0.5, true, 1.5);
            }
        }
        sharedData.prepare(workerLimit);
        std::vector<Record> seen;
        for (CPreparedLayer* record : records) {
            ASSERT_NE(record->mLayer, nullptr);
            // The bytes are copied out because the layers are destroyed at the end of the round.
            const std::uint8_t* block = record->mLayer->getPixelBlock();
            seen.push_back({record->mX, record->mY, record->mWidth, record->mHeight, record->mOpacity,
                            std::vector<std::uint8_t>(block, block + record->mLayer->getPixelBlockByteCount())});
        }
        if (reference.empty())
            reference = seen;
        else
            EXPECT_TRUE(seen == reference) << "worker limit " << workerLimit;
    }
}

TEST(PreparePass, ScalesMakeGroupsByExactValue)
{
    CAtlasTextureSet set(1);
    CColor color;
    CWindowSharedData sharedData;
    auto layer = set.makeLayer(16, 16);
    const double scale = 1.5;
    // The second scale is the next double above 1.5. Grouping with a tolerance would merge it with
    // the first and leave two copies instead of three.
    for (double imageScale : {scale, std::nextafter(scale, 2.0), 2.0 * scale})
        sharedData.addPrepareItem(sharedData.takePreparedLayer(), layer.get(), &color, 1, true, imageScale);
    sharedData.prepare(0);
    EXPECT_EQ(layer->getScaledCopies().count(), 3) << "one copy per distinct scale";
}

TEST(PreparePass, RecordsAreRecycledEveryPass)
{
    CAtlasTextureSet set(1);
    CColor color;
    CWindowSharedData sharedData;
    auto layer = set.makeLayer(16, 16);
    std::vector<CPreparedLayer*> firstPass;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<CPreparedLayer*> taken;
        for (int index = 0; index < 3000; ++index) {
            taken.push_back(sharedData.takePreparedLayer());
            sharedData.addPrepareItem(taken.back(), layer.get(), &color, 1, true, 1.25);
        }
        sharedData.prepare(2);
        if (pass == 0)
            firstPass = taken;
        // Sorted copies are compared because only the set of records must match; the order in
        // which they are handed out may differ from pass to pass.
        std::vector<CPreparedLayer*> sorted = taken, sortedFirst = firstPass;
        std::sort(sorted.begin(), sorted.end());
        std::sort(sortedFirst.begin(), sortedFirst.end());
        EXPECT_EQ(sorted, sortedFirst) << "pass " << pass << " takes the records of the pass before";
    }
    // If each pass takes the records in the reverse order of the one before, the third pass
    // repeats the order of the first, so both end with the same record.
    CPreparedLayer* probe = sharedData.takePreparedLayer();
    EXPECT_EQ(probe, firstPass.back()) << "the last record handed out is the first taken again";
}

} // namespace
