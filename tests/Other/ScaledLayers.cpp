// Scaled copies of atlas layers: their geometry, their pixels at the layer's own scale and after
// resampling, and the cache shared by threads.
#include "ImageTestSupport.h"

#include "Other/Image/CImageLayer.h"
#include "Other/Image/CImageTexture.h"
#include "Other/Image/CImageTextureProvider.h"
#include "Other/Image/CLanczosScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using imagetest::Bytes;

// A provider with a single texture of scale 2.0. Any index but 0 yields null, which is how a
// missing texture is played. The i / 13 term keeps the bytes from repeating every 256: byte 0 is
// 0, but byte 256 is 19.
class CTextureSet : public qlx::CImageTextureProvider {
public:
    CTextureSet(int width, int height, int bytesPerPixel) : mTexture(2.0, width, height, bytesPerPixel)
    {
        for (int i = 0; i < width * height * bytesPerPixel; ++i)
            mTexture.getPixels()[i] = std::uint8_t(i * 7 + i / 13);
    }
    qlx::CImageTexture* getTexture(std::int32_t index) override { return index == 0 ? &mTexture : nullptr; }
    void registerLayer(qlx::CImageLayerData*) override {}
    qlx::CImageTexture mTexture;
};

// An atlas layer of scale 2.0 at (textureX, textureY) in the set's texture 0.
void placeLayer(qlx::CImageLayer& layer, int x, int y, int width, int height, int bytesPerPixel,
                std::uint32_t alignment = 0)
{
    layer.mScale = 2.0;
    // Has to stay the reciprocal of mScale.
    layer.mInvScale = 0.5;
    layer.mX = x;
    layer.mY = y;
    layer.mWidth = width;
    layer.mHeight = height;
    layer.mBytesPerPixel = bytesPerPixel;
    layer.mAlignment = alignment;
    layer.mTextureIndex = 0;
    // Away from the texture's origin and different in x and y, so that a dropped or swapped offset
    // changes the pixels.
    layer.mTextureX = 3;
    layer.mTextureY = 2;
}

TEST(ScaledLayers, Geometry)
{
    CTextureSet set(128, 128, 2);
    // Expected values follow from the factor scale / 2.0. At 1.25 it is 0.625: the span 12 to 20
    // maps to 7.5 to 12.5, and the copy covers the whole pixels around it, 7 to 13, hence x 7 and
    // width 6. At 1.5 the factor 0.75 turns -20 and 80 into -15 and 60.
    const struct {
        double scale;
        int x, width, expectedX, expectedWidth;
    } cases[] = {{1.0, 0, 40, 0, 20}, {1.1, 0, 100, 0, 55}, {1.25, 12, 8, 7, 6}, {1.5, -20, 80, -15, 60}};
    for (const auto& c : cases) {
        qlx::CImageLayer layer(&set);
        placeLayer(layer, c.x, c.x, c.width, c.width, 2);
        qlx::CImageLayer* copy = layer.getScaled(c.scale);
        ASSERT_NE(copy, &layer);
        EXPECT_EQ((std::vector<int>{copy->mX, copy->mY, copy->mWidth, copy->mHeight}),
                  (std::vector<int>{c.expectedX, c.expectedX, c.expectedWidth, c.expectedWidth}))
            << c.scale;
        EXPECT_EQ(copy->mScale, c.scale);
        EXPECT_TRUE(copy->hasOwnPixels());
        EXPECT_EQ(layer.getScaled(c.scale), copy) << "cached";
    }
}

TEST(ScaledLayers, OwnPixelsAndMissingTexturesAreNotCopied)
{
    CTextureSet set(8, 8, 4);
    // This layer never gets a place in the texture; getScaled hands back the layer itself instead
    // of a copy.
    qlx::CImageLayer own(&set);
    EXPECT_EQ(own.getScaled(1.25), &own);
    qlx::CImageLayer lost(&set);
    placeLayer(lost, 0, 0, 4, 4, 4);
    // The set returns null for index 3, and again the layer itself comes back.
    lost.mTextureIndex = 3;
    EXPECT_EQ(lost.getScaled(1.25), &lost);
}

