// Arbitrary bytes as an image-set or a font file, loaded in place as the embedded ones are (or
// through a reader that copies the pixel blocks), then drawn at a display scale of their own
// choosing: every layer of the first images prepared by the window's prepare pass (atlas layers
// through their scaled copies) and drawn into a bitmap, and for a font a line of its glyphs placed
// as text places them. Nothing may crash, read outside the bytes or a layer's pixels, or turn a
// stored number into undefined behaviour.
//
// Input: byte 0: bit 0 a font (else an image set), bit 1 the copying reader, bits 2-4 the display
// scale from a table; the rest is the file.
#include "Core/Rounding.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Other/Colour/CColor.h"
#include "Other/Font/CFont.h"
#include "Other/Image/CImageLayer.h"
#include "Other/Image/CImageSet.h"
#include "Other/Image/CImageTextureProvider.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

using namespace qlx;

namespace {

// Display scales a window draws at: user-interface scales times the pixel factor, the embedded
// sets' own 2.0 among them.
constexpr double kDisplayScales[] = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 0.8};
constexpr int kMaxDrawnImages = 64;
constexpr int kMaxLineGlyphs = 64;
constexpr std::int32_t kBitmapSide = 96;

struct Drawing {
    CWindowSharedData sharedData;
    CColor color;
    std::vector<std::pair<CPreparedLayer*, std::int32_t>> records; // with the x of their image
};

// Queues every layer of the image, as a view's image does, at the pen position x.
void queueImage(Drawing& drawing, const CImage& image, double scale, std::int32_t x)
{
    for (int index = 0; index < image.getLayerCount(); ++index) {
        CImageLayer* layer = image.getLayer(index);
        CPreparedLayer* record = drawing.sharedData.takePreparedLayer();
        CImageTextureProvider* provider = layer->getTextureProvider();
        if (layer->mTextureIndex >= 0 && provider && provider->getTexture(layer->mTextureIndex))
            drawing.sharedData.addPrepareItem(record, layer, &drawing.color, 1.0, true, scale);
        else
            record->init(layer, drawing.color, 1.0, true, scale);
        drawing.records.emplace_back(record, x);
    }
}

void drawSet(const CImageSet& set, const CFont* font, double scale)
{
    Drawing drawing;
    drawing.color.buildGradient(200, 120, 40, 0.5, 1.0, 0);
    int drawn = 0;
    for (int slot = 0; slot < set.getImageCount() && drawn < kMaxDrawnImages; ++slot)
        if (const CImage* image = set.getImage(slot)) {
            queueImage(drawing, *image, scale, 8 * drawn - 16);
            ++drawn;
        }
    if (font) {
        // A line of the first glyphs: pen positions from the advances, snapped to pixels.
        double pen = 0;
        int placed = 0;
        for (int slot = 0; slot < font->getImageCount() && placed < kMaxLineGlyphs; ++slot) {
            const CImageLayer* glyph = font->findGlyph(std::uint32_t(slot));
            if (!glyph)
                continue;
            queueImage(drawing, *font->getImage(slot), scale, snapToPixel(pen));
            pen += CFont::lineAdvance(*glyph, scale, placed + 1 == kMaxLineGlyphs);
            ++placed;
        }
    }
    drawing.sharedData.prepare(0);
    CLinearBitmap bitmap;
    discardError(bitmap.resize(kBitmapSide, kBitmapSide, true));
    const CIntRect clip{0, 0, kBitmapSide, kBitmapSide};
    for (const auto& [record, x] : drawing.records)
        bitmap.drawPreparedLayer(*record, x, kBitmapSide / 2, clip);
}

template <class Reader, class Set>
void loadAndDraw(const std::uint8_t* data, std::int32_t byteCount, double scale)
{
    Reader reader(data, byteCount);
    Set set;
    if (discardError(set.load(reader)))
        return;
    const CFont* font = nullptr;
    if constexpr (std::is_same_v<Set, CFont>)
        font = &set;
    drawSet(set, font, scale);
}

template <class Reader>
void loadAndDraw(bool isFont, const std::uint8_t* data, std::int32_t byteCount, double scale)
{
    if (isFont)
        loadAndDraw<Reader, CFont>(data, byteCount, scale);
    else
        loadAndDraw<Reader, CImageSet>(data, byteCount, scale);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    const bool isFont = data[0] & 1;
    const double scale = kDisplayScales[data[0] >> 2 & 7];
    const auto byteCount = std::int32_t(size - 1);
    if (data[0] & 2)
        loadAndDraw<CMemoryReader>(isFont, data + 1, byteCount, scale);
    else
        loadAndDraw<CMemoryReaderStatic>(isFont, data + 1, byteCount, scale);
    return 0;
}
