// The spotlight's and the multiplier's pixel loops: the worked values of their rules, and the AVX2
// form equal to the generic one on odd lengths, misaligned starts and spans that start and end
// anywhere in a row, across the table's end and at strengths beyond the full light and beyond 16 bits.
#include "UI/Drawing/ShadingKernels.h"

#include "UI/Drawing/PixelKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// In the kernels' namespace, so that genericKernels() and avx2Kernels() name the shading kernels
// here: the pixel kernels' test brings in its own by a using-directive, which reaches the files
// after it in its unity batch.
namespace qlx::shading {
namespace {

using Pixel = std::array<int, 4>; // B, G, R, A

// A falling table of strengths from amplitude at t = 0, as the spotlight makes it.
std::array<double, kLightTableSize> fallingTable(double amplitude)
{
    std::array<double, kLightTableSize> table{};
    for (int i = 0; i <= kLightSteps; ++i)
        table[i] = amplitude * std::exp(-0.07 * i);
    table[kLightSteps + 1] = table[kLightSteps];
    return table;
}

TEST(ShadingKernels, WorkedValues)
{
    const SShadingKernels& k = genericKernels();
    const std::uint8_t grey[3] = {100, 100, 100};
    auto tint = [&](Pixel p, std::int32_t strength) {
        std::uint8_t bytes[4] = {std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2]), std::uint8_t(p[3])};
        k.tintPixels(bytes, 1, strength, grey);
        return Pixel{bytes[0], bytes[1], bytes[2], bytes[3]};
    };
    // Toward grey 100 from 200, 50 and 100: a faint strength lowers the brighter channel by one
    // (56 x -100 >> 15 = -1) and leaves the darker one; the full light is the colour; a strength
    // beyond it saturates, a negative one pushes away; alpha never moves.
    EXPECT_EQ(tint({200, 50, 100, 7}, 56), (Pixel{199, 50, 100, 7}));
    EXPECT_EQ(tint({200, 50, 100, 7}, 32768), (Pixel{100, 100, 100, 7}));
    EXPECT_EQ(tint({200, 50, 101, 7}, kMaxStrength), (Pixel{0, 255, 0, 7}));
    EXPECT_EQ(tint({200, 50, 100, 7}, -32768), (Pixel{255, 0, 100, 7}));

    // 1.2 in 16.16: 200 -> 239, 213 -> 255 capped, alpha kept; the largest factor caps at 255.
    std::uint8_t pixels[8] = {200, 213, 100, 9, 1, 0, 255, 9};
    k.multiplyPixels(pixels, 1, 78643);
    k.multiplyPixels(pixels + 4, 1, 1u << 24);
    EXPECT_EQ(std::vector<int>(pixels, pixels + 8), (std::vector<int>{239, 255, 119, 9, 255, 0, 255, 9}));

    // The light at t = 0 is the table's start (saturating here); from the table's end on, and for
    // a t that is not a number, the table's end (911 lifts black to 7).
    const std::array<double, kLightTableSize> table = fallingTable(1e6);
    const std::uint8_t white[3] = {255, 255, 255};
    const double columnT[3] = {0, 1e9, NAN};
    std::int32_t strengths[3] = {};
    k.lightStrengths(strengths, 3, {table.data(), columnT, 0});
    std::uint8_t line[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    k.tintPixelsBy(line, nullptr, 3, strengths, white);
    EXPECT_EQ(std::vector<int>(line, line + 12), (std::vector<int>{255, 255, 255, 0, 7, 7, 7, 0, 7, 7, 7, 0}));
}

// Runs a kernel of both forms over the same random row at every start offset and odd length.
template <class Run>
void expectFormsEqual(const char* name, Run run)
{
    std::mt19937 random(5);
    std::vector<std::uint8_t> base(4 * 160 + 16); // room for a twin span after the longest
    for (auto& byte : base)
        byte = std::uint8_t(random());
    for (int misalign : {0, 1, 3, 4, 12})
        for (int count : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64}) {
            std::vector<std::uint8_t> generic = base, wide = base;
            run(genericKernels(), generic.data() + misalign, count);
            run(avx2Kernels(), wide.data() + misalign, count);
            ASSERT_EQ(generic, wide) << name << " misalign " << misalign << " count " << count;
        }
}

