// Preparing layers and drawing them: geometry at another scale, opacity thresholds, clipping
// against an unclipped draw, and layers that the drawing must not read past.
#include "DrawingSupport.h"

#include "Core/Streams/CMemoryReader.h"
#include "Other/ImageTestSupport.h"

#include "Other/Image/CImageTexture.h"
#include "Other/Image/CImageTextureProvider.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/PixelKernels.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace drawingtest;
using qlx::CIntRect;
using qlx::CLinearBitmap;
using qlx::CPreparedLayer;

// The tests prepare layers into CPreparedLayer records with init and then check either the
// record's fields or the pixels that drawing it leaves in a CLinearBitmap. Most drawing tests
// compare two routes to the same picture, such as clipped against unclipped, decoded weights
// against runs, or a batch against single calls. Both bitmaps of such a pair start from one
// pattern shared through copyFrom, because untouched and blended background pixels are compared
// too. Layers are declared before the records made from them and outlive every draw. The provider
// here serves the atlas test with a single texture at index 0.
class COneTexture : public qlx::CImageTextureProvider {
public:
    qlx::CImageTexture* getTexture(std::int32_t index) override { return index == 0 ? &mTexture : nullptr; }
    void registerLayer(qlx::CImageLayerData*) override {}
    qlx::CImageTexture mTexture{2.0, 16, 16, 4};
};

TEST(PreparedLayer, GeometryAndWeights)
{
    const qlx::CColor color = makeColor(10, 20, 30, 0.5);
    auto layer = makeLayer(Bytes(5 * 4 * 4, 255), 5, 4, 4, 3, -3);
    CPreparedLayer same;
    // With isAbsolute false the colour's own alpha multiplies the opacity: 1.0 * 0.5 * 32768 =
    // 16384. At scale 2.0 the layer's position and size pass through unchanged.
    same.init(layer.get(), color, 1.0, false, 2.0);
    EXPECT_EQ((std::vector<int>{same.mX, same.mY, same.mWidth, same.mHeight}), (std::vector<int>{3, -3, 5, 4}));
    EXPECT_EQ(same.mOpacity, 16384);
    EXPECT_TRUE(same.mIsTranslucent);

    // f = 0.5: x = floor(1.5) = 1, ex = -1, width = ceil(3) = 3; y = floor(-1.5) = -2, height = ceil(2.5) = 3.
    CPreparedLayer half;
    // Flooring x from 1.5 to 1 moves the origin back by one layer pixel, 1 / 0.5 - 3 = -1, so the
    // width has to cover 5 + 1 layer pixels, which is 3 at half scale. The absolute opacity leaves
    // out the colour's alpha of 0.5, hence the full weight of 32768 below.
    half.init(layer.get(), color, 1.0, true, 1.0);
    EXPECT_EQ((std::vector<int>{half.mX, half.mY, half.mWidth, half.mHeight}), (std::vector<int>{1, -2, 3, 3}));
    EXPECT_EQ(half.mOpacity, 32768);
    EXPECT_FALSE(half.mIsTranslucent);

    // The cases sit around two thresholds. At the low end 0.0098 counts as 0.0049 once the
    // colour's alpha of 0.5 applies and drops to weight 0, while taken absolutely it gives 0.0098
    // * 32768 = 321. At the high end, weights from 32640, which is 128 below full, no longer count
    // as translucent.
    const struct {
        double opacity;
        bool isAbsolute;
        int weight;
        bool isTranslucent;
    } cases[] = {{0.0098, false, 0, false},          {0.0049, true, 0, false},   {0.0098, true, 321, true},
                 {32639.0 / 32768, true, 32639, true}, {32640.0 / 32768, true, 32640, false}};
    for (const auto& c : cases) {
        CPreparedLayer record;
        record.init(layer.get(), color, c.opacity, c.isAbsolute, 2.0);
        EXPECT_EQ(record.mOpacity, c.weight) << c.opacity;
        // For weight 0 the translucency flag is left unchecked, so no value of it is promised.
        if (c.weight) {
            EXPECT_EQ(record.mIsTranslucent, c.isTranslucent) << c.opacity;
        }
    }
}

