// The row functions and pixel loops: the worked values of the blend rules, and the AVX2 form equal
// to the generic one on odd lengths and misaligned starts.
#include "UI/Drawing/PixelKernels.h"

#include "DrawingSupport.h"

#include "Other/Image/CCoverageMask.h"
#include "UI/Drawing/CPreparedLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qlx::pixels;
using Pixel = std::array<int, 4>; // B, G, R, A

// A colour table whose entry i is (i, 255 - i, i / 2, 255) and whose entry 255 is (200, 100, 0, 77):
// entry 255's alpha shows which members copy the table's alpha.
std::vector<std::uint8_t> testTable()
{
    std::vector<std::uint8_t> table(1024);
    for (int i = 0; i < 256; ++i) {
        table[4 * i] = std::uint8_t(i);
        table[4 * i + 1] = std::uint8_t(255 - i);
        table[4 * i + 2] = std::uint8_t(i / 2);
        table[4 * i + 3] = 255;
    }
    table[1020] = 200, table[1021] = 100, table[1022] = 0, table[1023] = 77;
    return table;
}

// A record drawing a one-byte layer of the coverage bytes (0 transparent, 255 opaque) through its
// mask, in the colour of entry 255 of table, plain (weight 0) or with the weight.
struct SGlyph {
    std::unique_ptr<qlx::CImageLayer> layer;
    qlx::CPreparedLayer record;

    SGlyph(const std::vector<std::uint8_t>& coverage, int width, int height, const std::uint8_t* table, int weight)
        : layer(drawingtest::makeLayer(coverage, width, height, 1))
    {
        record.init(layer.get(), drawingtest::makeColor(1, 2, 3), 1.0, true, 2.0);
        record.mColorTable = table;
        record.mOpacity = weight ? weight : 32768;
        record.mIsTranslucent = weight != 0;
    }
};

// Draws count x rowCount pixels of a glyph from its column skip on through a form's run member,
// pixel (skip, 0) of its coverage at destination.
void drawGlyph(const SPixelKernels& k, std::uint8_t* destination, std::int32_t stride, const SGlyph& glyph, int skip,
               int count, int rowCount)
{
    const qlx::SLayerPlacement placement = {&glyph.record, -skip, 0};
    const SGlyphTarget target = {destination, stride, 0, 0, 0, 0, count, rowCount};
    ASSERT_EQ(k.drawCoverageRun(&placement, 1, target), 1);
}

// A table whose entry 255 is the packed colour.
std::vector<std::uint8_t> tableOf(std::uint32_t colour)
{
    std::vector<std::uint8_t> table(1024);
    std::memcpy(table.data() + 1020, &colour, 4);
    return table;
}

