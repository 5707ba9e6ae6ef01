// CPreparedLayer: one image layer made ready for drawing at a display scale: where its pixels go
// relative to the image's origin, its colour table, its opacity as an integer weight and whether
// the translucent row functions draw it. Records come from a pool that links them through mNext;
// one thread prepares a record, then any number of render threads draw it.
#pragma once

#include <cstdint>

namespace qlx {

class CColor;
class CCoverageMask;
class CImageLayer;
class CImageTexture;

class CPreparedLayer {
public:
    // Weights from this one up draw opaque.
    static constexpr std::int32_t kOpaqueWeight = 32640;

    // Fills the record for drawing the layer at the display scale: opacity times the colour's unless
    // absolute; below 0.005 (or an empty extent) the record draws nothing. A layer in an atlas texture
    // keeps the texture and a weight out of 64, and is not drawn by the bitmap: its scaled copy is.
    // Two forms, AVX2 with FMA and generic, chosen on the first call; the tests compare both.
    void init(CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute, double scale);
    void initGeneric(CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute, double scale);
    // Only where the processor has AVX2 and FMA.
    void initAvx2(CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute, double scale);

    // What drawing reads comes first, within 64 bytes: a glyph run reads a record per glyph.
    std::int32_t mWidth = 0;  // drawn pixel rectangle, pixels of the display scale
    std::int32_t mHeight = 0;
    std::int32_t mX = 0;      // left of the pixel rectangle relative to the image's origin
    std::int32_t mY = 0;      // top likewise
    const std::uint8_t* mColorTable = nullptr; // 256 entries B, G, R, A; white for a tableless colour
    CImageTexture* mAtlasTexture = nullptr;    // set: the record is not drawn
    CImageLayer* mLayer = nullptr;             // the layer whose own pixels are drawn
    const CCoverageMask* mCoverage = nullptr;  // a one-byte layer's decoded pixels, drawn instead of its runs
    std::int32_t mBytesPerPixel = 4;           // 1, 2 or 4
    std::int32_t mOpacity = 0;                 // weight; 0 draws nothing
    bool mIsTranslucent = false;               // weight below kOpaqueWeight
    bool mIsAbsoluteOpacity = false;           // kept for a deferred preparation
    double mRequestedOpacity = 0.0;            // likewise
    const CColor* mRequestedColor = nullptr;   // likewise
    CPreparedLayer* mNext = nullptr;           // link of the owning pool
};

// A prepared layer and where a run of them draws its image's origin.
struct SLayerPlacement {
    const CPreparedLayer* layer;
    std::int32_t x, y;
};

} // namespace qlx