TEST(PreparedLayer, Avx2FormEqualsGeneric)
{
    // This has to come before the first initAvx2 call, which would run instructions such a
    // processor lacks.
    if (!qlx::pixels::hasAvx2Kernels())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";
    // The fixed seed makes a failing round come back on each run.
    std::mt19937 random(13);
    // The second colour is default constructed and has no table, so both forms must also agree on
    // mColorTable without one.
    const qlx::CColor colors[] = {makeColor(10, 20, 30, 0.7), qlx::CColor()};
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + int(random() % 40), height = 1 + int(random() % 40);
        auto layer = makeLayer(Bytes(std::size_t(width) * height * 4, 200), width, height, 4, int(random() % 201) - 100,
                               int(random() % 201) - 100);
        // Scales run from 0.25 to 4.246 and opacities from 0 to 1.099, so shrinking, enlarging,
        // zero weights and opacities above 1 all occur.
        const double scale = 0.25 + double(random() % 1000) / 250.0;
        const double opacity = double(random() % 1100) / 1000.0;
        const bool isAbsolute = random() % 2;
        CPreparedLayer generic, wide;
        generic.initGeneric(layer.get(), colors[round % 2], opacity, isAbsolute, scale);
        wide.initAvx2(layer.get(), colors[round % 2], opacity, isAbsolute, scale);
        // Fields are compared for exact equality, without tolerance for rounding, and only those
        // listed here take part: a field added to the record needs an entry.
        const auto fields = [](const CPreparedLayer& r) {
            return std::make_tuple(r.mX, r.mY, r.mWidth, r.mHeight, r.mOpacity, r.mIsTranslucent, r.mColorTable,
                                   r.mLayer, r.mBytesPerPixel, r.mAtlasTexture);
        };
        ASSERT_EQ(fields(generic), fields(wide)) << "scale " << scale << " opacity " << opacity;
    }
}

TEST(PreparedLayer, AtlasLayersAreNotDrawn)
{
    COneTexture provider;
    // The members are filled in by hand and no pixels are encoded; the texture index of 0 is what
    // leads init to the provider's texture.
    qlx::CImageLayer layer(&provider);
    layer.mWidth = layer.mHeight = 4;
    layer.mScale = 2.0;
    layer.mInvScale = 0.5;
    layer.mBytesPerPixel = 4;
    layer.mTextureIndex = 0;
    CPreparedLayer record;
    record.init(&layer, makeColor(1, 2, 3), 0.5, false, 2.0);
    EXPECT_EQ(record.mAtlasTexture, &provider.mTexture);
    // An atlas record keeps its opacity on another scale: 0.5 gives 32 here, where a layer with
    // its own pixels would get 16384.
    EXPECT_EQ(record.mOpacity, 32);
    CLinearBitmap bitmap;
    ASSERT_EQ(bitmap.resize(8, 8, true), nullptr);
    bitmap.drawPreparedLayer(record, 0, 0, {0, 0, 8, 8});
    EXPECT_EQ(bitmapBytes(bitmap), Bytes(256, 0));
}

// Every pixel inside the clip equals the unclipped draw; every pixel outside is untouched.
TEST(PreparedLayer, ClippingMatchesTheUnclippedDraw)
{
    constexpr int kWidth = 40, kHeight = 9;
    const qlx::CColor color = makeColor(200, 120, 40);
    for (int bytesPerPixel : {1, 2, 4}) {
        // The layer's offset of 2, 1 adds to the draw position of 10, 3, so its pixels cover
        // columns 12 to 51 and rows 4 to 12.
        auto layer = makeLayer(layerPixels(kWidth, kHeight, bytesPerPixel, 17 + bytesPerPixel), kWidth, kHeight,
                               bytesPerPixel, 2, 1);
        for (double opacity : {1.0, 0.6}) {
            CPreparedLayer record;
            record.init(layer.get(), color, opacity, true, 2.0);
            CLinearBitmap reference;
            ASSERT_EQ(reference.resize(64, 16, false), nullptr);
            fillPattern(reference, 23);
            // Keeps the pixels from before the draw, which serve both as the start of each clipped
            // draw and as the expected value outside the clip.
            CLinearBitmap background;
            background.copyFrom(reference);
            reference.drawPreparedLayer(record, 10, 3, {0, 0, 64, 16});
            // Besides clips that cut through the layer or contain it, some only touch its edges:
            // {0, 0, 64, 4} ends just above row 4, {52, 0, 12, 16} starts just after column 51,
            // {0, 12, 64, 4} keeps only the last row and {50, 0, 14, 16} the last two columns.
            const CIntRect clips[] = {{13, 4, 20, 5},  {0, 0, 64, 16}, {0, 0, 11, 16}, {50, 0, 14, 16},
                                      {0, 0, 64, 4},   {0, 12, 64, 4}, {31, 6, 1, 1},  {0, 0, 12, 5},
                                      {52, 0, 12, 16}, {0, 14, 64, 2}};
            for (const CIntRect& clip : clips) {
                CLinearBitmap bitmap;
                bitmap.copyFrom(background);
                bitmap.drawPreparedLayer(record, 10, 3, clip);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const bool inside = x >= clip.x && x < clip.x + clip.width && y >= clip.y &&
                                            y < clip.y + clip.height;
                        ASSERT_EQ(pixelOf(bitmap, x, y), pixelOf(inside ? reference : background, x, y))
                            << bytesPerPixel << " bytes, opacity " << opacity << ", clip " << clip.x << " " << clip.y
                            << " " << clip.width << " " << clip.height << " at " << x << ", " << y;
                    }
            }
        }
    }
}

