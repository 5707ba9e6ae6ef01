/*
 * Packs the pixels of registered layers into as few and as small textures as a bounded search can
 * find, one group per scale and pixel size. Layers are registered first; fitAreas then groups
 * them, searches a packing for each group, creates the textures, copies the pixels in with a
 * padded border and writes the texture position back to each layer. The search recurses from level
 * through tryPlacements, place and exploreCut back to level, undoing every change on its way out.
 * Its best complete result is kept outside the search, together with the step budget. Finished
 * textures can be saved and loaded without packing again.
 */
#include "Other/Image/CAreaFitter.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"
#include "Core/DebugLog.h"
#include "Other/Image/CImageLayerData.h"
#include "Platform/CCriticalSection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace qlx {

namespace {

// The largest side a texture record stores (16 bits, signed).
constexpr std::int32_t kMaxTextureSide = 32767;
// Marks a missing result and is also the first value to beat, so any complete packing the search
// accepts has a smaller area.
constexpr std::int32_t kNothingFound = INT_MAX;

// The texture and position are scratch values while the search runs; each placement tried
// overwrites them.
struct SArea {
    CImageLayerData* layer;
    std::int32_t width, height; // with the margin
    std::int32_t texture = 0, x = 0, y = 0;
};

// Five 32-bit integers without padding between them; eraseFree compares whole rectangles byte by
// byte and depends on that.
struct SFreeRect {
    std::int32_t texture, x, y, width, height;
};

// The part of a texture in use, measured from its origin. The area is computed in 64 bits because
// the product of two sides can exceed 32.
struct SExtent {
    std::int32_t width = 0, height = 0;
    std::int64_t area() const { return std::int64_t(width) * height; }
};

struct SPlacement {
    std::int32_t texture, x, y;
};

// The best complete packing found, shared by the searches of one group.
struct SSharedBest {
    CCriticalSection lock;
    // Steps left for the whole group. Searches draw them in portions, so the lock is not needed at
    // every step.
    std::int32_t budget = CAreaFitter::kStepBudget;
    std::int64_t area = kNothingFound;
    std::int64_t textureCount = kNothingFound;
    // Entry i belongs to area i in the order the areas had during the search.
    std::vector<SPlacement> placements;
    std::vector<SExtent> extents;
};

// One depth-first branch-and-bound search over guillotine placements of a group's areas; at each
// level any unplaced area may go next, so the order of placement is searched as well.
class CAtlasSearch {
public:
    CAtlasSearch(std::vector<SArea>& areas, SSharedBest& best) : mAreas(areas), mBest(best)
    {
        for (int index = 0; index < int(areas.size()); ++index)
            mUnplaced.push_back(index);
        mExtents.emplace_back();
        insertFree({0, 0, 0, CAreaFitter::kMinTextureSide, CAreaFitter::kMinTextureSide});
    }

    void run()
    {
        level();
        CSpinLock hold(mBest.lock);
        // Returns the unused rest of the last portion to the shared budget.
        mBest.budget += mAllowance;
    }

private:
    // Extents only grow as areas are added, so the total of a partial packing is a lower limit for
    // everything below it and cutting here loses nothing better. The area must be strictly smaller
    // than the best, while an equal number of textures is still allowed.
    bool boundsHold() const { return mTotal < mAreaBound && std::int64_t(mExtents.size()) <= mCountBound; }

    // Inserts after every rectangle of equal or smaller height; returns its index.
    int insertFree(const SFreeRect& rect)
    {
        int index = 0;
        while (index < int(mFree.size()) && mFree[index].height <= rect.height)
            ++index;
        mFree.insert(mFree.begin() + index, rect);
        return index;
    }
    void eraseFree(const SFreeRect& rect)
    {
        // Searched by value, since inserting a second part may have shifted the first one.
        // Identical rectangles are interchangeable, so it does not matter which is removed.
        for (int index = int(mFree.size()) - 1; index >= 0; --index)
            if (std::memcmp(&mFree[index], &rect, sizeof rect) == 0) {
                mFree.erase(mFree.begin() + index);
                return;
            }
    }

    // Uses one step; false when the level is to end (bounds tightened or the budget spent).
    bool takeStep()
    {
        if (mAllowance == 0) {
            CSpinLock hold(mBest.lock);
            // Before drawing more steps, adopts a better result from the shared record. Only the
            // current level ends then; the allowance is still 0, so the next call comes back here
            // for a portion.
            if (mBest.area < mAreaBound || mBest.textureCount < mCountBound) {
                mAreaBound = mBest.area;
                mCountBound = mBest.textureCount;
                return false;
            }
            mAllowance = std::min(mBest.budget, CAreaFitter::kStepPortion);
            mBest.budget -= mAllowance;
            if (mAllowance == 0) {
                // Ends the loops of all levels, but the code that restores the state after each
                // recursive call still runs.
                mIsAborted = true;
                return false;
            }
        }
        --mAllowance;
        return true;
    }

