// The prepare pass of the window shared data, minimal form: the record pool and the queued atlas
// layers, all rescaled on the calling thread. The shared-state work replaces these bodies (groups by
// scale, worker threads) behind the same operations.
#include "UI/Windows/CWindowSharedData.h"

#include "Other/Image/CImageLayer.h"
#include "UI/Drawing/CPreparedLayer.h"

namespace qlx {

namespace {

constexpr int kLayerBlockSize = 2048;

} // namespace

CWindowSharedData::~CWindowSharedData()
{
    for (CPreparedLayer* block : mLayerBlocks)
        delete[] block;
}

CPreparedLayer* CWindowSharedData::takePreparedLayer()
{
    if (!mFreeLayers) {
        CPreparedLayer* block = new CPreparedLayer[kLayerBlockSize];
        mLayerBlocks.append(block);
        for (int index = 0; index + 1 < kLayerBlockSize; ++index)
            block[index].mNext = &block[index + 1];
        mFreeLayers = block;
    }
    CPreparedLayer* record = mFreeLayers;
    mFreeLayers = record->mNext;
    record->mNext = nullptr;
    if (mHandedOutLast)
        mHandedOutLast->mNext = record;
    else
        mHandedOutFirst = record;
    mHandedOutLast = record;
    return record;
}

void CWindowSharedData::addPrepareItem(CPreparedLayer* record, CImageLayer* source, const CColor* color,
                                       double opacity, bool isAbsoluteOpacity, double imageScale)
{
    record->mRequestedOpacity = opacity;
    record->mRequestedColor = color;
    record->mIsAbsoluteOpacity = isAbsoluteOpacity;
    mPrepareQueue.append({record, source, imageScale});
}

bool CWindowSharedData::prepareNextBatch()
{
    if (mPrepareQueue.isEmpty())
        return false;
    const CPrepareRequest request = mPrepareQueue[0];
    mPrepareQueue.removeAt(0);
    CPreparedLayer& record = *request.record;
    record.init(request.source->getScaled(request.imageScale), *record.mRequestedColor, record.mRequestedOpacity,
                record.mIsAbsoluteOpacity, request.imageScale);
    return !mPrepareQueue.isEmpty();
}

void CWindowSharedData::prepare(int)
{
    while (prepareNextBatch()) {
    }
    if (!mHandedOutFirst)
        return;
    mHandedOutLast->mNext = mFreeLayers;
    mFreeLayers = mHandedOutFirst;
    mHandedOutFirst = mHandedOutLast = nullptr;
}

} // namespace qlx