// Masks are drawn from their decoded weights; walking their runs with the row functions instead
// (a record without the weights) gives the same pixels, whatever the opacity and the clip. The
// weights follow the layer's pixels when it is encoded again or loaded.
TEST(PreparedLayer, MasksDrawAsTheirRuns)
{
    const qlx::CColor color = makeColor(200, 120, 40);
    qlx::CImageLayer reencoded;
    // The same object is encoded at 7 x 3 and then at 37 x 9. Weights left from the first call
    // would be too few and of the wrong shape for the second.
    reencoded.encode(0, layerPixels(7, 3, 1, 2).data(), 7, 3, 8, 0, 0, 0, 0, 0, 0.0, 1, -2.0, false, 0, -1);
    reencoded.encode(0, layerPixels(37, 9, 1, 3).data(), 37, 9, 8, 1, -2, 0, 0, 0, 0.0, 1, -2.0, false, 0, -1);
    qlx::CImageLayer variant;
    variant.encode(0, layerPixels(29, 11, 1, 4).data(), 29, 11, 8, -3, 2, 0, 0, 0, 0.0, 1, 2.0, false, 0, -1);
    const Bytes record = imagetest::saved(variant);
    // The saved bytes go through load into a fresh layer, so its weights must come from loading
    // and not from an encode call.
    qlx::CMemoryReader reader(record.data(), std::int32_t(record.size()));
    qlx::CImageLayer loaded;
    ASSERT_EQ(loaded.load(reader), nullptr);
    auto encoded = makeLayer(layerPixels(45, 13, 1, 5), 45, 13, 1, 2, 1);
    const struct {
        const char* name;
        qlx::CImageLayer* layer;
    } layers[] = {{"encoded", encoded.get()}, {"encoded again", &reencoded}, {"loaded", &loaded}};
    const CIntRect clips[] = {{0, 0, 64, 20}, {13, 4, 20, 5}, {0, 0, 11, 20}, {50, 0, 14, 20}, {31, 6, 1, 1},
                              {12, 0, 9, 20}, {0, 14, 64, 6}};
    // 32639 is the largest weight still drawn as translucent, one step below the threshold checked
    // in GeometryAndWeights.
    for (const auto& l : layers)
        for (double opacity : {1.0, 32639.0 / 32768, 0.6, 0.005}) {
            CPreparedLayer record;
            record.init(l.layer, color, opacity, true, 2.0);
            // Without this check a layer lacking weights would make both draws take the run path,
            // and the comparison would prove nothing.
            ASSERT_NE(record.mCoverage, nullptr) << l.name;
            // The copy differs from the record only in the null mCoverage, which sends the drawing
            // through the runs.
            CPreparedLayer runs = record;
            runs.mCoverage = nullptr;
            for (const CIntRect& clip : clips) {
                CLinearBitmap weighted, walked;
                ASSERT_EQ(weighted.resize(64, 20, false), nullptr);
                fillPattern(weighted, 31);
                walked.copyFrom(weighted);
                weighted.drawPreparedLayer(record, 10, 3, clip);
                walked.drawPreparedLayer(runs, 10, 3, clip);
                ASSERT_EQ(bitmapBytes(weighted), bitmapBytes(walked))
                    << l.name << ", opacity " << opacity << ", clip " << clip.x << " " << clip.y << " " << clip.width
                    << " " << clip.height;
            }
        }
}