    void level()
    {
        for (int position = 0; position < int(mUnplaced.size()) && !mIsAborted; ++position) {
            if (!boundsHold() || !takeStep())
                return;
            const int area = mUnplaced[position];
            // Deeper levels must not see this area. It goes back to the same position afterwards,
            // so the loop index stays right: {0, 1, 2} becomes {0, 2} for position 1 and then {0,
            // 1, 2} again.
            mUnplaced.erase(mUnplaced.begin() + position);
            tryPlacements(area);
            mUnplaced.insert(mUnplaced.begin() + position, area);
        }
    }

    void tryPlacements(int areaIndex)
    {
        const SArea& area = mAreas[areaIndex];
        bool wasTried = false;
        for (int index = 0; index < int(mFree.size()) && !mIsAborted; ++index) {
            // A copy, because place erases and inserts in mFree and would leave a reference
            // pointing at another rectangle.
            const SFreeRect rect = mFree[index];
            if (rect.width < area.width || rect.height < area.height)
                continue;
            // Set before the cost is checked: a new texture is opened only when no free rectangle
            // is large enough, not when a fitting one costs too much.
            wasTried = true;
            const SExtent& extent = mExtents[rect.texture];
            const SExtent grown = {std::max(extent.width, rect.x + area.width), std::max(extent.height, rect.y + area.height)};
            // Replaces the texture's old area by its new one. An extent of 100 x 50 that takes a
            // 40 x 60 area at x = 100 grows to 140 x 60, which adds 3400.
            const std::int64_t total = mTotal - extent.area() + grown.area();
            if (total >= mAreaBound)
                continue;
            place(areaIndex, index, grown, total);
            if (!boundsHold())
                return;
        }
        if (wasTried || std::int64_t(mExtents.size()) >= mCountBound || mIsAborted)
            return;
        const int texture = int(mExtents.size());
        mExtents.emplace_back();
        // The free space is at least the minimum side, but the extent starts at the area's own
        // size. A texture is therefore created no larger than the box around what was put in it.
        const SFreeRect rect = {texture, 0, 0, std::max(area.width, CAreaFitter::kMinTextureSide),
                                std::max(area.height, CAreaFitter::kMinTextureSide)};
        const int index = insertFree(rect);
        place(areaIndex, index, {area.width, area.height}, mTotal + std::int64_t(area.width) * area.height);
        // place has put the rectangle back by now, so it is removed again along with its texture,
        // which is the last one at this point.
        eraseFree(rect);
        mExtents.pop_back();
    }

    void place(int areaIndex, int freeIndex, SExtent grown, std::int64_t total)
    {
        SArea& area = mAreas[areaIndex];
        const SFreeRect rect = mFree[freeIndex];
        const SExtent oldExtent = mExtents[rect.texture];
        const std::int64_t oldTotal = mTotal;
        area.texture = rect.texture;
        area.x = rect.x;
        area.y = rect.y;
        mExtents[rect.texture] = grown;
        mTotal = total;
        mFree.erase(mFree.begin() + freeIndex);

        if (mUnplaced.empty()) {
            recordComplete();
        } else {
            // The two minimums may come from different areas. A part smaller than either of them
            // can hold none of the remaining areas and is dropped.
            std::int32_t minWidth = INT_MAX, minHeight = INT_MAX;
            for (int other : mUnplaced) {
                minWidth = std::min(minWidth, mAreas[other].width);
                minHeight = std::min(minHeight, mAreas[other].height);
            }
            const std::int32_t restWidth = rect.width - area.width;
            const std::int32_t restHeight = rect.height - area.height;
            // Two ways to split the rest. For a 40 x 30 area in a 100 x 80 rectangle, this one
            // leaves 60 x 80 to the right and 40 x 50 below; the second leaves 60 x 30 to the
            // right and 100 x 50 below.
            const SFreeRect firstCut[] = {
                {rect.texture, rect.x + area.width, rect.y, restWidth, rect.height},
                {rect.texture, rect.x, rect.y + area.height, area.width, restHeight}};
            const bool firstKept[] = {restWidth >= minWidth && rect.height >= minHeight,
                                      area.width >= minWidth && restHeight >= minHeight};
            // Runs even if no part is kept, as the remaining areas may go into other free
            // rectangles or a new texture.
            exploreCut(firstCut, firstKept, true);
            if (boundsHold() && !mIsAborted) {
                const SFreeRect secondCut[] = {
                    {rect.texture, rect.x + area.width, rect.y, restWidth, area.height},
                    {rect.texture, rect.x, rect.y + area.height, rect.width, restHeight}};
                const bool secondKept[] = {restWidth >= minWidth && area.height >= minHeight,
                                           rect.width >= minWidth && restHeight >= minHeight};
                // If neither cut keeps a part, both leave the same free list, and a second run
                // would only repeat the first.
                const bool anyKept = firstKept[0] || firstKept[1] || secondKept[0] || secondKept[1];
                exploreCut(secondCut, secondKept, anyKept);
            }
        }

        // exploreCut has removed its parts again, so the old index is valid and the list regains
        // its exact order.
        mFree.insert(mFree.begin() + freeIndex, rect);
        mExtents[rect.texture] = oldExtent;
        mTotal = oldTotal;
    }

