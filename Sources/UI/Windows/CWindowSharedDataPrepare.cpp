// The prepare pass: records of atlas layers queued by image scale and source, each source rescaled
// once per scale (Lanczos, CImageLayer::getScaled) on the calling thread and on borrowed worker
// threads, its records filled from the copy. After warm-up a pass allocates nothing but pool blocks.
#include "UI/Windows/CWindowSharedData.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Rounding.h"
#include "Core/System/CWorkerThread.h"
#include "Core/System/CWorkerThreadPool.h"
#include "Other/Image/CImageLayer.h"
#include "Other/Image/ScaledGeometry.h"
#include "UI/Drawing/CPreparedLayer.h"

#include <algorithm>
#include <cassert>

namespace qlx {

namespace {

// The work estimate of a pass: cost units per output pixel and per resampled byte, and per thread.
constexpr double kCostPerOutputPixel = 35;
constexpr double kCostPerResampledByte = 14;
constexpr double kCostPerThread = 800000;

} // namespace

// One image scale: the sources rescaled so far and those waiting, with the records that wait for
// each, and the work estimate of what was queued since the last pass.
struct CWindowSharedData::CPrepareGroup {
    explicit CPrepareGroup(double imageScale) : scale(imageScale) {}

    double scale;
    CTreeMap<CImageLayer*, CImageLayer*> preparedSources; // source -> its copy at scale
    CTreeMap<CImageLayer*, CInlineArray<CPreparedLayer*>> pendingSources;
    std::uint64_t outputPixelSum = 0;
    std::uint64_t resamplingByteSum = 0;
};

// The job of one borrowed worker: batches of its group until none is left.
class CWindowSharedData::CPrepareThread : public CWorkerThread {
public:
    CPrepareThread(CWindowSharedData& sharedData, CPrepareGroup& group) : mSharedData(sharedData), mGroup(group) {}

    CErrorChain* run() override
    {
        while (mSharedData.prepareNextBatch(mGroup)) {
        }
        return nullptr;
    }

private:
    CWindowSharedData& mSharedData;
    CPrepareGroup& mGroup;
};

CWindowSharedData::~CWindowSharedData()
{
    for (CPrepareGroup* group : mPrepareGroups)
        delete group;
}

void CWindowSharedData::addPrepareItem(CPreparedLayer* record, CImageLayer* source, const CColor* color, double opacity,
                                       bool isAbsoluteOpacity, double imageScale)
{
    assert(color);
    CPrepareGroup* group = nullptr;
    for (CPrepareGroup* candidate : mPrepareGroups)
        if (candidate->scale == imageScale) {
            group = candidate;
            break;
        }
    if (!group)
        group = *mPrepareGroups.append(new CPrepareGroup(imageScale));
    if (const auto* prepared = group->preparedSources.find(source)) {
        record->init(prepared->value, *color, opacity, isAbsoluteOpacity, imageScale);
        return;
    }
    record->mRequestedOpacity = opacity;
    record->mRequestedColor = color;
    record->mIsAbsoluteOpacity = isAbsoluteOpacity;
    group->pendingSources.findOrInsert(source)->value.append(record);
    const std::uint64_t area = std::uint64_t(source->mWidth) * std::uint64_t(source->mHeight);
    if (imageScale == source->mScale) {
        group->outputPixelSum += area;
        return;
    }
    const double ratio = imageScale * source->mInvScale;
    const std::uint64_t scaledArea = std::uint64_t(scaleSpan(source->mX, source->mWidth, ratio).extent) *
                                     std::uint64_t(scaleSpan(source->mY, source->mHeight, ratio).extent);
    group->outputPixelSum += scaledArea;
    group->resamplingByteSum += std::max(area, scaledArea) * std::uint64_t(source->mBytesPerPixel);
}

void CWindowSharedData::prepare(int workerLimit)
{
    for (CPrepareGroup* group : mPrepareGroups) {
        const int pendingCount = group->pendingSources.count();
        if (pendingCount == 0)
            continue;
        const double estimate = (kCostPerOutputPixel * double(group->outputPixelSum) +
                                 kCostPerResampledByte * double(group->resamplingByteSum)) / kCostPerThread;
        int workerCount = int(std::min<std::int64_t>(workerLimit, roundHalfAway(estimate)));
        // One source at least stays for the calling thread.
        if (workerCount >= pendingCount)
            workerCount = pendingCount - 1;
        group->outputPixelSum = group->resamplingByteSum = 0;
        if (workerCount <= 0) {
            while (prepareNextBatch(*group)) {
            }
            continue;
        }
        CWorkerThreadPool pool;
        for (int index = 0; index < workerCount; ++index)
            if (CErrorChain* error = pool.addJob(new CPrepareThread(*this, *group))) {
                logError(error);
                discardError(error);
            }
        pool.startJobs();
        while (prepareNextBatch(*group)) {
        }
        if (CErrorChain* error = pool.waitJobs(false)) {
            logError(error);
            discardError(error);
        }
        pool.releaseThreads();
    }
    mPreparedLayerStore.recycleHandedOut();
}

bool CWindowSharedData::prepareNextBatch()
{
    for (CPrepareGroup* group : mPrepareGroups)
        if (!group->pendingSources.isEmpty())
            return prepareNextBatch(*group) || std::any_of(mPrepareGroups.begin(), mPrepareGroups.end(),
                                                           [](const CPrepareGroup* other) {
                                                               return !other->pendingSources.isEmpty();
                                                           });
    return false;
}

bool CWindowSharedData::prepareNextBatch(CPrepareGroup& group)
{
    CImageLayer* source;
    CInlineArray<CPreparedLayer*> records;
    int countBefore;
    {
        CSpinLock lock(mPrepareLock);
        auto* first = group.pendingSources.first();
        if (!first)
            return false;
        source = first->key;
        records = std::move(first->value);
        countBefore = group.pendingSources.count();
        group.pendingSources.erase(first);
    }
    CImageLayer* scaled = source->getScaled(group.scale);
    {
        CSpinLock lock(mPrepareLock);
        group.preparedSources.findOrInsert(source)->value = scaled;
    }
    for (CPreparedLayer* record : records)
        record->init(scaled, *record->mRequestedColor, record->mRequestedOpacity, record->mIsAbsoluteOpacity,
                     group.scale);
    return countBefore >= 2;
}

} // namespace qlx
