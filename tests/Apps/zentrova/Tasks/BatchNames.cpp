// The batch names: RANMAR against its published values, the temporary names it draws, and the
// output names of the batch rule.
#include "Apps/zentrova/Tasks/BatchNames.h"
#include "Apps/zentrova/Tasks/CRanmar.h"

#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace qlx;
using testsupport::text;

// Pins the random generator and the naming functions to fixed results: a known sequence, names
// drawn from given seeds, and a table of input and output paths. The seed packs two numbers as kl
// * 31329 + ij, here 293648519.
constexpr std::uint32_t kPublishedSeed = 1802 + 9373 * 31329; // ij 1802, kl 9373

TEST(BatchNames, RanmarGivesThePublishedSequence)
{
    // The published values are draws 20001 to 20006, so the first 20000 are thrown away.
    CRanmar generator(kPublishedSeed);
    for (int draw = 1; draw <= 20000; ++draw)
        generator.next();
    // Scaling by 2 to the power 24 turns the fractions into whole numbers that a double holds
    // exactly, so plain equality works.
    for (const double expected : {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0})
        EXPECT_EQ(generator.next() * 16777216.0, expected);
}

TEST(BatchNames, TemporaryNamesAreTheFirstEightDrawsInHexadecimal)
{
    EXPECT_EQ(text(makeTemporaryName("/in/x_ztv.wav", 1)), "/in/x_ztv.wav.temporary_6f3980d8");
    EXPECT_EQ(text(makeTemporaryName("x.wav", kPublishedSeed)), "x.wav.temporary_1fe679f3");
    // The counter moves for every name.
    const std::string first = text(makeTemporaryName("/in/x_ztv.wav"));
    const std::string second = text(makeTemporaryName("/in/x_ztv.wav"));
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(/in/x_ztv\.wav\.temporary_[0-9a-f]{8})"))) << first;
    EXPECT_NE(first, second);
}

TEST(BatchNames, OutputNamesCutTheLastDotAndPrefixBehindTheLastSlash)
{
    // In the first row only ".aif" is cut from "take.1.aif", and "hq_" goes behind the last slash,
    // giving "hq_take.1_ztv.wav".
    const struct {
        const char* input;
        const char* prefix;
        const char* suffix;
        const char* output;
    } cases[] = {
        {"D:\\in/sub/take.1.aif", "hq_", "_ztv", "D:\\in/sub/hq_take.1_ztv.wav"},
        {"D:\\in/b.wav", "hq_", "_ztv", "D:\\in/hq_b_ztv.wav"},
        {"D:\\b.wav", "hq_", "_ztv", "D:\\b_ztv.wav"}, // a backslash is no separator
        {"/in/A.WAV", "", "_ztv", "/in/A_ztv.wav"},
        {"/in/x.wav", "", "", "/in/x.wav"},
        {"/in/x_ztv.wav", "", "_ztv", "/in/x_ztv_ztv.wav"},
        {"/in/noext", "p_", "_s", "/in/p_noext_s.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(makeBatchOutputName(c.input, c.prefix, c.suffix)), c.output) << c.input;
}

} // namespace
