// pixman composites the same masks and pictures: our blends floor where its OVER rounds, so the
// colour bytes agree within 2.
#include "DrawingSupport.h"

#include "Other/ImageTestSupport.h"
#include "UI/Drawing/CPreparedLayer.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>

namespace {

using namespace drawingtest;
using qlx::CLinearBitmap;

// Each test applies one drawing operation to a copy of an opaque patterned background, has pixman
// composite the equivalent source over the same background through pixmanOver, and bounds the
// result with colourDifference. Layer tests take pixman's input from the layer's own encoded block
// through decodeBlock, so both sides start from the same stored pixels. Opacities reach pixman as
// the weights our code derives from them, which leaves only the blend arithmetic to differ.
constexpr int kWidth = 53, kHeight = 11;

// Holds one reference and drops it on destruction, so it must not be copied: two holders would
// release the same reference. Pixman uses the caller's pixel memory in place, so a buffer behind
// create_bits has to outlive its holder.
struct CPixmanImage {
    explicit CPixmanImage(pixman_image_t* image) : image(image) {}
    ~CPixmanImage() { pixman_image_unref(image); }
    pixman_image_t* image;
};

// The largest difference of the blue, green and red bytes of two pixel buffers.
int colourDifference(const Bytes& ours, const Bytes& theirs)
{
    int most = 0;
    // Byte 3 of each pixel, the alpha or unused byte, is skipped. The length comes from ours
    // alone, so theirs must be at least as long.
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (i % 4 != 3)
            most = std::max(most, std::abs(int(ours[i]) - int(theirs[i])));
    return most;
}

// Premultiplied a8r8g8b8 pixels from straight B, G, R, A.
std::vector<std::uint32_t> premultiplied(const Bytes& pixels)
{
    std::vector<std::uint32_t> out(pixels.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int alpha = pixels[4 * i + 3];
        // Adding 127 before dividing by 255 rounds to the nearest value: 200 at alpha 128 gives
        // (25600 + 127) / 255 = 100.
        auto scale = [&](int c) { return std::uint32_t((pixels[4 * i + c] * alpha + 127) / 255); };
        // Blue goes into the lowest byte, which on a little-endian machine is the B, G, R, A order
        // in memory.
        out[i] = scale(0) | scale(1) << 8 | scale(2) << 16 | std::uint32_t(alpha) << 24;
    }
    return out;
}

// Our background with pixman's OVER of source through mask (either may be null) applied.
Bytes pixmanOver(const CLinearBitmap& background, pixman_image_t* source, pixman_image_t* mask)
{
    Bytes bytes = bitmapBytes(background);
    // The target wraps bytes without copying them, so the composite writes straight into the
    // buffer returned, and the background stays usable for the next comparison. In x8r8g8b8 pixman
    // ignores the fourth byte and treats the target as opaque.
    CPixmanImage target(pixman_image_create_bits(PIXMAN_x8r8g8b8, background.getWidth(), background.getHeight(),
                                                 reinterpret_cast<std::uint32_t*>(bytes.data()), background.getStride()));
    pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target.image, 0, 0, 0, 0, 0, 0, background.getWidth(),
                             background.getHeight());
    return bytes;
}

void makeBackground(CLinearBitmap& bitmap)
{
    ASSERT_EQ(bitmap.resize(kWidth, kHeight, false), nullptr);
    fillPattern(bitmap, 41);
    // Alpha is forced to 255 over the pattern so that our side also blends onto an opaque
    // background, as pixman's target format implies.
    for (int i = 3; i < bitmap.getStride() * kHeight; i += 4)
        bitmap.getPixels()[i] = 255;
}