TEST(ScaledLayers, PixelsAtTheOwnScaleAndResampled)
{
    for (int bytesPerPixel : {1, 2, 4}) {
        CTextureSet set(64, 48, bytesPerPixel);
        qlx::CImageLayer layer(&set);
        placeLayer(layer, 4, -2, 30, 20, bytesPerPixel);
        // The layer's first pixel, at the offset set by placeLayer: row 2 of 64 pixels plus column
        // 3 is pixel 131, or byte 524 with 4 bytes per pixel.
        const std::uint8_t* source = set.mTexture.getPixels() + (2 * 64 + 3) * bytesPerPixel;

        // The same scale re-encodes the texture's rectangle.
        qlx::CImageLayer* same = layer.getScaled(2.0);
        qlx::CImageLayer reference;
        // These rows lie inside the texture, so the row stride is the texture's width and not the
        // layer's 30 pixels.
        reference.encode(0, source, 30, 20, bytesPerPixel * 8, 4, -2, 0, 0, 0, 0, bytesPerPixel, -2.0, false,
                         64 * bytesPerPixel, 0);
        EXPECT_EQ(imagetest::toBytes(same->getPixelBlock(), same->getPixelBlockByteCount()),
                  imagetest::toBytes(reference.getPixelBlock(), reference.getPixelBlockByteCount()));
        EXPECT_EQ((std::vector<int>{same->mX, same->mY, same->mWidth}), (std::vector<int>{4, -2, 30}));

        // Halving: the rescaler's output from x' = 2, y' = -1, starting half a source pixel in.
        qlx::CImageLayer* half = layer.getScaled(1.0);
        ASSERT_EQ(half->mWidth, 15);
        ASSERT_EQ(half->mHeight, 10);
        Bytes scaled(15 * 10 * bytesPerPixel);
        // Running the rescaler directly on the texture's rows gives the expected pixels without
        // going through getScaled. Its output is packed, so the encode call below passes 0 where
        // the first one passed the stride.
        qlx::CLanczosScaler scaler;
        scaler.rescale(source, 30, 20, 64 * bytesPerPixel, scaled.data(), 15, 10, 0, bytesPerPixel, -2, -2, 0.5, 0.5);
        reference.encode(0, scaled.data(), 15, 10, bytesPerPixel * 8, 2, -1, 0, 0, 0, 0, bytesPerPixel, -1.0, false, 0, 0);
        EXPECT_EQ(imagetest::toBytes(half->getPixelBlock(), half->getPixelBlockByteCount()),
                  imagetest::toBytes(reference.getPixelBlock(), reference.getPixelBlockByteCount()))
            << bytesPerPixel << " bytes per pixel";
    }
}

TEST(ScaledLayers, ScalesAreKeptApartAndThreadsShareOneCopy)
{
    CTextureSet set(64, 64, 2);
    qlx::CImageLayer layer(&set);
    placeLayer(layer, 0, 0, 40, 40, 2);
    qlx::CImageLayer* one = layer.getScaled(1.0);
    // The very next double after 1.0 counts as another scale: copies are looked up by the exact
    // value, with no tolerance.
    EXPECT_NE(layer.getScaled(std::nextafter(1.0, 2.0)), one);
    EXPECT_EQ(layer.getScaledCopies().count(), 2);

    qlx::CImageLayer shared(&set);
    placeLayer(shared, 0, 0, 60, 60, 2);
    qlx::CImageLayer* results[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes to its own array element, and the results are read after the joins, so
    // the test itself needs no lock.
    for (auto& result : results)
        threads.emplace_back([&shared, &result] { result = shared.getScaled(1.5); });
    for (auto& thread : threads)
        thread.join();
    // Four requests for the same scale may run at once and still have to leave one copy. An
    // ASSERT, because element 0 is read next.
    ASSERT_EQ(shared.getScaledCopies().count(), 1);
    for (auto* result : results)
        EXPECT_EQ(result, shared.getScaledCopies()[0]);
}

} // namespace
