// The dynamic palette: lookups, the palette value and its versions, the colour list and the cache
// between runs (through the local application-data store in a folder of the test's own),
// damaged caches and values included.
#include "../Views/ViewTestSupport.h"
#include "support/DebugLogRecorder.h"
#include "support/TempFolder.h"

#include "Core/App/CAppData.h"
#include "Core/Streams/CompressedRecord.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Lists/CValueList.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qlx;
using testsupport::emptyPaletteValue;
using testsupport::paletteColor;
using testsupport::paletteXml;
using testsupport::takeFirstLine;
using testsupport::text;

// Little-endian pieces of a palette value or cache record.
class CBytes {
public:
    // Each call returns the object, so a value is written as one chain in the order of its bytes.
    // The bytes are copied as they lie in memory, which gives the little-endian form on a
    // little-endian machine only.
    CBytes& i32(std::int32_t v) { return put(&v, 4); }
    CBytes& f64(double v) { return put(&v, 8); }
    // The length comes first, without a terminator after the text. An empty string is thus four
    // zero bytes, and in a palette value it ends the entries.
    CBytes& str(const std::string& s)
    {
        i32(std::int32_t(s.size()));
        return put(s.data(), int(s.size()));
    }
    // An entry of a palette value.
    CBytes& entry(const std::string& name, double brightness, double contrast, double opacity, std::int32_t tone)
    {
        // The two values of -1 are tones left unset. An entry takes 40 bytes plus its name: 4 for
        // the length, 24 for three doubles and 12 for three tones.
        return str(name).f64(brightness).f64(contrast).f64(opacity).i32(tone).i32(-1).i32(-1);
    }
    CInlineBuf<std::uint8_t> take() const
    {
        CInlineBuf<std::uint8_t> buffer;
        buffer.resize(int(mBytes.size()));
        std::memcpy(buffer.data(), mBytes.data(), mBytes.size());
        return buffer;
    }

private:
    CBytes& put(const void* p, int n)
    {
        mBytes.insert(mBytes.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
        return *this;
    }
    std::vector<std::uint8_t> mBytes;
};

// An editable colour ("bcot") and a plain one, a colour that copies the editable one's defaults
// and one editable in tone only.
const std::string kColors =
    paletteColor("Accent", "d02010", "editable-features=\"bcot\" brightness=\"2\" title=\"Accent colour\"") +
    paletteColor("Panel", "404040") +
    paletteColor("Shade", "102030", "editable-features=\"bt\" copy-default-from=\"Accent\" title=\"Shade\"") +
    paletteColor("Tint", "203040", "editable-features=\"t\" brightness=\"1\" title=\"Tint\"");

class DynamicPalette : public viewtest::ViewFixture {
protected:
    DynamicPalette()
    {
        // Keeps the fixture from applying a palette value by itself: these tests apply their own,
        // and one of them needs colours that were never computed.
        mIsPaletteApplied = false;
        // Done in the constructor, before any palette is loaded, because loading already reads the
        // cache.
        CAppDataLocal::instance().setBaseFolders("", (mTemp / "user/").c_str());
    }
    // The body runs before the members are destroyed, so the store stops pointing at the temporary
    // folder while that folder still exists.
    ~DynamicPalette() override { CAppDataLocal::instance().setBaseFolders("", ""); }

    CDynamicPalette* loadPalette(const std::string& colors = kColors, std::string* error = nullptr)
    {
        // A titled object that is not a colour is put before the colours in every palette; it
        // becomes the heading in the colour list.
        const std::string xml = "<root><core:object name=\"ui\">" +
                                paletteXml("<core:object name=\"Heading\" title=\"Main\"/>" + colors) +
                                "</core:object></root>";
        if (!loadXml(xml, error))
            return nullptr;
        return dynamic_cast<CDynamicPalette*>(lastTree()->findObject("ui.palette"));
    }
    CDynamicColor* color(CDynamicPalette* palette, const char* name) { return palette->findDynamicColor(name); }
    static std::string attr(CDynamicColor* color, const char* name) { return text(color->getAttrString(name)); }
    static double number(CDynamicColor* color, const char* name) { return color->getAttrDouble(name); }