    void exploreCut(const SFreeRect (&parts)[2], const bool (&kept)[2], bool runsLevel)
    {
        for (int part = 0; part < 2; ++part)
            if (kept[part])
                insertFree(parts[part]);
        if (runsLevel)
            level();
        for (int part = 1; part >= 0; --part)
            if (kept[part])
                eraseFree(parts[part]);
    }

    void recordComplete()
    {
        CSpinLock hold(mBest.lock);
        const std::int64_t textureCount = std::int64_t(mExtents.size());
        // A smaller area does not win if it needs more textures than the best so far.
        if (mTotal < mBest.area && textureCount <= mBest.textureCount) {
            mBest.area = mTotal;
            mBest.textureCount = textureCount;
            mBest.extents = mExtents;
            mBest.placements.clear();
            for (const SArea& area : mAreas)
                mBest.placements.push_back({area.texture, area.x, area.y});
        }
        // Taken over even when this packing lost, so the search continues against the shared best.
        // The current total no longer passes boundsHold, which sends the search back up.
        mAreaBound = mBest.area;
        mCountBound = mBest.textureCount;
    }

    std::vector<SArea>& mAreas;
    SSharedBest& mBest;
    std::vector<int> mUnplaced; // indices into mAreas, in the sorted order
    std::vector<SFreeRect> mFree; // ascending height
    std::vector<SExtent> mExtents; // one per open texture
    std::int64_t mTotal = 0;
    std::int64_t mAreaBound = INT_MAX - 1;
    std::int64_t mCountBound = INT_MAX;
    std::int32_t mAllowance = 0;
    bool mIsAborted = false;
};

// Copies a layer's unpacked pixels to (x, y) of the texture ringed by copies of its edge pixels:
// 2 before and 3 after, on both axes.
void copyPadded(CImageTexture& texture, const CImageLayerData& layer, std::int32_t x, std::int32_t y)
{
    // Expects rows without gaps and a layer of at least one pixel each way, since the edge pixels
    // are what gets repeated.
    const int pixelBytes = layer.mBytesPerPixel;
    const std::uint8_t* source = layer.getPixelBlock();
    const std::int32_t rowBytes = layer.mWidth * pixelBytes;
    const std::int32_t paddedRows = layer.mHeight + CAreaFitter::kMargin;
    for (std::int32_t row = 0; row < paddedRows; ++row) {
        // For a layer of 10 rows, padded rows 0 to 2 read source row 0, row 11 reads row 9, and
        // rows 12 to 14 repeat row 9.
        const std::int32_t sourceRow = std::clamp(row - CAreaFitter::kPaddingBefore, 0, layer.mHeight - 1);
        const std::uint8_t* in = source + std::int64_t(sourceRow) * rowBytes;
        std::uint8_t* out = texture.getPixels() + (std::int64_t(y + row) * texture.getWidth() + x) * pixelBytes;
        for (int copy = 0; copy < CAreaFitter::kPaddingBefore; ++copy, out += pixelBytes)
            std::memcpy(out, in, pixelBytes);
        std::memcpy(out, in, rowBytes);
        out += rowBytes;
        for (int copy = 0; copy < CAreaFitter::kPaddingAfter; ++copy, out += pixelBytes)
            std::memcpy(out, in + rowBytes - pixelBytes, pixelBytes);
    }
}

} // namespace

void CAreaFitter::registerLayer(CImageLayerData* layer)
{
    // Only the pointer is kept and fitAreas reads the pixels later, so the layer must live until
    // then. The list outlasts a fit, so the next one packs earlier layers again.
    mRegisteredLayers.append(layer);
    ++mRegistrations;
}