TEST(PixmanJudge, MasksInOneColour)
{
    const qlx::CColor color = makeColor(230, 140, 20);
    // Table entries are four bytes, so 1020 = 4 * 255 is the last entry, the colour at full tone,
    // in B, G, R order.
    const std::uint8_t* entry = color.getTable() + 1020;
    auto layer = makeLayer(layerPixels(kWidth, kHeight, 1, 5), kWidth, kHeight, 1);
    const Bytes decoded = imagetest::decodeBlock(
        imagetest::toBytes(layer->getPixelBlock(), layer->getPixelBlockByteCount()), kWidth, kHeight, 1);
    // Pixman needs rows that are a multiple of four bytes: a width of 53 becomes a stride of 56,
    // with three padding bytes left zero.
    const int maskStride = (kWidth + 3) & ~3;
    std::vector<std::uint8_t> maskBytes(std::size_t(maskStride) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            maskBytes[y * maskStride + x] = decoded[(y * kWidth + x) * 4 + 3];
    CPixmanImage mask(pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                               reinterpret_cast<std::uint32_t*>(maskBytes.data()), maskStride));
    for (double opacity : {1.0, 0.7, 0.2}) {
        CLinearBitmap background;
        makeBackground(background);
        CLinearBitmap ours;
        ours.copyFrom(background);
        qlx::CPreparedLayer record;
        record.init(layer.get(), color, opacity, true, 2.0);
        ours.drawPreparedLayer(record, 0, 0, {0, 0, kWidth, kHeight});
        // Taken from the record rather than from opacity, so that pixman gets the weight after our
        // rounding to 1/32768 steps.
        const double alpha = record.mOpacity / 32768.0;
        // Pixman's solid colours are premultiplied 16-bit channels. The factor 257 maps 255 to
        // 65535; a byte of 140 at full weight gives 35980.
        auto channel = [&](int byte) { return std::uint16_t(byte * 257 * std::min(alpha, 1.0) + 0.5); };
        const pixman_color_t solid = {channel(entry[2]), channel(entry[1]), channel(entry[0]),
                                      std::uint16_t(65535 * std::min(alpha, 1.0) + 0.5)};
        CPixmanImage source(pixman_image_create_solid_fill(&solid));
        EXPECT_LE(colourDifference(bitmapBytes(ours), pixmanOver(background, source.image, mask.image)), 2)
            << "opacity " << opacity;
    }
}

TEST(PixmanJudge, PicturesAndToneLayers)
{
    const qlx::CColor color = makeColor(90, 200, 160);
    for (int bytesPerPixel : {2, 4}) {
        const Bytes pixels = layerPixels(kWidth, kHeight, bytesPerPixel, 9);
        auto layer = makeLayer(pixels, kWidth, kHeight, bytesPerPixel);
        Bytes straight = imagetest::decodeBlock(
            imagetest::toBytes(layer->getPixelBlock(), layer->getPixelBlockByteCount()), kWidth, kHeight,
            bytesPerPixel);
        // A tone pixel decodes with its tone in the first byte, which selects the table entry:
        // tone 100 reads at offset 400. Copying three bytes keeps the decoded alpha in the fourth.
        if (bytesPerPixel == 2)
            for (std::size_t i = 0; i < straight.size(); i += 4)
                std::memcpy(&straight[i], color.getTable() + 4 * straight[i], 3);
        std::vector<std::uint32_t> sourcePixels = premultiplied(straight);
        CPixmanImage source(
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, sourcePixels.data(), kWidth * 4));
        CLinearBitmap background;
        makeBackground(background);
        CLinearBitmap ours;
        ours.copyFrom(background);
        qlx::CPreparedLayer record;
        record.init(layer.get(), color, 1.0, true, 2.0);
        ours.drawPreparedLayer(record, 0, 0, {0, 0, kWidth, kHeight});
        EXPECT_LE(colourDifference(bitmapBytes(ours), pixmanOver(background, source.image, nullptr)), 2)
            << bytesPerPixel << " bytes per pixel";
    }
}

TEST(PixmanJudge, BitmapBlend)
{
    CLinearBitmap background, picture;
    makeBackground(background);
    ASSERT_EQ(picture.resize(kWidth, kHeight, false), nullptr);
    fillPattern(picture, 77);
    for (int i = 3; i < picture.getStride() * kHeight; i += 4)
        picture.getPixels()[i] = 255;
    Bytes pictureBytes = bitmapBytes(picture);
    CPixmanImage source(pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<std::uint32_t*>(pictureBytes.data()), kWidth * 4));
    for (double opacity : {0.1, 0.5, 0.93}) {
        CLinearBitmap ours;
        ours.copyFrom(background);
        ours.blend(picture, opacity, {0, 0, kWidth, kHeight});
        // Only the alpha of a solid mask counts here. A weight of 16384 becomes 32768 of 65535,
        // one half.
        const pixman_color_t weight = {0, 0, 0, std::uint16_t(65535 * qlx::opacityWeight(opacity) / 32768.0 + 0.5)};
        CPixmanImage mask(pixman_image_create_solid_fill(&weight));
        EXPECT_LE(colourDifference(bitmapBytes(ours), pixmanOver(background, source.image, mask.image)), 2)
            << "opacity " << opacity;
    }
}

} // namespace