TEST(ShadingKernels, Avx2EqualsGeneric)
{
    if (!qlx::pixels::hasAvx2Kernels())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";
    const std::uint8_t colour[3] = {30, 140, 250};
    for (std::int32_t strength : {-kMaxStrength, -70000, -1, 0, 56, 3434, 32767, 32768, 70000, kMaxStrength})
        expectFormsEqual("tintPixels", [&](const SShadingKernels& k, std::uint8_t* pixels, int count) {
            k.tintPixels(pixels, count, strength, colour);
        });
    for (std::uint32_t factor : {0u, 1u, 65535u, 65536u, 72089u, 78643u, (1u << 24) - 1, 1u << 24})
        expectFormsEqual("multiplyPixels", [&](const SShadingKernels& k, std::uint8_t* pixels, int count) {
            k.multiplyPixels(pixels, count, factor);
        });
    // Strengths of their own per pixel: within 16 bits, at their ends and beyond them (a span of
    // eight then mixes both), up to the largest.
    std::mt19937 random(9);
    std::vector<std::int32_t> strengths(96);
    for (std::int32_t limit : {32767, 32768, 70000, kMaxStrength}) {
        for (auto& strength : strengths)
            strength = std::uniform_int_distribution<std::int32_t>(-limit, limit)(random);
        strengths[5] = limit;
        strengths[11] = -limit;
        strengths[12] = -limit - 1;
        expectFormsEqual("tintPixelsBy", [&](const SShadingKernels& k, std::uint8_t* pixels, int count) {
            k.tintPixelsBy(pixels, nullptr, count, strengths.data(), colour);
        });
        // A twin span a pixel further on: both tinted by the same strengths.
        expectFormsEqual("tintPixelsBy twin", [&](const SShadingKernels& k, std::uint8_t* pixels, int count) {
            k.tintPixelsBy(pixels, pixels + 4 * (count + 1), count, strengths.data(), colour);
        });
    }
    for (int count : {1, 7, 8, 9, 17, 64, 65}) {
        std::vector<std::int32_t> reversed(count), wide(count);
        std::reverse_copy(strengths.begin(), strengths.begin() + count, reversed.begin());
        avx2Kernels().reverseStrengths(wide.data(), strengths.data(), count);
        EXPECT_EQ(wide, reversed) << "reverseStrengths count " << count;
        genericKernels().reverseStrengths(wide.data(), strengths.data(), count);
        EXPECT_EQ(wide, reversed) << "generic reverseStrengths count " << count;
    }
    // Rows around a centre between pixels whose t reaches the table's end inside the span, spans
    // starting anywhere in it (a clipped sector); amplitudes inside the full light, beyond it
    // (saturating) and negative.
    std::vector<double> columnT(96);
    for (int x = 0; x < 96; ++x)
        columnT[x] = (x - 30.37) * (x - 30.37) * 0.07;
    for (double amplitude : {32768.0, 26214.4, 1e7, 1e15, -5e4}) {
        const std::array<double, kLightTableSize> table = fallingTable(amplitude);
        for (double rowT : {0.0, 37.25, 99.5, 150.0})
            for (int start : {0, 3, 5})
                for (int count : {1, 3, 4, 5, 7, 9, 64, 91}) {
                    std::vector<std::int32_t> generic(count), wide(count);
                    genericKernels().lightStrengths(generic.data(), count,
                                                    {table.data(), columnT.data() + start, rowT});
                    avx2Kernels().lightStrengths(wide.data(), count, {table.data(), columnT.data() + start, rowT});
                    ASSERT_EQ(generic, wide) << "amplitude " << amplitude << " row " << rowT << " start " << start;
                }
    }
}

} // namespace
} // namespace qlx::shading
