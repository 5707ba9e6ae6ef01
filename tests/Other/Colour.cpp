// Colours: the tone tables built through L*a*b*, the stored record, the hue ramp, and the static
// palette's lookup of colours and gradient entries.
#include "Core/CMemoryReader.h"
#include "Core/CWriteSeqBuffer.h"
#include "Core/DebugLog.h"
#include "Other/Colour/CColor.h"
#include "Other/Colour/CPaletteData.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using qlx::CColor;

namespace {

using RGB = std::array<int, 3>;

// Table entries are four bytes in the order blue, green, red, alpha; this turns one round to red,
// green, blue. The colour must already have a table, since getTable() is null before the first
// build or load, and index runs from 0 to 255.
RGB entry(const CColor& colour, int index)
{
    const std::uint8_t* table = colour.getTable();
    return {table[4 * index + 2], table[4 * index + 1], table[4 * index]};
}

// Collects debug log lines for as long as it lives. The sink is a global one, and the destructor
// sets it to null rather than back to an earlier sink, so two recorders must not overlap.
class LogRecorder : public qlx::CDebugLogSink {
public:
    LogRecorder() { qlx::setDebugLogSink(this); }
    ~LogRecorder() { qlx::setDebugLogSink(nullptr); }
    void writeLine(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

} // namespace

TEST(Colour, NewColourHasFullOpacityAndNoTable)
{
    CColor colour;
    EXPECT_EQ(colour.getOpacity(), 1.0);
    EXPECT_EQ(colour.getTable(), nullptr);
    EXPECT_EQ(colour.getChangeCount(), 0);
    // Drawing code gets white for a colour without a table, as a fill with it draws.
    for (int index = 0; index < CColor::kTableByteCount; ++index)
        ASSERT_EQ(colour.getTableOrWhite()[index], 255) << index;
}

TEST(Colour, TablesMatchTheWorkedValues)
{
    // Entries 0, 128 and 255 as red, green, blue; one step of difference is allowed (rounding of
    // fused against separate operations).
    const struct {
        RGB input;
        // At brightness 0 the last entry is the input colour itself. Brightness shifts the tones:
        // -20 brings the end of grey 135 down to 85, while 15 lifts the middle of white from 119
        // to 139 and its end stays at 255.
        double contrast, brightness;
        RGB first, middle, last;
    } cases[] = {
        {{255, 255, 255}, 0.5, 0, {11, 11, 11}, {119, 119, 119}, {255, 255, 255}},
        {{255, 0, 0}, 0.5, 0, {95, 0, 0}, {167, 0, 0}, {255, 0, 0}},
        {{135, 135, 135}, 0.3, 0, {0, 0, 0}, {37, 37, 37}, {135, 135, 135}},
        {{135, 135, 135}, 0.6, -20, {14, 14, 14}, {56, 56, 56}, {85, 85, 85}},
        {{255, 255, 255}, 0.5, 15, {13, 13, 13}, {139, 139, 139}, {255, 255, 255}},
        {{17, 17, 17}, 1.0, 0, {17, 17, 17}, {17, 17, 17}, {17, 17, 17}},
    };
    for (const auto& c : cases) {
        CColor colour;
        // The arguments are red, green, blue, contrast, opacity and brightness. The opacity of
        // 0.75 is kept beside the table and does not enter it: the alpha bytes stay 255.
        colour.buildGradient(c.input[0], c.input[1], c.input[2], c.contrast, 0.75, c.brightness);
        const std::string label = std::to_string(c.input[0]) + "/" + std::to_string(c.contrast) + "/" +
                                  std::to_string(c.brightness);
        const std::pair<int, RGB> expected[] = {{0, c.first}, {128, c.middle}, {255, c.last}};
        for (const auto& [index, rgb] : expected)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(entry(colour, index)[channel], rgb[channel], 1) << label << " entry " << index;
        EXPECT_EQ(colour.getOpacity(), 0.75);
        // Entries 0 to 8 are equal; alpha is 255 throughout.
        for (int index = 0; index < 256; ++index) {
            EXPECT_EQ(colour.getTable()[4 * index + 3], 255);
            if (index <= 8) {
                EXPECT_EQ(entry(colour, index), entry(colour, 0)) << label << " entry " << index;
            }
        }
    }
    // A flat table: every entry equals entry 255.
    CColor flat;
    flat.buildGradient(17, 17, 17, 1.0, 1.0, 0);
    for (int index = 0; index < 256; ++index)
        EXPECT_EQ(entry(flat, index), entry(flat, 255)) << index;
}

TEST(Colour, BuildsCountChangesAndLoadsDoNot)
{
    CColor colour;
    colour.buildGradient(10, 200, 30, 0.5, 0.5, 0);
    colour.buildGradient(10, 200, 30, 0.4, 0.5, 0);
    // Each build counts, also when it replaces an earlier table.
    EXPECT_EQ(colour.getChangeCount(), 2);

    qlx::CWriteSeqBuffer stored(2048);
    // A null result means success; a failure returns an error chain.
    ASSERT_EQ(colour.save(stored), nullptr);
    EXPECT_EQ(stored.getSize(), CColor::kRecordByteCount);
    qlx::CInlineBuf<std::uint8_t> bytes;
    stored.takeData(bytes);
    // Opacity first, then the red, green and blue planes.
    EXPECT_EQ(bytes[8 + 255], entry(colour, 255)[0]);
    // The opacity takes 8 bytes and each plane 256, so the last green byte is at 8 + 256 + 255 =
    // 519 and the last blue one at 775.
    EXPECT_EQ(bytes[8 + 256 + 255], entry(colour, 255)[1]);
    EXPECT_EQ(bytes[8 + 512 + 255], entry(colour, 255)[2]);

    CColor loaded;
    qlx::CMemoryReader reader(bytes);
    ASSERT_EQ(loaded.load(reader), nullptr);
    EXPECT_EQ(loaded.getChangeCount(), 0);
    EXPECT_EQ(loaded.getOpacity(), 0.5);
    // Compares the whole table, alpha included: load has to turn the separate planes back into
    // interleaved entries.
    EXPECT_EQ(std::vector<std::uint8_t>(loaded.getTable(), loaded.getTable() + CColor::kTableByteCount),
              std::vector<std::uint8_t>(colour.getTable(), colour.getTable() + CColor::kTableByteCount));
}

TEST(Colour, FailedLoadKeepsTheTableAndSaveNeedsOne)
{
    CColor colour;
    colour.buildGradient(255, 0, 0, 0.5, 1.0, 0);
    const RGB before = entry(colour, 200);
    // 100 bytes hold the opacity and only the first 92 bytes of the red plane, so the load fails
    // part-way through the record.
    const std::uint8_t shortRecord[100] = {};
    qlx::CMemoryReader reader(shortRecord, sizeof shortRecord);
    qlx::CErrorChain* error = colour.load(reader);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(qlx::takeErrorText(error).toUtf8().find("Other/Colour/CColor"), std::string::npos);
    EXPECT_EQ(entry(colour, 200), before);

    CColor empty;
    qlx::CWriteSeqBuffer out(2048);
    EXPECT_NE(qlx::takeErrorText(empty.save(out)).toUtf8(), "");
    // Save refuses a colour without a table before it writes anything, so the stream stays empty.
    EXPECT_EQ(out.getSize(), 0);
}

TEST(Colour, HueRunsRedYellowCyanAndBackToRed)
{
    // Hue 0 to 1 is one full turn in six equal sectors. For 0.75, 6 * 0.75 = 4.5 lies halfway from
    // blue (4) to magenta (5), so red is 0.5 and blue 1. For 0.25, 1.5 lies halfway from yellow to
    // green.
    const struct {
        double hue;
        std::array<double, 3> rgb;
    } cases[] = {{0, {1, 0, 0}}, {1.0 / 6, {1, 1, 0}}, {0.5, {0, 1, 1}}, {1, {1, 0, 0}}, {0.75, {0.5, 0, 1}},
                 {0.25, {0.5, 1, 0}}};
    for (const auto& c : cases) {
        double rgb[3];
        qlx::hueToRGB(c.hue, rgb);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(rgb[channel], c.rgb[channel], 1e-12) << c.hue;
    }
}

TEST(PaletteData, FindsColoursAndGradientEntries)
{
    qlx::CPaletteData palette;
    for (int k = 0; k < 5; ++k)
        palette.addColor(("Panel|" + std::to_string(k)).c_str()).buildGradient(k, 0, 0, 0.5, 1.0, 0);
    // A gradient holds only a name and a count; its entries are the colours named "Panel|0" to
    // "Panel|4".
    palette.addGradient("Panel", 5);
    palette.addColor("Solo|0").buildGradient(1, 2, 3, 0.5, 1.0, 0);
    palette.addGradient("Solo", 1);
    // "Both" names a colour and a gradient that has no entries of its own. The lookup must return
    // the plain colour, whatever the position.
    palette.addColor("Both").setOpacity(0.25);
    palette.addGradient("Both", 5);

    const struct {
        const char* name;
        // The entry is the position times (count - 1), rounded. With five entries 0.625 * 4 = 2.5
        // gives 3, and 1.2 * 4 = 4.8 gives 5, which does not exist: positions outside 0 to 1 are
        // not clamped. With one entry each position gives 0.
        double position;
        const char* expected; // null: the default colour
        const char* logged;
    } cases[] = {
        {"Panel", 0, "Panel|0", nullptr},  {"Panel", 0.5, "Panel|2", nullptr},
        {"Panel", 0.625, "Panel|3", nullptr}, {"Panel", 1, "Panel|4", nullptr},
        {"Solo", 0.9, "Solo|0", nullptr},  {"Both", 0.5, "Both", nullptr},
        {"Panel", 1.2, nullptr, "Color not found: 'Panel|5'"},
        {"Panel", -0.2, nullptr, "Color not found: 'Panel|-1'"},
        {"Missing", 0, nullptr, "Color not found: 'Missing'"},
    };
    for (const auto& c : cases) {
        // A new recorder for each case starts with no lines. It also hears the lookup of the
        // expected colour below, which therefore has to succeed silently.
        LogRecorder log;
        const CColor* found = palette.findColor(c.name, c.position);
        const CColor* expected = c.expected ? palette.findColor(c.expected, 0) : &palette.getDefaultColor();
        // Compares addresses, so another entry with equal tones would not pass.
        EXPECT_EQ(found, expected) << c.name << " at " << c.position;
        if (c.logged)
            EXPECT_EQ(log.lines, std::vector<std::string>{c.logged});
        else
            EXPECT_TRUE(log.lines.empty()) << c.name;
    }
}