// Records the drawing cannot follow pixel for pixel draw what the layer has, and nothing beyond.
TEST(PreparedLayer, DrawsNothingPastTheLayer)
{
    // Two bytes per pixel, both 255: full tone and full alpha, so each drawn pixel replaces the
    // background completely.
    const Bytes opaque(3 * 2 * 2, 255);
    auto layer = makeLayer(opaque, 3, 2, 2);
    const qlx::CColor tableless;
    CLinearBitmap bitmap;
    ASSERT_EQ(bitmap.resize(16, 8, true), nullptr);

    // Prepared for twice the layer's scale: 6 x 4 pixels over a layer of 3 x 2.
    CPreparedLayer larger;
    larger.init(layer.get(), tableless, 1.0, false, 4.0);
    ASSERT_EQ(larger.mWidth, 6);
    bitmap.drawPreparedLayer(larger, 1, 1, {0, 0, 16, 8});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The layer's pixels land one to one instead of being stretched: columns 1 to 3 and
            // rows 1 to 2 are drawn, and the rest of the 6 x 4 area the record claims stays zero.
            const bool isLayer = x >= 1 && x < 4 && y >= 1 && y < 3;
            // A tone layer drawn in a colour without table comes out white, as a fill would.
            EXPECT_EQ(pixelOf(bitmap, x, y), isLayer ? Bytes(4, 255) : Bytes(4, 0)) << x << ", " << y;
        }

    // This layer claims a size of 4 x 4 but was never encoded, so it has no pixels to draw.
    qlx::CImageLayer empty;
    empty.mWidth = empty.mHeight = 4;
    empty.mScale = 2.0;
    CPreparedLayer none;
    none.init(&empty, makeColor(1, 2, 3), 1.0, false, 2.0);
    // A weight of 0 would stop the drawing by itself; a positive one makes the lack of pixels the
    // only reason for the blank result.
    ASSERT_GT(none.mOpacity, 0);
    CLinearBitmap clean;
    ASSERT_EQ(clean.resize(8, 8, true), nullptr);
    clean.drawPreparedLayer(none, 0, 0, {0, 0, 8, 8});
    EXPECT_EQ(bitmapBytes(clean), Bytes(256, 0));
}

// A run of placed layers draws what the layers draw one call each: glyph masks of several widths
// and opacities, blank ones, layers drawn through their runs between them, records that draw
// nothing, overlaps, placements cut by the clip or wholly outside it, and more glyphs than one
// batch of the kernel.
TEST(PreparedLayer, RunsDrawAsTheirLayersOneByOne)
{
    const qlx::CColor colors[] = {makeColor(200, 120, 40), makeColor(10, 250, 90)};
    std::vector<std::unique_ptr<qlx::CImageLayer>> layers;
    // Height and offset follow from the width so that the masks differ in every respect: width 5
    // gives a height of 8 at offset 1, -1.
    for (int width : {1, 2, 3, 5, 8, 11, 17})
        layers.push_back(makeLayer(layerPixels(width, 3 + width % 7, 1, unsigned(width)), width, 3 + width % 7, 1,
                                   width % 3 - 1, -(width % 4)));
    layers.push_back(makeLayer(Bytes(6 * 5, 0), 6, 5, 1)); // blank
    layers.push_back(makeLayer(layerPixels(7, 6, 4, 3), 7, 6, 4));
    layers.push_back(makeLayer(layerPixels(9, 4, 2, 4), 9, 4, 2, 1, 1));
    // The placements below point into this vector, so it must be complete before they are made:
    // growing it afterwards could move the records. Ten layers in two colours at three opacities
    // give 60 records.
    std::vector<CPreparedLayer> records;
    for (const auto& layer : layers)
        for (const qlx::CColor& color : colors)
            for (double opacity : {1.0, 0.6, 0.0})
                records.emplace_back().init(layer.get(), color, opacity, true, 2.0);
    // Opacity varies fastest, so records 0 and 1 are the first mask at 1.0 and 0.6. The two checks
    // confirm that the run contains masks with decoded weights and translucent ones.
    ASSERT_NE(records[0].mCoverage, nullptr);
    ASSERT_TRUE(records[1].mIsTranslucent);

    std::mt19937 random(29);
    std::vector<qlx::SLayerPlacement> run;
    // Positions span -6 to 69 and -5 to 24 on a bitmap of 64 x 24, so some layers cross its edges
    // or miss it. Braces evaluate their values from left to right, which keeps the random sequence
    // the same with every compiler.
    for (int i = 0; i < 150; ++i)
        run.push_back({&records[random() % records.size()], int(random() % 76) - 6, int(random() % 30) - 5});
    constexpr int kOffsetX = 3, kOffsetY = -2;
    for (const CIntRect& clip : {CIntRect{0, 0, 64, 24}, CIntRect{5, 3, 40, 11}}) {
        CLinearBitmap together, oneByOne;
        ASSERT_EQ(together.resize(64, 24, false), nullptr);
        fillPattern(together, 37);
        oneByOne.copyFrom(together);
        // Placements overlap, so the result depends on their order; the batch has to match drawing
        // them from first to last.
        for (const qlx::SLayerPlacement& placement : run)
            oneByOne.drawPreparedLayer(*placement.layer, placement.x + kOffsetX, placement.y + kOffsetY, clip);
        // The batch call adds the offset to each placement itself, while the single calls above
        // add it by hand.
        together.drawPreparedLayers(run.data(), std::int32_t(run.size()), kOffsetX, kOffsetY, clip);
        EXPECT_EQ(bitmapBytes(together), bitmapBytes(oneByOne)) << "clip " << clip.x << " " << clip.y;
    }
}

} // namespace
