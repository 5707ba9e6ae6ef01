// CLinearBitmap: the drawing surface of the user interface, a block of 32-bit pixels (B, G, R, A,
// straight alpha; row 0 at the top, stride width x 4) with nothing of the system behind it. Owns
// its pixels (a pooled block). No lock: one thread draws into a bitmap at a time; the drawing
// operations write only inside the rectangles they are given and do not clip them to the bitmap
// (blit excepted), so callers clip first.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Errors/CErrorChain.h"
#include "UI/Drawing/CIntRect.h"

#include <cstdint>

namespace qlx {

class CColor;
class CPreparedLayer;
struct SLayerPlacement;
class CStrokeCoverage;
struct CVectorShape;

class CLinearBitmap : public CCheckedObject {
public:
    CLinearBitmap() = default;
    CLinearBitmap(const CLinearBitmap&) = delete;
    CLinearBitmap& operator=(const CLinearBitmap&) = delete;
    ~CLinearBitmap() override;

    // Sizes the bitmap; the current size keeps buffer and pixels (clear ignored); a zero side
    // empties it. New pixels are zero with clear, else undefined. Always succeeds here; the
    // device-context form may fail and is left empty then.
    [[nodiscard]] virtual CErrorChain* resize(std::int32_t width, std::int32_t height, bool clear);

    // Fills the rectangle with entry index of the colour's table (white when the index is outside
    // 0..255 or the colour has no table), alpha 255, with weight opacity x colour opacity: nothing
    // at 128/32768 or less, exact from 32640/32768 on, all four bytes blended in between.
    void fillRect(const CIntRect& rect, const CColor& color, std::int32_t index, double opacity);
    // XORs every pixel's alpha, red, green and blue bytes with the masks; twice restores.
    void xorRect(const CIntRect& rect, std::uint8_t alpha, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Copies of another bitmap into this one. copyFrom and copyRect first take the source's size
    // (without clearing; a failed resize copies nothing); copyRect copies the rectangle to the same
    // place. blit puts the source rectangle displaced by (offsetX, offsetY), clipped to this bitmap.
    void copyFrom(const CLinearBitmap& source);
    void copyRect(const CLinearBitmap& source, const CIntRect& rect);
    void blit(const CLinearBitmap& source, std::int32_t offsetX, std::int32_t offsetY, const CIntRect& sourceRect);
    // Moves the rectangle's pixels, alpha included, toward a source of the same size by opacity
    // (weights as fillRect's); a source of another size changes nothing.
    void blend(const CLinearBitmap& source, double opacity, const CIntRect& rect);

    // Draws a prepared layer with the image's origin at (x, y), clipped to clip (inside the bitmap).
    // Draws nothing for a record without weight, in an atlas texture, or whose layer has no pixels;
    // never reads past the layer's own pixels, whatever scale the record was prepared for.
    void drawPreparedLayer(const CPreparedLayer& prepared, std::int32_t x, std::int32_t y, const CIntRect& clip);
    // Draws a run of placed layers in order, each as drawPreparedLayer draws it at its place moved
    // by (offsetX, offsetY): a line of text in one call, with little set-up per glyph.
    void drawPreparedLayers(const SLayerPlacement* placements, std::int32_t count, std::int32_t offsetX,
                            std::int32_t offsetY, const CIntRect& clip);

    // The vector primitives: the shape moved by (offsetX, offsetY), drawn inside clip (inside the
    // bitmap) in the entry colourIndex of the shape's colour (white outside 0..255 or without a
    // table). drawPolyline and drawGraphLine draw one-pixel lines, the graph ones a sample per
    // column from floor(first x) on; strokePolyline and strokeGraph stamp the shape's brush and
    // blend by its coverage; fillGraph fills under a graph (or between two) with a vertical ramp
    // of colour or opacity, with a fading edge as soft line.
    void drawPolyline(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY, const CIntRect& clip);
    void drawGraphLine(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY, const CIntRect& clip);
    void strokePolyline(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY, const CIntRect& clip);
    void strokeGraph(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY, const CIntRect& clip);
    void fillGraph(const CVectorShape& shape, std::int32_t offsetX, std::int32_t offsetY, const CIntRect& clip);

    using VectorPrimitive = void (CLinearBitmap::*)(const CVectorShape&, std::int32_t, std::int32_t, const CIntRect&);
    // The primitive of a kind: 1 graph line, 2 filled graph, 3 polyline, 4 stroked graph,
    // 5 stroked polyline; any other kind draws nothing.
    static VectorPrimitive vectorPrimitive(std::int32_t kind);

    std::uint8_t* getPixels() { return mPixels; }
    const std::uint8_t* getPixels() const { return mPixels; }
    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    std::int32_t getStride() const { return mStride; }
    std::uint8_t* pixelAt(std::int32_t x, std::int32_t y) { return mPixels + std::int64_t(y) * mStride + 4 * x; }
    const std::uint8_t* pixelAt(std::int32_t x, std::int32_t y) const
    {
        return mPixels + std::int64_t(y) * mStride + 4 * x;
    }

protected:
    std::uint8_t* mPixels = nullptr; // owned pooled block; in the device-context form the system's
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mStride = 0;        // width x 4; 0 while empty
    CStrokeCoverage* mStrokeCoverage = nullptr; // owned; made by the first stroke
    CInlineBuf<std::uint32_t> mRampBuffer;      // a filled graph's entry per clip row

private:
    // Takes the source's size for the copies; false when the resize failed.
    bool matchSize(const CLinearBitmap& source);
    void copyRows(const CLinearBitmap& source, const CIntRect& rect);
    // The coverage buffer at this bitmap's size.
    CStrokeCoverage& strokeCoverage();
    void strokeAndComposite(const CVectorShape& shape, std::int32_t first, std::int32_t count, std::int32_t offsetX,
                            std::int32_t offsetY, const CIntRect& clip);
    void drawNothing(const CVectorShape&, std::int32_t, std::int32_t, const CIntRect&) {}
};

// The weight of an opacity: round(32768 x opacity), half away from zero.
std::int32_t opacityWeight(double opacity);

} // namespace qlx
