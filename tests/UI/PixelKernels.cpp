// The row functions and pixel loops: the worked values of the blend rules, and the AVX2 form equal
// to the generic one on odd lengths and misaligned starts.
#include "UI/Drawing/PixelKernels.h"

#include "Other/Image/CCoverageMask.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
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

// Coverage weights as a mask lays them out, four lanes per pixel.
std::vector<std::uint16_t> maskLanes(const std::vector<std::uint16_t>& weights)
{
    std::vector<std::uint16_t> lanes(4 * weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
        qlx::CCoverageMask::spreadWeight(weights[i], lanes.data() + 4 * i);
    return lanes;
}

// One block of coverage rows through a form's coverage member; weight 0 draws the plain form.
void blendBlock(const SPixelKernels& k, std::uint8_t* destination, std::int32_t stride, const std::uint16_t* lanes,
                std::int32_t laneStride, int count, int rowCount, std::uint32_t colour, int weight)
{
    const SCoverageBlock block = {destination, lanes, laneStride, count, rowCount, colour, weight};
    k.blendCoverage(&block, 1, stride);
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

// Rows of coverage weights (0 .. 256, 256 opaque): both forms equal the row functions of the runs,
// rowMaskAlpha on translucent pixels and rowMaskFill on opaque ones (the weighted members for a
// weight), over several rows at odd counts and misaligned starts.
TEST(PixelKernels, CoverageRowsEqualTheRunFunctions)
{
    const std::vector<std::uint8_t> tableBytes = testTable();
    const std::uint8_t* table = tableBytes.data();
    std::uint32_t colour;
    std::memcpy(&colour, table + 1020, 4);
    std::mt19937 random(11);
    constexpr int kRows = 3, kWeightStride = 70, kStride = 4 * 70 + 12;
    std::vector<std::uint16_t> weights(kRows * kWeightStride);
    for (auto& w : weights)
        w = std::uint16_t(random() % 3 == 0 ? 256 : random() % 4 == 0 ? 0 : random() % 256);
    const std::vector<std::uint16_t> lanes = maskLanes(weights);
    std::vector<std::uint8_t> base(kRows * kStride + 16);
    for (auto& byte : base)
        byte = std::uint8_t(random());
    std::vector<const SPixelKernels*> forms = {&genericKernels()};
    if (hasAvx2Kernels())
        forms.push_back(&avx2Kernels());
    for (const SPixelKernels* k : forms)
        for (int weight : {0, 129, 164, 16384, 32639})
            for (int misalign : {0, 4, 12})
                for (int count : {1, 2, 7, 8, 9, 15, 16, 17, 33, 63}) {
                    std::vector<std::uint8_t> expected = base, actual = base;
                    for (int row = 0; row < kRows; ++row)
                        for (int i = 0; i < count; ++i) {
                            const std::uint16_t w = weights[row * kWeightStride + i];
                            const std::uint8_t coverage = std::uint8_t(w);
                            std::uint8_t* pixel = expected.data() + misalign + row * kStride + 4 * i;
                            if (w == 0)
                                continue;
                            RowFunction function = w == 256 ? (weight ? k->rowMaskFillWeighted : k->rowMaskFill)
                                                            : (weight ? k->rowMaskAlphaWeighted : k->rowMaskAlpha);
                            function(&coverage, pixel, 1, weight, table);
                        }
                    blendBlock(*k, actual.data() + misalign, kStride, lanes.data(), 4 * kWeightStride, count, kRows,
                               colour, weight);
                    ASSERT_EQ(actual, expected) << (k == &genericKernels() ? "generic" : "AVX2") << " weight "
                                                << weight << " misalign " << misalign << " count " << count;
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
    constexpr int kRows = 8, kWeightStride = 19, kStride = 4 * 24 + 4;
    std::mt19937 random(13);
    std::vector<std::uint16_t> weights(kRows * kWeightStride);
    for (auto& w : weights)
        w = std::uint16_t(random() % 3 == 0 ? 256 : random() % 256);
    const std::vector<std::uint16_t> lanes = maskLanes(weights);
    std::vector<std::uint8_t> base(kRows * kStride + 16);
    for (auto& byte : base)
        byte = std::uint8_t(random());
    for (std::uint32_t colour : {0x4D0064C8u, 0xFFFFFFFFu, 0x00000000u})
        for (int weight : {0, 129, 32639})
            for (int misalign : {0, 1, 4, 12})
                for (int skip : {0, 2})
                    for (int rowCount = 1; rowCount <= kRows; ++rowCount)
                        for (int count = 1; count <= 17; ++count) {
                            std::vector<std::uint8_t> generic = base, wide = base;
                            const std::uint16_t* first = lanes.data() + 4 * skip;
                            for (const auto& [k, pixels] :
                                 {std::pair{&genericKernels(), generic.data()}, std::pair{&avx2Kernels(), wide.data()}})
                                blendBlock(*k, pixels + misalign, kStride, first, 4 * kWeightStride, count, rowCount,
                                           colour, weight);
                            ASSERT_EQ(generic, wide)
                                << "colour " << colour << " weight " << weight << " misalign " << misalign << " skip "
                                << skip << " rows " << rowCount << " count " << count;
                        }
}

// A run of blocks in one call (every width class, both forms of blend, three colours, blocks
// overlapping the ones before them) equals the blocks drawn one call each, in both forms, and the
// two forms equal each other.
TEST(PixelKernels, CoverageRunsEqualBlocksOneByOne)
{
    constexpr int kRows = 6, kWeightStride = 20, kStride = 4 * 64;
    std::mt19937 random(17);
    std::vector<std::uint16_t> weights(kRows * kWeightStride);
    for (auto& w : weights)
        w = std::uint16_t(random() % 3 == 0 ? 256 : random() % 256);
    const std::vector<std::uint16_t> lanes = maskLanes(weights);
    std::vector<std::uint8_t> base(12 * kStride);
    for (auto& byte : base)
        byte = std::uint8_t(random());
    const std::uint32_t colours[] = {0x4D0064C8u, 0xFFFFFFFFu, 0x00000000u};
    const int blockWeights[] = {0, 0, 129, 32639};
    std::vector<std::uint8_t> oneByOne[2], run[2];
    std::vector<const SPixelKernels*> forms = {&genericKernels()};
    if (hasAvx2Kernels())
        forms.push_back(&avx2Kernels());
    for (std::size_t f = 0; f < forms.size(); ++f) {
        oneByOne[f] = run[f] = base;
        std::mt19937 layout(5);
        std::vector<SCoverageBlock> blocks;
        for (int i = 0; i < 40; ++i) {
            const int count = 1 + int(layout() % 17), rowCount = 1 + int(layout() % kRows);
            const int x = int(layout() % (64 - count)), y = int(layout() % (12 - rowCount));
            const int skip = int(layout() % (kWeightStride - count + 1));
            blocks.push_back({run[f].data() + y * kStride + 4 * x, lanes.data() + 4 * skip, 4 * kWeightStride, count,
                              rowCount, colours[i % 3], blockWeights[i % 4]});
            const SCoverageBlock& b = blocks.back();
            blendBlock(*forms[f], oneByOne[f].data() + y * kStride + 4 * x, kStride, b.lanes, b.laneStride, count,
                       rowCount, b.colour, b.weight);
        }
        forms[f]->blendCoverage(blocks.data(), int(blocks.size()), kStride);
        ASSERT_EQ(run[f], oneByOne[f]) << (f ? "AVX2" : "generic");
        ASSERT_NE(run[f], base);
    }
    if (forms.size() == 2) {
        EXPECT_EQ(run[0], run[1]);
    }
}

} // namespace
