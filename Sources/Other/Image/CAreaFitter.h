// CAreaFitter: the atlas of an image set: its textures and, while a set is being built, the layers
// waiting to be packed into them. Packing groups the layers by scale and bytes per pixel and places
// each group's rectangles (with a ring of edge pixels) into as little texture area as a bounded
// branch-and-bound search finds. Owns its textures, not the registered layers. One thread at a
// time; the search takes its own lock when it shares its best result.
#pragma once

#include "Core/CBlockPool.h"
#include "Core/CErrorChain.h"
#include "Core/CInlineArray.h"
#include "Core/COwnedArray.h"
#include "Other/Image/CImageTexture.h"

#include <cstdint>

namespace qlx {

class CImageLayerData;

class CAreaFitter : public CPooled {
public:
    // The ring of edge pixels around every packed layer: 2 before and 3 after, on both axes.
    static constexpr int kPaddingBefore = 2;
    static constexpr int kPaddingAfter = 3;
    static constexpr int kMargin = kPaddingBefore + kPaddingAfter;
    // The least size of the free space of a new texture.
    static constexpr int kMinTextureSide = 1024;
    // Search steps for one group, shared out in portions.
    static constexpr int kStepBudget = 15000;
    static constexpr int kStepPortion = 512;

    CAreaFitter() = default;
    CAreaFitter(const CAreaFitter&) = delete;
    CAreaFitter& operator=(const CAreaFitter&) = delete;

    // The atlas record: a 16-bit texture count, then the texture records.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    [[nodiscard]] CErrorChain* save(COutputStream& stream) const;

    // Queues a layer with unpacked pixels for the next packing.
    void registerLayer(CImageLayerData* layer);
    // Packs every registered layer again when one was registered since the last packing, else does
    // nothing. Fails when a group finds no complete packing (its layers are then left without a
    // texture position) or a texture would exceed the 16-bit size of its record.
    [[nodiscard]] CErrorChain* fitAreas();

    int getTextureCount() const { return mTextures.count(); }
    CImageTexture* getTexture(std::int32_t index) const
    {
        return index >= 0 && index < mTextures.count() ? mTextures[index] : nullptr;
    }
    int getRegistrationCount() const { return mRegistrations; }

private:
    std::int32_t mRegistrations = 0;                 // registerLayer calls since the last packing
    CInlineArray<CImageLayerData*> mRegisteredLayers; // not owned, in registration order
    COwnedArray<CImageTexture> mTextures;            // by texture index
};

} // namespace qlx
