// The conversion settings' readers on the local store: the number syntax of frequencies and whole
// rates, the defaults of missing items, and rates beyond the int32 range.
#include "Apps/zentrova/Settings/CConversionSettings.h"

#include "Apps/zentrova/LocalSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace qlx;
using apptest::LocalSettings;

// nullopt: the item is missing.
struct SettingCase {
    // A missing item can only be tested in the first row of a table: the rows share one store, and
    // once a row has set the item nothing removes it.
    std::optional<std::string> text;
    // A double holds every int32 exactly, so the same table type serves the whole-number readers
    // too.
    double value;
};

// A comma or a point may start the fraction, but a digit must follow it: ".5" passes and "44100."
// does not. "5,5E-1" is 5.5 times 0.1, so 0.55. Bad syntax, zero and negative values all give -1,
// and so does an empty text, unlike a missing item.
TEST(ConversionSettings, ResampleFrequencyTakesOnlyWholeNumberTexts)
{
    LocalSettings settings;
    const SettingCase cases[] = {
        {std::nullopt, 44100}, {"44100", 44100}, {"44100,5", 44100.5}, {"44100.5", 44100.5}, {"4.41e4", 44100},
        {".5", 0.5},           {"+48000", 48000}, {"5,5E-1", 0.55},    {"-48000", -1},       {"0", -1},
        {"0.0", -1},           {"", -1},          {"44100.", -1},      {"4.41e", -1},        {"4.41e+", -1},
        {"1.e5", -1},          {"e5", -1},        {"44 100", -1},      {"44100Hz", -1},      {" 44100", -1},
        {"4,4.1", -1},         {"+", -1},         {".", -1},
    };
    for (const SettingCase& c : cases) {
        if (c.text)
            settings.set("resample-freq-value", *c.text);
        EXPECT_DOUBLE_EQ(CConversionSettings::getResampleFreq(), c.value) << c.text.value_or("(missing)");
    }
}

// Hexadecimal is taken after 0x, # or $, in either letter case: BB80 is 48000. 2147483647 is the
// highest rate accepted, and one more gives -1.
TEST(ConversionSettings, OutputRateIsAPositiveWholeNumberWithinRange)
{
    LocalSettings settings;
    const SettingCase cases[] = {
        {std::nullopt, 44100}, {"48000", 48000},  {"0xBB80", 48000}, {"#bb80", 48000}, {"$BB80", 48000},
        {"2147483647", 2147483647},
        {"48000.0", -1},       {" 48000", -1},    {"0", -1},         {"-48000", -1},   {"", -1},
        // These wrap to 1 and 48000 in 32-bit arithmetic.
        {"4294967297", -1},    {"0x10000BB80", -1}, {"2147483648", -1},
    };
    for (const SettingCase& c : cases) {
        if (c.text)
            settings.set("out-sample-rate", *c.text);
        EXPECT_EQ(CConversionSettings::getOutSampleRate(), std::int32_t(c.value)) << c.text.value_or("(missing)");
    }
}

// Halves round away from zero, so 24.5 gives 25 and -0.5 gives -1. Depths too large for an int32
// stop at its limits, and unreadable text gives 0, not -1.
TEST(ConversionSettings, BitDepthRoundsAndBandwidthKeepsItsFraction)
{
    LocalSettings settings;
    const SettingCase depths[] = {
        {std::nullopt, 16}, {"24", 24}, {"24.0", 24}, {"24.5", 25}, {"-0.5", -1}, {"abc", 0},
        {"1e400", 2147483647}, {"-1e12", -2147483648.0},
    };
    for (const SettingCase& c : depths) {
        if (c.text)
            settings.set("bit-depth", *c.text);
        EXPECT_EQ(CConversionSettings::getBitDepth(), std::int32_t(c.value)) << c.text.value_or("(missing)");
    }
    // "99x" gives 0 and not 99: a text is read whole or not at all.
    const SettingCase bandwidths[] = {{std::nullopt, 99}, {"98,5", 98.5}, {"", 0}, {"99x", 0}};
    for (const SettingCase& c : bandwidths) {
        if (c.text)
            settings.set("bandwidth", *c.text);
        EXPECT_DOUBLE_EQ(CConversionSettings::getBandwidth(), c.value) << c.text.value_or("(missing)");
    }
}

TEST(ConversionSettings, WideTextsParseAsNarrowOnes)
{
    double value = 0;
    EXPECT_TRUE(CConversionSettings::parseDecimal(CFlexString(u"44100,5"), value));
    EXPECT_DOUBLE_EQ(value, 44100.5);
    // The no-break space must make the text invalid, not be skipped as trailing blank space.
    EXPECT_FALSE(CConversionSettings::parseDecimal(CFlexString(u"44100\u00A0"), value));
    EXPECT_EQ(CConversionSettings::parseSampleRate(CFlexString(u"#BB80")), 48000);
    // The range is checked in the parser itself, so callers that bypass the store get -1 here as
    // well, not the wrapped value 1.
    EXPECT_EQ(CConversionSettings::parseSampleRate(CFlexString(u"4294967297")), -1);
}

} // namespace