    std::string cacheFile() const { return mTemp / "user/Quenlar/Corvallo/zentrova/AppDataLocal_ui-palette-cache"; }
    // Stores any payload under the cache's key, so a test can plant a record of another version or
    // a damaged one before a palette loads.
    void writeCache(const CInlineBuf<std::uint8_t>& payload)
    {
        CAppDataLocal::instance().write("ui-palette-cache", payload, nullptr, recordIdAppData);
    }
    CInlineBuf<std::uint8_t> readCache()
    {
        CInlineBuf<std::uint8_t> payload;
        CAppDataLocal::instance().read("ui-palette-cache", payload, recordIdAppData, true);
        return payload;
    }
    // A run of the program's palette: loaded, computed from the defaults, destroyed.
    void runOnce()
    {
        // An assertion that fails in here leaves only this function, not the test, so callers go
        // on and check what the run left behind.
        CDynamicPalette* palette = loadPalette();
        ASSERT_TRUE(palette);
        ASSERT_EQ(takeFirstLine(palette->applyValue(emptyPaletteValue())), "");
        // The cache is written when the palette goes away, so without this call there would be no
        // record for the next run to read.
        destroyTrees();
    }

    testsupport::TempFolder mTemp{"palette"};
};

TEST_F(DynamicPalette, UnknownAndNeverComputedColours)
{
    CDynamicPalette* palette = loadPalette();
    ASSERT_TRUE(palette);
    // Recording starts after the load, so the log holds only what the lookup writes.
    testsupport::DebugLogRecorder log;
    const CColor* unknown = palette->findColor("Nowhere", 0);
    // An unknown name gives the palette's default colour, never null, so a caller can use the
    // result without a check; the log tells of the wrong name.
    EXPECT_EQ(unknown, palette->getDefaultColor());
    CColor grey;
    grey.buildGradient(69, 69, 69, 0.5, 1.0, 0);
    EXPECT_EQ(std::memcmp(unknown->getTable(), grey.getTable(), CColor::kTableByteCount), 0);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Color not found: 'Nowhere' // ui.palette"});
    // Without a palette value nothing is computed: the colours have the grey table of 64.
    const std::uint8_t* table = palette->findColor("Panel", 0)->getTable();
    ASSERT_TRUE(table);
    EXPECT_EQ((std::vector<int>{table[0], table[1], table[2], table[1020]}), (std::vector<int>{64, 64, 64, 64}));
}

TEST_F(DynamicPalette, ValueVersionsAndEditableKinds)
{
    CDynamicPalette* palette = loadPalette();
    ASSERT_TRUE(palette);
    // The values are applied one after another to the same palette, so each must first undo the
    // one before. Accent goes to 5 with version 1 and is back at its default 2 with a value that
    // holds only a version. Version 2 is not read, so its 5 has no effect and no error is
    // returned.
    const struct {
        const char* what;
        CInlineBuf<std::uint8_t> value;
        double accentBrightness;
        const char* tintTone;
        double tintBrightness;
        const char* shadeTone;
    } cases[] = {
        // Only the tone of a colour editable in tone comes from the value; unknown names are skipped.
        {"version 1", CBytes().i32(1).entry("Accent", 5, 0.25, 0.5, 0x112233).entry("Tint", 9, 0.1, 0.2, 0x445566)
                          .entry("Gone", 1, 1, 1, 0).str("").take(),
         5, "445566", 1, "112233"},
        {"only the version", emptyPaletteValue(), 2, "203040", 1, "d02010"},
        {"version 2", CBytes().i32(2).entry("Accent", 5, 0.25, 0.5, 0x112233).str("").take(), 2, "203040", 1,
         "d02010"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(takeFirstLine(palette->applyValue(c.value)), "") << c.what;
        EXPECT_EQ(number(color(palette, "Accent"), "brightness"), c.accentBrightness) << c.what;
        EXPECT_EQ(attr(color(palette, "Tint"), "tone"), c.tintTone) << c.what;
        // Tint can be edited in tone only: the value offers brightness 9, but the defined 1 stays.
        EXPECT_EQ(number(color(palette, "Tint"), "brightness"), c.tintBrightness) << c.what;
        // Reset from the colour it copies its defaults from, as that one stands at the time.
        EXPECT_EQ(attr(color(palette, "Shade"), "tone"), c.shadeTone) << c.what;
        EXPECT_FALSE(palette->isApplying()) << c.what;
        // Panel is not editable and is not in the value, yet applying a value computes it as well.
        EXPECT_TRUE(color(palette, "Panel")->isReady()) << c.what;
    }
}

TEST_F(DynamicPalette, TheWrittenValueAppliesToTheSameColours)
{
    CDynamicPalette* first = loadPalette();
    ASSERT_TRUE(first);
    // Only Accent is given a value, yet the written form below holds all three editable colours
    // with what they stand at.
    ASSERT_EQ(takeFirstLine(first->applyValue(CBytes().i32(1).entry("Accent", 7, 0.3, 0.6, 0x0a0b0c).str("").take())),
              "");
    CInlineBuf<std::uint8_t> value;
    ASSERT_EQ(takeFirstLine(first->formatValue(value)), "");
    // Version, then the editable colours in name order (Accent, Shade, Tint), then the end.
    EXPECT_EQ(value.size(), 4 + 3 * (4 + 8 * 3 + 12) + 6 + 5 + 4 + 4);
    // The first palette's tree stays loaded, so the tables of both can be compared directly.
    CDynamicPalette* second = loadPalette();
    ASSERT_EQ(takeFirstLine(second->applyValue(value)), "");
    for (const char* name : {"Accent", "Shade", "Tint"})
        EXPECT_EQ(std::memcmp(first->findColor(name, 0)->getTable(), second->findColor(name, 0)->getTable(),
                              CColor::kTableByteCount),
                  0)
            << name;
    // The tone is written back with all six digits, leading zero included.
    EXPECT_EQ(attr(color(second, "Accent"), "tone"), "0a0b0c");
}

TEST_F(DynamicPalette, AnUnreadableValueResetsToTheDefaults)
{
    CDynamicPalette* palette = loadPalette();
    ASSERT_TRUE(palette);
    // A readable value comes first and moves Accent away from its defaults, so the reset below can
    // be told from a palette that was never changed.
    ASSERT_EQ(takeFirstLine(palette->applyValue(CBytes().i32(1).entry("Accent", 7, 0.3, 0.6, 0x0a0b0c).str("").take())),
              "");
    testsupport::DebugLogRecorder log;
    // An entry cut short after its name.
    CInlineBuf<std::uint8_t> cut = CBytes().i32(1).entry("Accent", 5, 0.25, 0.5, 0x112233).str("Tint").f64(1).take();
    // The caller gets no error; the unreadable value shows in the log only.
    EXPECT_EQ(takeFirstLine(palette->applyValue(cut)), "");
    EXPECT_FALSE(log.take().empty());
    EXPECT_FALSE(palette->isApplying());
    // Neither the 5 that was read before the break nor the earlier 7 remains: a value counts as a
    // whole or not at all.
    EXPECT_EQ(number(color(palette, "Accent"), "brightness"), 2);
    EXPECT_EQ(attr(color(palette, "Accent"), "tone"), "d02010");
    EXPECT_TRUE(color(palette, "Accent")->isReady());
    // The palette goes on: a colour change is computed at once.
    const int changes = palette->findColor("Accent", 0)->getChangeCount();
    EXPECT_EQ(takeFirstLine(color(palette, "Accent")->setAttrDouble("brightness", 3, true)), "");
    // Exactly one more build shows that the palette has left its applying state; the change was
    // not held back for later.
    EXPECT_EQ(palette->findColor("Accent", 0)->getChangeCount(), changes + 1);
}

TEST_F(DynamicPalette, TheColourListHoldsHeadingsAndEditableColours)
{
    CDynamicPalette* palette = loadPalette(paletteColor("Accent", "d02010", "editable-features=\"t\" title=\"Accent\"") +
                                           paletteColor("Panel", "404040"));
    ASSERT_TRUE(palette);
    // The palette makes this list as its own child, under the fixed name "color-list".
    auto* list = dynamic_cast<CValueList*>(lastTree()->findObject("ui.palette.color-list"));
    ASSERT_TRUE(list);
    std::vector<std::string> titles, values;
    for (const CFlexString* title : list->getTitles())
        titles.push_back(text(*title));
    for (const CFlexString* value : list->getValues())
        values.push_back(text(*value));
    // Panel is missing because it has no editable features. The heading starts with "[N/A]", the
    // mark of a title that cannot be selected. Titles and values are the same whole rows, so the
    // colour's name after the semicolon stays in both.
    const std::vector<std::string> expected{
        "[N/A][IMG=is.button#Color:Invisible] [B]Main[/B][IMG=is.button#IconCMD:Invisible]",
        "[IMG=is.button#Color:Accent] Accent;Accent"};
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(values, expected);
}

TEST_F(DynamicPalette, AnUnchangedStartRebuildsNothingAndWritesNoCache)
{
    runOnce();
    ASSERT_TRUE(std::filesystem::exists(cacheFile()));
    // With the file gone, a later write would show: if it is still missing at the end, the second
    // run wrote nothing.
    std::filesystem::remove(cacheFile());

    CDynamicPalette* palette = loadPalette();
    ASSERT_TRUE(palette);
    // Taken after loading and before the value is applied. An equal count afterwards means that
    // the inputs matched those in the cached record and nothing was computed.
    const int changes = palette->findColor("Accent", 0)->getChangeCount();
    ASSERT_EQ(takeFirstLine(palette->applyValue(emptyPaletteValue())), "");
    EXPECT_EQ(palette->findColor("Accent", 0)->getChangeCount(), changes);
    EXPECT_FALSE(palette->isDirty());
    destroyTrees();
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
}

TEST_F(DynamicPalette, OtherCacheVersionsAndMismatchedRecordsAreRebuilt)
{
    for (std::int32_t version : {1, 3}) {
        // A record of a version and a count of zero is well formed apart from its version, so the
        // version alone decides what happens to it.
        writeCache(CBytes().i32(version).i32(0).take());
        runOnce();
        const CInlineBuf<std::uint8_t> cache = readCache();
        // Eight bytes are the version and the count, the least that a cache record holds.
        ASSERT_GE(cache.size(), 8);
        std::int32_t written = 0;
        std::memcpy(&written, cache.data(), 4);
        EXPECT_EQ(written, CDynamicPalette::kCacheVersion) << version;
    }
    // The cached Accent has one entry; a definition of three replaces it, and the cache written
    // at exit holds the new record, so the next start rebuilds nothing.
    const std::string gradient = "<ui:dynamic-color name=\"Accent\" palette=\"ui.palette\" gradient-size=\"3\" "
                                 "tone=\"d02010\" tone2=\"ffffff\" contrast=\"0.5\" opacity=\"1\"/>";
    // In the first pass the cached Accent does not fit the new definition, so the palette becomes
    // dirty and writes its cache when destroyed. The second pass reads that record and finds
    // nothing to do.
    for (bool isDirty : {true, false}) {
        CDynamicPalette* palette = loadPalette(gradient);
        ASSERT_TRUE(palette);
        ASSERT_EQ(takeFirstLine(palette->applyValue(emptyPaletteValue())), "");
        // Has to be checked before the trees are destroyed, since the palette goes with them.
        EXPECT_EQ(palette->isDirty(), isDirty);
        destroyTrees();
    }
}

TEST_F(DynamicPalette, ADamagedCacheIsNoCache)
{
    runOnce();
    const CInlineBuf<std::uint8_t> good = readCache();
    // Makes sure that the cut in half below falls well behind the version and the count, inside
    // the records.
    ASSERT_GT(good.size(), 100);
    // The count follows the four bytes of the version. The palette has four colours, so a count of
    // 5 is one more than the record holds.
    auto withCount = [&](std::int32_t count) {
        CInlineBuf<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + 4, &count, 4);
        return bytes;
    };
    // With size 6 the version is whole, but only two of the four bytes of the count are left.
    auto cut = [&](int size) {
        CInlineBuf<std::uint8_t> bytes = good;
        bytes.resize(size);
        return bytes;
    };
    const struct {
        const char* what;
        CInlineBuf<std::uint8_t> payload;
    } cases[] = {
        {"more entries than stored", withCount(5)},
        {"a count no bytes can hold", withCount(0x7fffffff)},
        {"a negative count", withCount(-1)},
        {"cut inside a record", cut(good.size() / 2)},
        {"cut inside the count", cut(6)},
    };
    for (const auto& c : cases) {
        writeCache(c.payload);
        // Started before the load, because that is when the damaged cache is read and reported.
        testsupport::DebugLogRecorder log;
        std::string error;
        CDynamicPalette* palette = loadPalette(kColors, &error);
        // Damage to the cache does not fail the load; it leaves a line in the log and a palette
        // that starts from its definitions.
        ASSERT_EQ(error, "") << c.what;
        ASSERT_TRUE(palette) << c.what;
        // Dirty already before a value is applied, which makes sure that the damaged record is
        // replaced at exit.
        EXPECT_TRUE(palette->isDirty()) << c.what;
        EXPECT_FALSE(log.take().empty()) << c.what;
        ASSERT_EQ(takeFirstLine(palette->applyValue(emptyPaletteValue())), "") << c.what;
        destroyTrees();
        // Rewritten whole at exit: the record of an undamaged run.
        const CInlineBuf<std::uint8_t> rewritten = readCache();
        EXPECT_EQ(rewritten.size(), good.size()) << c.what;
        // Comparing every byte works because the same colours and the same empty value give the
        // same record on each run. A part of the damaged cache taken over by mistake would show
        // here.
        EXPECT_EQ(std::memcmp(rewritten.data(), good.data(), std::size_t(good.size())), 0) << c.what;
    }
}

} // namespace