CErrorChain* CAreaFitter::fitAreas()
{
    // Nothing was registered since the last fit or load, so the present textures stay.
    if (mRegistrations == 0)
        return nullptr;
    mRegistrations = 0;
    mTextures.clear();

    // Groups by scale, then bytes per pixel, both ascending; registration order within a group.
    std::map<std::pair<double, std::int32_t>, std::vector<CImageLayerData*>> groups;
    // Scales are compared exactly; two that differ in the last bit end up in separate textures.
    for (CImageLayerData* layer : mRegisteredLayers)
        groups[{layer->mScale, layer->mBytesPerPixel}].push_back(layer);

    for (auto& [key, layers] : groups) {
        std::vector<SArea> areas;
        for (CImageLayerData* layer : layers)
            areas.push_back({layer, layer->mWidth + kMargin, layer->mHeight + kMargin});
        std::vector<SExtent> extents;
        // A lone layer needs no search: its texture is as large as its area, and its position
        // keeps the default of 0, 0.
        if (areas.size() == 1) {
            extents.push_back({areas[0].width, areas[0].height});
        } else {
            // Widest first, with equal widths in registration order, so the same registrations
            // give the same packing.
            std::stable_sort(areas.begin(), areas.end(), [](const SArea& a, const SArea& b) { return a.width > b.width; });
            SSharedBest best;
            CAtlasSearch(areas, best).run();
            if (best.area == kNothingFound) {
                writeDebugLog("CAreaFitter :: fitAreas error!");
                return QLX_ERROR("@qlxstr_CAreaFitter_fitAreas_NoPacking No packing found for %1 layers of %2 bytes per pixel.",
                                 int(areas.size()), key.second);
            }
            extents = best.extents;
            for (int index = 0; index < int(areas.size()); ++index) {
                // The areas still hold the last placement tried, which need not be the best one.
                areas[index].texture = best.placements[index].texture;
                areas[index].x = best.placements[index].x;
                areas[index].y = best.placements[index].y;
            }
        }
        // The search numbers textures from 0 within its group. If three exist already, texture 1
        // of this group gets index 4.
        const int firstTexture = mTextures.count();
        for (const SExtent& extent : extents) {
            if (extent.width > kMaxTextureSide || extent.height > kMaxTextureSide)
                return QLX_ERROR("@qlxstr_CAreaFitter_fitAreas_TooLarge Texture of %1 x %2 pixels exceeds %3 pixels a side.",
                                 extent.width, extent.height, kMaxTextureSide);
            mTextures.addNew(key.first, extent.width, extent.height, key.second);
        }
        // Only safe once the placements are assigned, because those are matched by index. From
        // here each area carries its own layer and position.
        std::sort(areas.begin(), areas.end(), [](const SArea& a, const SArea& b) {
            return std::tie(a.texture, a.x, a.y) < std::tie(b.texture, b.x, b.y);
        });
        for (const SArea& area : areas) {
            area.layer->mTextureIndex = firstTexture + area.texture;
            // The layer's position names its first real pixel, past the border: an area at x = 0
            // gives 2.
            area.layer->mTextureX = area.x + kPaddingBefore;
            area.layer->mTextureY = area.y + kPaddingBefore;
            copyPadded(*mTextures[firstTexture + area.texture], *area.layer, area.x, area.y);
        }
    }
    return nullptr;
}

CErrorChain* CAreaFitter::load(CInputStream& stream)
{
    // Forgets the registered layers too, so a later fitAreas leaves the loaded textures alone
    // until a layer is registered.
    mRegistrations = 0;
    mRegisteredLayers.clear();
    mTextures.clear();
    std::int32_t textureCount = 0;
    if (CErrorChain* error = stream.readInt16(textureCount))
        return QLX_PASS(error);
    for (int index = 0; index < textureCount; ++index) {
        CImageTexture* texture = new CImageTexture();
        if (CErrorChain* error = texture->load(stream)) {
            // The list does not hold the texture yet, so it has to be deleted here.
            delete texture;
            return QLX_PASS(error);
        }
        mTextures.append(texture);
    }
    return nullptr;
}

CErrorChain* CAreaFitter::save(COutputStream& stream) const
{
    // Written as 16 bits to match the readInt16 in load.
    const std::int16_t textureCount = std::int16_t(mTextures.count());
    if (CErrorChain* error = stream.write(&textureCount, sizeof textureCount))
        return QLX_PASS(error);
    for (const CImageTexture* texture : mTextures)
        if (CErrorChain* error = texture->save(stream))
            return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
