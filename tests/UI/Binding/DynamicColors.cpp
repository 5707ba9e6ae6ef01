// Dynamic colours: names, editable features, gradients and their positions, the rebuild
// tolerance, tones and hover colours, judged against colours built directly from the expected
// tones.
#include "../Views/ViewTestSupport.h"

#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicColorData.h"
#include "UI/Binding/CDynamicPalette.h"

#include <cstring>
#include <string>

namespace {

using namespace qlx;
using testsupport::paletteColor;
using testsupport::paletteXml;
using testsupport::takeFirstLine;
using testsupport::text;

// Compares the tables byte by byte, not the objects. A null colour or a missing table on either
// side counts as different, so a failed lookup fails the expectation instead of crashing the test.
bool sameTable(const CColor* a, const CColor& b)
{
    return a && a->getTable() && b.getTable() && std::memcmp(a->getTable(), b.getTable(), CColor::kTableByteCount) == 0;
}

// Builds the expected colour without a palette. The fixed 0.5 and 1.0 are the contrast and opacity
// that the gradient definitions in these tests also set; a colour defined with others would not
// match.
CColor built(int red, int green, int blue, double brightness = 0)
{
    CColor color;
    color.buildGradient(red, green, blue, 0.5, 1.0, brightness);
    return color;
}

class DynamicColors : public viewtest::ViewFixture {
protected:
    // A tree holding the palette with these colours, computed from their defaults.
    CDynamicPalette* loadPalette(const std::string& colors, std::string* error = nullptr)
    {
        if (!loadXml("<root><core:object name=\"ui\">" + paletteXml(colors) + "</core:object></root>", error))
            return nullptr;
        return palette();
    }
    // Looks in the tree loaded last, so in a loop that loads one palette per case, this and
    // color() answer for the current case.
    CDynamicPalette* palette() { return dynamic_cast<CDynamicPalette*>(lastTree()->findObject("ui.palette")); }
    CDynamicColor* color(const char* name) { return palette()->findDynamicColor(name); }
};

TEST_F(DynamicColors, NamesAndHoverNames)
{
    CDynamicPalette* p = loadPalette(paletteColor("Panel", "102030", "is-hoverable=\"true\" hover-brightness=\"10\"") +
                                     paletteColor("Panel_Text", "405060") + paletteColor("__", "708090"));
    ASSERT_TRUE(p);
    // A name without an underscore gets "_Hover"; one that already has an underscore gets only
    // "Hover". Hence "Panel_Hover", but "Panel_TextHover" and "__Hover".
    EXPECT_EQ(text(color("Panel")->getHoverName()), "Panel_Hover");
    EXPECT_EQ(text(color("Panel_Text")->getHoverName()), "Panel_TextHover");
    EXPECT_EQ(text(color("__")->getHoverName()), "__Hover");
    // A hoverable colour's hover name gives its hover colour (brightness + hover brightness); a
    // colour without one gives its gradient entry.
    EXPECT_TRUE(sameTable(p->findColor("Panel_Hover", 0), built(0x10, 0x20, 0x30, 10)));
    EXPECT_TRUE(sameTable(p->findColor("Panel", 0), built(0x10, 0x20, 0x30)));
    // The pointers are compared here: the hover name of a colour that is not hoverable leads to
    // the same object, not to an equal copy.
    EXPECT_EQ(p->findColor("Panel_TextHover", 0), p->findColor("Panel_Text", 0));
}

TEST_F(DynamicColors, EditableFeaturesAndGradientSizes)
{
    // A sign applies to the letters after it: in "b-c+o" the minus turns c off and the plus turns
    // o on again. "-e" is accepted and leaves all four flags off, while "x" is refused. A gradient
    // size of 0 and a missing one give the same error.
    const struct {
        const char* attributes;
        const char* error; // first line, "" for success
        bool b, c, o, t;
    } cases[] = {
        {"editable-features=\"bt\" gradient-size=\"1\"", "", true, false, false, true},
        {"editable-features=\"b-c+o\" gradient-size=\"1\"", "", true, false, true, false},
        {"editable-features=\"-e\" gradient-size=\"1\"", "", false, false, false, false},
        {"editable-features=\"bx\" gradient-size=\"1\"",
         "Invalid characters in editable-features attribute."},
        {"gradient-size=\"0\"", "Gradient size not defined."},
        {"", "Gradient size not defined."},
        {"is-copy-parent-color=\"true\"", "Parent dynamic color not found."},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::string xml = std::string("<ui:dynamic-color name=\"C\" palette=\"ui.palette\" tone=\"808080\" ") +
                                c.attributes + "/>";
        CDynamicPalette* p = loadPalette(xml, &error);
        EXPECT_EQ(error, c.error) << c.attributes;
        // Cases that expect an error end here, since there is no colour whose flags could be read.
        if (!p || error != "")
            continue;
        EXPECT_EQ(color("C")->isBrightnessEditable(), c.b) << c.attributes;
        EXPECT_EQ(color("C")->isContrastEditable(), c.c) << c.attributes;
        EXPECT_EQ(color("C")->isOpacityEditable(), c.o) << c.attributes;
        EXPECT_EQ(color("C")->isToneEditable(), c.t) << c.attributes;
    }
    // A copy of its parent needs no gradient size and answers with the parent's colours.
    CDynamicPalette* p = loadPalette(
        "<ui:dynamic-color name=\"Base\" palette=\"ui.palette\" gradient-size=\"1\" tone=\"d02010\" contrast=\"0.5\" "
        "opacity=\"1\"><ui:dynamic-color name=\"Copy\" palette=\"ui.palette\" is-copy-parent-color=\"true\"/>"
        "</ui:dynamic-color>");
    ASSERT_TRUE(p);
    // Both lookups must return the parent's own object. The copy is not hoverable, so its hover
    // name ends at the parent's gradient entry as well.
    EXPECT_EQ(p->findColor("Copy", 0), p->findColor("Base", 0));
    EXPECT_EQ(p->findColor("Copy_Hover", 0), p->findColor("Base", 0));
}

TEST_F(DynamicColors, GradientsBlendTheTonesRoundingHalfAway)
{
    // With two tones and five entries the steps are 63.75, 127.5 and 191.25, which round to 64,
    // 128 and 191. With three tones the second sits in the middle, so entry 3 lies halfway between
    // 128 and 255: 191.5 becomes 192. A single entry takes the first tone and ignores the second.
    const struct {
        const char* tones;
        int size;
        int components[5];
    } cases[] = {
        {"tone=\"000000\" tone2=\"ffffff\"", 5, {0, 64, 128, 191, 255}},
        {"tone=\"000000\" tone2=\"808080\" tone3=\"ffffff\"", 5, {0, 64, 128, 192, 255}},
        {"tone=\"101010\" tone2=\"606060\" tone3=\"c0c0c0\"", 3, {0x10, 0x60, 0xc0}},
        {"tone=\"404040\" tone2=\"ffffff\"", 1, {0x40}},
    };
    for (const auto& c : cases) {
        CDynamicPalette* p = loadPalette(std::string("<ui:dynamic-color name=\"G\" palette=\"ui.palette\" "
                                                     "contrast=\"0.5\" opacity=\"1\" gradient-size=\"") +
                                         std::to_string(c.size) + "\" " + c.tones + "/>");
        ASSERT_TRUE(p);
        for (int index = 0; index < c.size; ++index) {
            const int v = c.components[index];
            // Entries are spread evenly over 0 to 1, so entry 1 of 5 is asked for at 0.25. A size
            // of one would divide by zero and uses position 0.
            const double position = c.size > 1 ? double(index) / (c.size - 1) : 0;
            EXPECT_TRUE(sameTable(p->findColor("G", position), built(v, v, v))) << c.tones << " entry " << index;
        }
    }
}

TEST_F(DynamicColors, GradientPositionsOutsideGiveTheFirstEntry)
{
    // Five entries have the positions 0, 0.25, 0.5, 0.75 and 1. The position 0.375 is 1.5 steps
    // and rounds up to entry 2. Positions outside the range are not clamped to the nearer end: 1.2
    // gives entry 0, not entry 4.
    CDynamicColorData data(5, false);
    const struct {
        double position;
        int entry;
    } cases[] = {{0, 0}, {0.375, 2}, {0.5, 2}, {1.0, 4}, {1.2, 0}, {-0.1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(data.gradientEntry(c.position), data.gradientEntry(c.entry / 4.0)) << c.position;
    // Without this, the comparisons above would also pass if every position gave the same entry.
    EXPECT_NE(data.gradientEntry(1.0), data.gradientEntry(0));
}

TEST_F(DynamicColors, RebuildsOnlyBeyondTheRelativeTolerance)
{
    CDynamicColorData data(1, false);
    // A new record's inputs count as built.
    EXPECT_FALSE(data.update(-1, -1, -1, -1, -1, -1, 0));
    EXPECT_TRUE(data.update(1.0, 0.5, 1.0, 0x808080, -1, -1, 0));
    // Taken after the first real build, so the two refused updates below can be shown to leave the
    // colour untouched.
    const int changes = data.gradientEntry(0)->getChangeCount();
    EXPECT_FALSE(data.update(1.0, 0.5, 1.0, 0x808080, -1, -1, 0));
    // 1 + 2^-52 is the next double above 1 and lies within the tolerance; 1 + 2^-50 is four such
    // steps away and lies beyond it.
    EXPECT_FALSE(data.update(1.0 + 0x1p-52, 0.5, 1.0, 0x808080, -1, -1, 0));
    EXPECT_EQ(data.gradientEntry(0)->getChangeCount(), changes);
    EXPECT_TRUE(data.update(1.0 + 0x1p-50, 0.5, 1.0, 0x808080, -1, -1, 0));
    // One step in the tone is a relative difference of about 1.2e-7, far above 2^-50, so even the
    // smallest change of a tone rebuilds.
    EXPECT_TRUE(data.update(1.0 + 0x1p-50, 0.5, 1.0, 0x808081, -1, -1, 0));
}

TEST_F(DynamicColors, ASwitchColourFollowsItsBrightness)
{
    CDynamicPalette* p = loadPalette(paletteColor("FlatPanels", "808080", "brightness=\"1\""));
    ASSERT_TRUE(p);
    CDynamicColor* flat = color("FlatPanels");
    EXPECT_TRUE(flat->isOn());
    // The same value again rebuilds nothing; 0 switches off, 0.001 on.
    const int changes = p->findColor("FlatPanels", 0)->getChangeCount();
    EXPECT_EQ(takeFirstLine(flat->setAttrDouble("brightness", 1, true)), "");
    EXPECT_EQ(p->findColor("FlatPanels", 0)->getChangeCount(), changes);
    EXPECT_EQ(takeFirstLine(flat->setAttrDouble("brightness", 0, true)), "");
    EXPECT_FALSE(flat->isOn());
    EXPECT_EQ(takeFirstLine(flat->setAttrDouble("brightness", 0.001, true)), "");
    EXPECT_TRUE(flat->isOn());
    // Four values have been in force or set: 1, 1 again, 0 and 0.001. Only the last two differ
    // from the one before, hence two rebuilds. The 0.001 also shows that small values are not
    // rounded to off.
    EXPECT_EQ(p->findColor("FlatPanels", 0)->getChangeCount(), changes + 2);
}

TEST_F(DynamicColors, TonesAreBareHexadecimalDigits)
{
    // One wrong character refuses the whole text: "ff88zz" is not read as ff88. A prefix, "#" or
    // "0x", is refused too. The result is then -1, the value of an unset tone.
    const struct {
        const char* text;
        std::int32_t tone;
    } cases[] = {{"ff8800", 0xff8800}, {"FF8800", 0xff8800}, {"", -1}, {"#ff8800", -1}, {"0xff8800", -1}, {"ff88zz", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CDynamicColor::parseTone(c.text), c.tone) << c.text;
    // An unset tone reads as white.
    CDynamicPalette* p = loadPalette(paletteColor("W", "#ff8800"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(sameTable(p->findColor("W", 0), built(255, 255, 255)));
}

TEST_F(DynamicColors, TheHoverColourOfAGradientTakesTheFirstTone)
{
    CDynamicPalette* p = loadPalette(
        "<ui:dynamic-color name=\"H\" palette=\"ui.palette\" gradient-size=\"3\" tone=\"204060\" tone2=\"ffffff\" "
        "contrast=\"0.5\" opacity=\"1\" brightness=\"2\" hover-brightness=\"5\" is-hoverable=\"true\"/>");
    ASSERT_TRUE(p);
    // Position 0.9 is close to the white end of the gradient, yet the hover colour is built from
    // the first tone alone. Its brightness is the sum 2 + 5 = 7.
    EXPECT_TRUE(sameTable(p->findColor("H_Hover", 0.9), built(0x20, 0x40, 0x60, 7)));
}

TEST_F(DynamicColors, RecordsSurviveTheirStoredForm)
{
    CDynamicColorData data(3, true);
    ASSERT_TRUE(data.update(1.5, 0.4, 0.75, 0x102030, 0x405060, -1, 3));
    CWriteSeqBuffer buffer(2048);
    ASSERT_EQ(takeFirstLine(data.save(buffer)), "");
    CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    // Four colour records follow the fixed part: three gradient entries and the hover colour.
    EXPECT_EQ(bytes.size(), CDynamicColorData::kFixedByteCount + 4 * CColor::kRecordByteCount);

    // Starts with another shape, no entries and no hover colour, so the match below can only come
    // from the stored bytes.
    CDynamicColorData loaded(0, false);
    CMemoryReader reader(bytes);
    ASSERT_EQ(takeFirstLine(loaded.load(reader)), "");
    EXPECT_TRUE(loaded.matches(3, true));
    // The inputs are stored along with the tables. The same inputs therefore count as built after
    // loading, and nothing is computed again.
    EXPECT_FALSE(loaded.update(1.5, 0.4, 0.75, 0x102030, 0x405060, -1, 3));
    for (double position : {0.0, 0.5, 1.0})
        EXPECT_TRUE(sameTable(loaded.gradientEntry(position), *data.gradientEntry(position)));
    EXPECT_TRUE(sameTable(loaded.getHoverColor(), *data.getHoverColor()));

    // A count that the bytes left cannot hold is refused before anything is made for it.
    for (std::int32_t count : {-1, 5, 0x7fffffff}) {
        CInlineBuf<std::uint8_t> damaged = bytes;
        // Overwrites the stored entry count, which is 3 here. The bytes hold four colour records
        // in all, so 5 is just too many, while the other two values try a negative count and the
        // largest one.
        std::memcpy(damaged.data() + 44, &count, sizeof count);
        CDynamicColorData target(0, false);
        CMemoryReader damagedReader(damaged);
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves its remainder open.
        EXPECT_EQ(takeFirstLine(target.load(damagedReader)).rfind("Gradient entry count", 0), 0u)
            << count;
    }
}

} // namespace
