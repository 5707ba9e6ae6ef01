// CImageLayer: one layer of an image: its pixels and geometry at the scale they were made for
// (CImageLayerData), the colour slot a view colours it through, the scale variants the encoder
// builds for an image set being made, and the copies made for other display scales. Owns its
// variants and copies. Loaded or encoded by one thread; then read by the render and prepare
// threads, which add copies under the image-scale lock.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Other/Image/CImageLayerData.h"

#include <cstdint>
#include <memory>

namespace qlx {

class CCoverageMask;
class CImageTextureProvider;

class CImageLayer : public CPooled, public CImageLayerData {
public:
    // Empty: no pixels, no variants, no copies, 0 x 0, own pixels (texture index -1).
    explicit CImageLayer(CImageTextureProvider* textureProvider = nullptr);
    CImageLayer(const CImageLayer&) = delete;
    CImageLayer& operator=(const CImageLayer&) = delete;
    ~CImageLayer();

    // The layer record: colour slot, variant count N, the N scales, N layer-data records. load
    // keeps the first variant in the layer itself (N <= 0: an empty layer, no error). save writes
    // the variants; a layer without variants that was loaded writes its loaded data as its one
    // variant, so that a loaded set saves back to the same bytes.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    [[nodiscard]] CErrorChain* save(COutputStream& stream) const;

    // Fills the layer, or in variant mode (scale > 0) its variant of that scale, from a bitmap:
    // source points at the top-left pixel of bitsPerPixel 8, 16, 24 or 32; sourceStride 0 means
    // width x bitsPerPixel / 8; a negative tone is computed from the source. With registerForAtlas
    // and a provider, the pixels are stored unpacked and handed to the provider for packing (the
    // source rows must then follow each other without gaps), else they are row-encoded.
    void encode(std::uint32_t colorSlot, const std::uint8_t* source, std::int32_t width, std::int32_t height,
                int bitsPerPixel, std::int32_t x, std::int32_t y, std::int32_t extraWidth, std::int32_t extraHeight,
                std::uint32_t alignment, double advance, std::int32_t bytesPerPixel, double scale,
                bool registerForAtlas, std::int32_t sourceStride, std::int32_t tone);

    // The layer for a display scale: the layer itself when it has own pixels or its texture is
    // missing, else its copy with own pixels at that scale, made on first use and kept for the
    // life of the layer. Any thread; the pointer stays valid as long as the layer.
    CImageLayer* getScaled(double scale);

    // The decoded weights of a one-byte layer's own pixels, made when they are loaded or encoded;
    // null for other layers.
    const CCoverageMask* getCoverage() const { return mCoverage.get(); }

    std::uint32_t getColorSlot() const { return mColorSlot; }
    void setColorSlot(std::uint32_t colorSlot) { mColorSlot = colorSlot; }
    CImageTextureProvider* getTextureProvider() const { return mTextureProvider; }
    // Variants by scale, ascending.
    const CTreeMap<double, CImageLayerData>& getVariants() const { return mVariants; }
    // Copies for other display scales, in the order they were made; only under the image-scale lock.
    COwnedArray<CImageLayer>& getScaledCopies() { return mScaledCopies; }

private:
    // Decodes the own one-byte pixels into the coverage mask, or drops the mask.
    void updateCoverage();

    COwnedArray<CImageLayer> mScaledCopies;          // own pixels, distinct scales
    CImageTextureProvider* mTextureProvider;         // the image set; null in copies
    std::uint32_t mColorSlot = 0;                    // stored as 16 bits
    CTreeMap<double, CImageLayerData> mVariants;     // written by save
    bool mIsLoaded = false;                          // load read a variant into the layer
    std::unique_ptr<CCoverageMask> mCoverage;        // one-byte own pixels, decoded
};

} // namespace qlx