Pixel runOne(RowFunction function, std::vector<std::uint8_t> source, Pixel destination, int weight)
{
    const std::vector<std::uint8_t> table = testTable();
    std::uint8_t pixel[4];
    for (int c = 0; c < 4; ++c)
        pixel[c] = std::uint8_t(destination[c]);
    function(source.data(), pixel, 1, weight, table.data());
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

TEST(RowFunctions, WorkedValues)
{
    const SPixelKernels& k = genericKernels();
    const struct {
        const char* name;
        RowFunction function;
        std::vector<std::uint8_t> source;
        Pixel destination;
        int weight;
        Pixel expected;
    } cases[] = {
        // Coverage 255 moves 0 toward 200 only to 199, but 100 toward 100 stays; alpha is kept.
        {"maskAlpha full coverage", k.rowMaskAlpha, {255}, {0, 255, 255, 9}, 0, {199, 100, 0, 9}},
        {"maskAlpha half coverage", k.rowMaskAlpha, {128}, {0, 0, 255, 9}, 0, {100, 50, 127, 9}},
        {"maskAlpha zero coverage", k.rowMaskAlpha, {0}, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
        {"maskAlphaWeighted 32639", k.rowMaskAlphaWeighted, {255}, {0, 0, 255, 9}, 32639, {198, 99, 1, 9}},
        {"maskAlphaWeighted 16384", k.rowMaskAlphaWeighted, {255}, {0, 0, 255, 9}, 16384, {99, 49, 127, 9}},
        {"maskFill copies the entry", k.rowMaskFill, {}, {1, 2, 3, 4}, 0, {200, 100, 0, 77}},
        {"maskFillWeighted smallest weight", k.rowMaskFillWeighted, {}, {0, 0, 255, 9}, 164, {1, 0, 253, 9}},
        {"indexAlpha", rowIndexAlpha, {10, 128}, {255, 0, 255, 9}, 0, {132, 122, 130, 9}},
        {"indexAlphaWeighted moves alpha", rowIndexAlphaWeighted, {10, 255}, {0, 0, 0, 0}, 16384, {4, 122, 2, 127}},
        {"indexCopy", rowIndexCopy, {10}, {1, 2, 3, 4}, 0, {10, 245, 5, 255}},
        {"indexCopyWeighted raises alpha", rowIndexCopyWeighted, {10}, {0, 0, 0, 0}, 16384, {5, 122, 2, 127}},
        {"indexFill", k.rowIndexFill, {10}, {1, 2, 3, 4}, 0, {10, 245, 5, 255}},
        {"indexFillWeighted keeps alpha", k.rowIndexFillWeighted, {10}, {0, 0, 0, 0}, 16384, {5, 122, 2, 0}},
        // Alpha 255 gives the weight 32640: 0 toward 255 reaches only 254, 255 toward 0 reaches 0.
        {"colorAlpha full alpha", rowColorAlpha, {255, 0, 7, 255}, {0, 255, 7, 0}, 0, {254, 0, 7, 254}},
        {"colorAlpha zero alpha", rowColorAlpha, {255, 0, 7, 0}, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
        {"colorAlphaWeighted", rowColorAlphaWeighted, {255, 0, 0, 255}, {0, 255, 0, 0}, 16384, {127, 127, 0, 127}},
        {"colorCopy", rowColorCopy, {1, 2, 3, 4}, {9, 9, 9, 9}, 0, {1, 2, 3, 4}},
        {"colorCopyWeighted", rowColorCopyWeighted, {255, 0, 0, 255}, {0, 255, 0, 0}, 16384, {127, 127, 0, 127}},
        {"colorFill writes alpha 255", k.rowColorFill, {1, 2, 3, 4}, {9, 9, 9, 9}, 0, {1, 2, 3, 255}},
        {"colorFillWeighted uses the stored alpha", rowColorFillWeighted, {255, 0, 0, 0}, {0, 255, 0, 255}, 16384,
         {127, 127, 0, 127}},
        {"skip", rowSkip, {1}, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runOne(c.function, c.source, c.destination, c.weight), c.expected) << c.name;
}

// Runs a function of both forms on the same random pixels at every start offset and odd length.
template <class Run>
void expectFormsEqual(const char* name, Run run)
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> base(4 * 80 + 64), source(4 * 80 + 64);
    for (auto& byte : base)
        byte = std::uint8_t(random());
    for (auto& byte : source)
        byte = std::uint8_t(random());
    for (int misalign : {0, 1, 3, 4, 12}) {
        for (int count : {1, 2, 3, 7, 8, 9, 15, 17, 31, 33, 63}) {
            std::vector<std::uint8_t> generic = base, wide = base;
            run(genericKernels(), source.data() + misalign, generic.data() + misalign, count);
            run(avx2Kernels(), source.data() + misalign, wide.data() + misalign, count);
            ASSERT_EQ(generic, wide) << name << " misalign " << misalign << " count " << count;
        }
    }
}

TEST(PixelKernels, Avx2EqualsGeneric)
{
    if (!hasAvx2Kernels())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";
    const std::vector<std::uint8_t> tableBytes = testTable();
    const std::uint8_t* table = tableBytes.data();
    using K = SPixelKernels;
    expectFormsEqual("fillPixels", [](const K& k, const std::uint8_t*, std::uint8_t* d, int n) {
        k.fillPixels(d, n, 0x80FF1020u);
    });
    for (int weight : {129, 164, 16384, 32639}) {
        expectFormsEqual("blendPixels", [weight](const K& k, const std::uint8_t*, std::uint8_t* d, int n) {
            k.blendPixels(d, n, 0x80FF1020u, weight);
        });
        expectFormsEqual("blendRow", [weight](const K& k, const std::uint8_t* s, std::uint8_t* d, int n) {
            k.blendRow(d, s, n, weight);
        });
        for (RowFunction K::*member : {&K::rowMaskAlpha, &K::rowMaskAlphaWeighted, &K::rowMaskFill,
                                       &K::rowMaskFillWeighted, &K::rowIndexFill, &K::rowIndexFillWeighted,
                                       &K::rowColorFill})
            expectFormsEqual("row function", [=](const K& k, const std::uint8_t* s, std::uint8_t* d, int n) {
                (k.*member)(s, d, n, weight, table);
            });
    }
    expectFormsEqual("xorPixels", [](const K& k, const std::uint8_t*, std::uint8_t* d, int n) {
        k.xorPixels(d, n, 0x01FF7F80u);
    });
    expectFormsEqual("maxBytes", [](const K& k, const std::uint8_t* s, std::uint8_t* d, int n) {
        k.maxBytes(d, s, 4 * n - 3);
    });
}

// Glyph masks (coverage 0 .. 255, 255 opaque): both forms equal the row functions of the runs,
// rowMaskAlpha on translucent pixels and rowMaskFill on opaque ones (the weighted members for a
// translucent record), over several rows at odd counts and misaligned starts.
TEST(PixelKernels, CoverageRowsEqualTheRunFunctions)
{
    const std::vector<std::uint8_t> tableBytes = testTable();
    const std::uint8_t* table = tableBytes.data();
    std::mt19937 random(11);
    constexpr int kRows = 3, kWidth = 70, kStride = 4 * 70 + 12;
    std::vector<std::uint8_t> coverage(kRows * kWidth);
    for (auto& c : coverage)
        c = std::uint8_t(random() % 3 == 0 ? 255 : random() % 4 == 0 ? 0 : random() % 255);
    std::vector<std::uint8_t> base(kRows * kStride + 16);
    for (auto& byte : base)
        byte = std::uint8_t(random());
    std::vector<const SPixelKernels*> forms = {&genericKernels()};
    if (hasAvx2Kernels())
        forms.push_back(&avx2Kernels());
    for (const SPixelKernels* k : forms)
        for (int weight : {0, 129, 164, 16384, 32639}) {
            const SGlyph glyph(coverage, kWidth, kRows, table, weight);
            for (int misalign : {0, 4, 12})
                for (int count : {1, 2, 7, 8, 9, 15, 16, 17, 33, 63}) {
                    std::vector<std::uint8_t> expected = base, actual = base;
                    for (int row = 0; row < kRows; ++row)
                        for (int i = 0; i < count; ++i) {
                            // The weight the mask holds (the encoder may round faint coverage).
                            const std::uint16_t* lanes = glyph.record.mCoverage->row(row) + 4 * i;
                            const std::uint8_t c = std::uint8_t(lanes[0] / 2);
                            std::uint8_t* pixel = expected.data() + misalign + row * kStride + 4 * i;
                            if (lanes[0] == 0)
                                continue;
                            RowFunction function = lanes[3] ? (weight ? k->rowMaskFillWeighted : k->rowMaskFill)
                                                            : (weight ? k->rowMaskAlphaWeighted : k->rowMaskAlpha);
                            function(&c, pixel, 1, weight, table);
                        }
                    drawGlyph(*k, actual.data() + misalign, kStride, glyph, 0, count, kRows);
                    ASSERT_EQ(actual, expected) << (k == &genericKernels() ? "generic" : "AVX2") << " weight "
                                                << weight << " misalign " << misalign << " count " << count;
                }
        }
}

// Glyph-sized blocks: both forms agree on every row width the AVX2 form draws its own way (rows of
// 2 four at a time, other narrow rows in pairs, 4-8 as one chunk, 9-12 with shared tails, longer
// rows ending on an overlapping chunk) for row counts that leave each remainder, on clipped glyphs
// (weights wider than the drawn columns), on misaligned rows, and toward black, white and a
// colour between.
TEST(PixelKernels, CoverageBlocksEqualInBothForms)
{
    if (!hasAvx2Kernels())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";
    constexpr int kRows = 8, kWidth = 19, kStride = 4 * 24 + 4;
    std::mt19937 random(13);
    std::vector<std::uint8_t> coverage(kRows * kWidth);
    for (auto& c : coverage)
        c = std::uint8_t(random() % 3 == 0 ? 255 : random() % 255);
    std::vector<std::uint8_t> base(kRows * kStride + 16);
    for (auto& byte : base)
        byte = std::uint8_t(random());
    for (std::uint32_t colour : {0x4D0064C8u, 0xFFFFFFFFu, 0x00000000u}) {
        const std::vector<std::uint8_t> table = tableOf(colour);
        for (int weight : {0, 129, 32639}) {
            const SGlyph glyph(coverage, kWidth, kRows, table.data(), weight);
            for (int misalign : {0, 1, 4, 12})
                for (int skip : {0, 2})
                    for (int rowCount = 1; rowCount <= kRows; ++rowCount)
                        for (int count = 1; count <= 17; ++count) {
                            std::vector<std::uint8_t> generic = base, wide = base;
                            drawGlyph(genericKernels(), generic.data() + misalign, kStride, glyph, skip, count,
                                      rowCount);
                            drawGlyph(avx2Kernels(), wide.data() + misalign, kStride, glyph, skip, count, rowCount);
                            ASSERT_EQ(generic, wide)
                                << "colour " << colour << " weight " << weight << " misalign " << misalign << " skip "
                                << skip << " rows " << rowCount << " count " << count;
                        }
        }
    }
}

// A run of placed glyphs in one call (every width class, plain and translucent records, three
// colours, glyphs overlapping the ones before them, some cut by the clip or outside it, blank ones
// and records that draw nothing passed over) equals the glyphs drawn one call each, in both forms,
// the two forms equal each other, and the run stops at a layer without a mask.
TEST(PixelKernels, CoverageRunsEqualGlyphsOneByOne)
{
    constexpr int kWidth = 64, kHeight = 12, kStride = 4 * kWidth;
    std::mt19937 random(17);
    const std::vector<std::uint8_t> tables[] = {tableOf(0x4D0064C8u), tableOf(0xFFFFFFFFu), tableOf(0x00000000u)};
    const int weights[] = {0, 0, 129, 32639};
    std::vector<std::unique_ptr<SGlyph>> glyphs;
    for (int i = 0; i < 12; ++i) {
        const int width = 1 + int(random() % 17), height = 1 + int(random() % 6);
        std::vector<std::uint8_t> coverage(std::size_t(width) * height);
        for (auto& c : coverage)
            c = i == 5 ? 0 : std::uint8_t(random() % 3 == 0 ? 255 : random() % 255);
        glyphs.push_back(std::make_unique<SGlyph>(coverage, width, height, tables[i % 3].data(), weights[i % 4]));
    }
    glyphs[7]->record.mOpacity = 0;
    ASSERT_TRUE(glyphs[5]->record.mCoverage->isBlank());
    std::vector<qlx::SLayerPlacement> run;
    for (int i = 0; i < 60; ++i)
        run.push_back({&glyphs[random() % glyphs.size()]->record, int(random() % 72) - 6, int(random() % 16) - 3});
    SGlyph runsOnly({255}, 1, 1, tables[0].data(), 0);
    runsOnly.record.mCoverage = nullptr;
    run.push_back({&runsOnly.record, 0, 0});

    std::vector<std::uint8_t> base(kHeight * kStride);
    for (auto& byte : base)
        byte = std::uint8_t(random());
    std::vector<const SPixelKernels*> forms = {&genericKernels()};
    if (hasAvx2Kernels())
        forms.push_back(&avx2Kernels());
    std::vector<std::uint8_t> together[2];
    for (std::size_t f = 0; f < forms.size(); ++f) {
        std::vector<std::uint8_t> oneByOne = base;
        together[f] = base;
        const SGlyphTarget target = {together[f].data(), kStride, 2, -1, 3, 1, kWidth - 5, kHeight};
        SGlyphTarget single = target;
        single.pixels = oneByOne.data();
        for (std::size_t i = 0; i + 1 < run.size(); ++i)
            ASSERT_EQ(forms[f]->drawCoverageRun(&run[i], 1, single), 1);
        ASSERT_EQ(forms[f]->drawCoverageRun(run.data(), int(run.size()), target), int(run.size()) - 1);
        ASSERT_EQ(together[f], oneByOne) << (f ? "AVX2" : "generic");
        ASSERT_NE(together[f], base);
    }
    if (forms.size() == 2) {
        EXPECT_EQ(together[0], together[1]);
    }
}

} // namespace
