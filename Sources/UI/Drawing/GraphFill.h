// The column walk of the filled graph, shared by its two forms: per column the rows of the soft
// line and of the fill, then a drawing of one column (the generic form, and the AVX2 form's last
// columns) or of eight side by side. Internal to the rasteriser.
#pragma once

#include "UI/Drawing/CIntRect.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/GraphColumns.h"
#include "UI/Drawing/PixelKernelsScalar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qlx::pixels {

// What the filled graph's column loop draws, its ramp made.
struct SGraphFill {
    std::uint8_t* pixels;
    std::int32_t stride;
    CIntRect clip; // inside the bitmap
    const std::uint32_t* ramp; // per clip row: a weight (opacity ramp) or a packed colour
    std::uint32_t colour; // packed, alpha 255
    std::int32_t lineWeight; // C, 0 .. 32767
    std::int32_t peakRow; // in bitmap rows
    bool isSoftLine;
    bool isOpacityRamp;
    bool isBetweenGraphs;
    const SVectorPoint* points;
    const SVectorPoint* secondPoints; // the points again unless between graphs
    graph::SGraphSamples samples;
    std::int32_t firstColumn; // the first kept sample's column
    std::int32_t offsetY;
};

namespace graph {

// The rows one column draws, cut to the clip: the soft line's [softFrom, softTo), its weight
// running from softTop by step (rising or falling from the line weight), then the fill's
// [fillFrom, fillTo).
struct SFillColumn {
    std::int32_t softFrom = 0;
    std::int32_t softTo = 0;
    std::int32_t softTop = 0;
    std::int32_t step = 0;
    bool rises = false;
    std::int32_t fillFrom = 0;
    std::int32_t fillTo = 0;
};

inline SFillColumn fillColumn(const SGraphFill& f, const CGraphColumns& columns, const CGraphColumns& second)
{
    const std::int32_t clipEnd = f.clip.y + f.clip.height;
    SFillColumn column;
    const bool isAbovePeak = columns.row() < f.peakRow;
    if (f.isSoftLine) {
        const std::int32_t top = isAbovePeak ? columns.top() - 1 : columns.top();
        const std::int32_t end = columns.end() + 1;
        column.softTop = top;
        column.step = f.lineWeight / (end - top);
        column.rises = top < f.peakRow;
        column.softFrom = std::max(top, f.clip.y);
        column.softTo = std::min(end, clipEnd);
    }
    if (f.isOpacityRamp) {
        column.fillFrom = isAbovePeak ? std::max(columns.end(), f.clip.y) : std::max(f.peakRow, f.clip.y);
        column.fillTo = isAbovePeak ? std::min(f.peakRow, clipEnd) : std::min(columns.top() + 1, clipEnd);
        return column;
    }
    std::int32_t from = columns.end(), to = clipEnd;
    if (f.isBetweenGraphs) {
        const bool firstIsHigher = columns.top() <= second.top();
        from = (firstIsHigher ? columns.top() : second.top()) + 1;
        to = std::min(firstIsHigher ? second.end() : columns.end(), clipEnd);
    }
    column.fillFrom = std::max(from, f.clip.y);
    column.fillTo = to;
    return column;
}

// The soft line's weight at row y.
inline int softWeight(const SGraphFill& f, const SFillColumn& column, std::int32_t y)
{
    const int along = (y - column.softTop) * column.step;
    return column.rises ? along : f.lineWeight - along;
}

inline void blendPixel(std::uint8_t* pixel, const std::uint8_t* colour, int weight)
{
    for (int c = 0; c < 4; ++c)
        pixel[c] = blendByte(pixel[c], colour[c], weight);
}

inline const std::uint8_t* rampColour(const SGraphFill& f, std::int32_t y)
{
    return reinterpret_cast<const std::uint8_t*>(f.ramp + (y - f.clip.y));
}

// One column: the soft line, then the fill (the opacity ramp's weights toward the colour, or the
// ramp's colours copied from the opaque weight on, blended below it).
inline void drawFillColumn(const SGraphFill& f, std::int32_t x, const SFillColumn& column)
{
    const std::uint8_t* colour = reinterpret_cast<const std::uint8_t*>(&f.colour);
    std::uint8_t* at = f.pixels + 4 * std::int64_t(x);
    for (std::int32_t y = column.softFrom; y < column.softTo; ++y) {
        const int running = softWeight(f, column, y);
        std::uint8_t* pixel = at + std::int64_t(y) * f.stride;
        if (f.isOpacityRamp)
            blendPixel(pixel, colour, int((std::int64_t(running) * f.ramp[y - f.clip.y]) >> 15));
        else
            blendPixel(pixel, rampColour(f, y), running);
    }
    for (std::int32_t y = column.fillFrom; y < column.fillTo; ++y) {
        std::uint8_t* pixel = at + std::int64_t(y) * f.stride;
        if (f.isOpacityRamp)
            blendPixel(pixel, colour, int(f.ramp[y - f.clip.y]));
        else if (f.lineWeight >= CPreparedLayer::kOpaqueWeight)
            std::memcpy(pixel, rampColour(f, y), 4);
        else
            blendPixel(pixel, rampColour(f, y), f.lineWeight);
    }
}

// Walks the columns, giving each visible one to draw(x, column), left to right.
template <class Draw>
inline void fillGraphColumnsWith(const SGraphFill& f, Draw draw)
{
    CGraphColumns columns(f.points, f.samples, f.offsetY);
    CGraphColumns second(f.secondPoints, f.samples, f.offsetY);
    for (std::int32_t x = f.firstColumn; !columns.atEnd() && x < f.clip.x + f.clip.width; ++x) {
        columns.advance();
        second.advance();
        if (x >= f.clip.x)
            draw(x, fillColumn(f, columns, second));
    }
}

} // namespace graph
} // namespace qlx::pixels
