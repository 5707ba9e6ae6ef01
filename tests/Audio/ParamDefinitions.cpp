// Parameter definitions: their messages, names, flags and ranges, and the description's stream form.
#include "ParamTestSupport.h"

#include "Audio/CAudioPresetBank.h"
#include "Core/Streams/CompressedRecord.h"

#include <cstring>

using namespace paramtest;

namespace {

// Copies an owned list into plain strings so that one comparison covers count, order and content.
// Iterating the list yields pointers, so each item is dereferenced before it is converted.
std::vector<std::string> texts(const COwnedArray<CFlexString>& list)
{
    std::vector<std::string> result;
    for (const CFlexString* item : list)
        result.push_back(text(*item));
    return result;
}

} // namespace

TEST_F(ParamFixture, DefinitionMessages)
{
    // Each row meets the requirements that the rows above it break, so the refusal comes from the
    // one check it names. Elements are counted from 0: in the zero-range row element 0 spans 0 to
    // 1 and element 1 spans 4 to 4, hence "element 1". The minimum text "0  1" has two spaces yet
    // counts as two values, so a run of spaces is one separator.
    const struct {
        const char* name;
        Attributes attributes;
        // Only the first line of the error chain is compared. An absent attribute is quoted as
        // empty text, which explains the double space in the first message.
        const char* firstLine;
    } cases[] = {
        {"no element size", {{"converter", "audio.real2"}}, "Invalid element size  specified."},
        {"element size text", {{"element-size", "two"}}, "Invalid element size two specified."},
        {"string of two", {{"element-size", "2"}, {"data-type", "string"}}, "Invalid element size 2 for non-float data specified."},
        {"second converter missing",
         {{"element-size", "3"}, {"converter", "audio.real2"}},
         "Audio parameter converter '' not found."},
        {"converter of another class",
         {{"element-size", "1"}, {"converter", "audio.defs"}},
         "Audio parameter converter 'audio.defs' not found."},
        {"two minimums for three",
         {{"element-size", "3"}, {"converter", "audio.real2"}, {"converter2", "audio.real2"}, {"converter3", "audio.real2"},
          {"min-values", "0  1"}, {"max-values", "1 2 3"}},
         "Not enough minimum values defined 2 (should be 3)."},
        {"no maximum", {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"}}, "Not enough maximum values defined 0 (should be 1)."},
        {"zero range",
         {{"element-size", "2"}, {"converter", "audio.real2"}, {"converter2", "audio.real2"}, {"min-values", "0 4"},
          {"max-values", "1 4"}},
         "Zero default min-max values difference detected in element 1."},
        {"missing state bank",
         {{"element-size", "1"}, {"converter", "audio.enum"}, {"min-values", "0"}, {"max-values", "2"},
          {"state-names", "@no-such-item"}},
         "No state names data available in '@no-such-item'."},
        {"no default values",
         {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"}, {"max-values", "2"}},
         "Default values parsing error."},
    };
    TempAppData appData;
    for (const auto& testCase : cases)
        EXPECT_EQ(defineError(testCase.attributes), testCase.firstLine) << testCase.name;
}

TEST_F(ParamFixture, DefinitionFieldsFromAttributes)
{
    // The values are picked to hit parsing edges: a capital in the data type, padded and empty
    // list items, a missing short name, and both persistence flags at once.
    const CAudioParamInfo& info = define(
        "mode", {{"element-size", "1"}, {"data-type", "String"}, {"converter", "audio.enum"}, {"min-values", "0"},
                 {"max-values", "3"}, {"state-names", " Low | Lo ;; Middle-of-the-road;High|Highest-level"},
                 {"switch-values", "0,1.5,2"}, {"switch-names", "a,,b,c,d"}, {"def-values", "1"},
                 {"is-persistent", "true"}, {"is-storable", "true"}, {"visual-name", "Mode"}, {"param-registry", "reg"}});
    EXPECT_EQ(info.dataType, CAudioParamFormat::kTypeNumber) << "only \"string\" exactly is the string type";
    EXPECT_TRUE(info.isPersistent);
    // Both flags were requested, and persistent wins: a persistent parameter does not stay
    // storable.
    EXPECT_FALSE(info.isStorable);
    // No attribute asks for this flag directly. The definition of "switches" below, neither
    // persistent nor storable, comes out without it.
    EXPECT_TRUE(info.isGlobal);
    EXPECT_EQ(text(info.name), "audio.defs.mode");
    // Semicolons separate states and a bar separates the long name from the short one. Surrounding
    // spaces are trimmed, and the empty item between ";;" is dropped rather than kept as a state.
    EXPECT_EQ(texts(info.stateNames), (std::vector<std::string>{"Low", "Middle-of-the-road", "High"}));
    // Short names are cut to seven characters: "Highest-level" becomes "Highest". A state without
    // one takes the start of its long name, so "Middle-of-the-road" gives "Middle-".
    EXPECT_EQ(texts(info.stateShortNames), (std::vector<std::string>{"Lo", "Middle-", "Highest"}));
    EXPECT_EQ(info.switchValues.count(), 3);
    EXPECT_EQ(info.switchValues[1], 1.5);
    // The empty item in "a,,b,c,d" is dropped, leaving four names beside three values. The surplus
    // name is kept, so code that walks both lists must not assume equal counts.
    EXPECT_EQ(texts(info.switchNames), (std::vector<std::string>{"a", "b", "c", "d"}));

    const CAudioParamInfo& badSwitches = define("switches", {{"element-size", "1"}, {"converter", "audio.real2"},
                                                             {"min-values", "0"}, {"max-values", "3"}, {"def-values", "1"},
                                                             {"switch-values", "1,x"}, {"switch-names", "a,b"}});
    // One unreadable item discards the whole list, including the valid 1 before it, and the names
    // go with it. The definition itself is still accepted.
    EXPECT_EQ(badSwitches.switchValues.count(), 0);
    EXPECT_EQ(badSwitches.switchNames.count(), 0);
    EXPECT_FALSE(badSwitches.isGlobal);

    const CAudioParamInfo& textParam = define("title", {{"element-size", "1"}, {"data-type", "string"}, {"converter", "audio.text"},
                                                        {"min-values", "5"}, {"max-values", "5"}, {"def-values", "x"}});
    // A string parameter ignores the given limits and takes a fixed range. The attributes say 5 to
    // 5, which a numeric definition would be refused for as a zero range.
    EXPECT_EQ(textParam.minValues[0], 0.0);
    EXPECT_EQ(textParam.maxValues[0], 8388608.0);
}

TEST_F(ParamFixture, StateNamesFromAStoredBank)
{
    TempAppData appData;
    CAudioPresetBank bank;
    // The names cover a prefix with padding, no colon, nothing after the colon, and no short name.
    // Text up to the colon is dropped and a semicolon splits long from short, so "uicolor: Warm ;
    // Wrm" gives "Warm" and "Wrm".
    for (const char* name : {"uicolor: Warm ; Wrm", "no colon here", "x:;;", "y:Cold"})
        bank.appendPreset()->setName(name);
    CWriteSeqBuffer content(2048);
    // The stored item begins with this four-byte number, and the bank's own stream form follows
    // it.
    const std::uint32_t one = 1;
    ASSERT_EQ(takeFirstLine(content.write(&one, 4)), "");
    ASSERT_EQ(takeFirstLine(bank.write(content)), "");
    CAppDataGlobal::instance().write("schemes", bytesOf(content), nullptr, recordIdList);
    // The item was written as "schemes" but is referred to as "@/schemes": the "@" selects a
    // stored bank instead of a literal list, and the slash precedes the item name.
    const CAudioParamInfo& info = define("scheme", {{"element-size", "1"}, {"converter", "audio.enum"}, {"min-values", "0"},
                                                    {"max-values", "9"}, {"def-values", "0"}, {"state-names", "@/schemes"}});
    // Unlike the literal list, an empty name keeps its place here, so a state's index stays equal
    // to its preset's index: "Cold" is at 3 in both.
    EXPECT_EQ(texts(info.stateNames), (std::vector<std::string>{"Warm", "no colon here", "", "Cold"}));
    EXPECT_EQ(texts(info.stateShortNames), (std::vector<std::string>{"Wrm", "no colo", "", "Cold"}));
}

TEST_F(ParamFixture, DescriptionStreamFormRoundTripAndRefusals)
{
    // Two elements with different converters and limits, and two default groups split by a
    // semicolon, let the checks below catch swapped elements or groups. Switch names are left out
    // on purpose.
    const CAudioParamInfo& info = define(
        "pair", {{"element-size", "2"}, {"converter", "audio.real2"}, {"converter2", "audio.enum"}, {"min-values", "-1 0"},
                 {"max-values", "1 2"}, {"state-names", "A|a;B"}, {"switch-values", "3"}, {"def-values", "0.5 1;0 2"},
                 {"is-storable", "true"}, {"visual-name", "Pair"}, {"is-single-group", "true"}});
    CWriteSeqBuffer out(2048);
    ASSERT_EQ(takeFirstLine(info.write(out)), "");
    const CInlineBuf<std::uint8_t> bytes = bytesOf(out);
    CAudioParamInfo* loaded = nullptr;
    CMemoryReader reader(bytes);
    ASSERT_EQ(takeFirstLine(CAudioParamInfo::createFromStream(&loaded, reader)), "");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getFormat(), info.getFormat());
    EXPECT_EQ(text(loaded->name), "audio.defs.pair");
    EXPECT_EQ(text(loaded->visualName), "Pair");
    EXPECT_TRUE(loaded->isStorable && loaded->isGlobal && !loaded->isPersistent);
    // This compares pointers: loading must find the same converter object again, not make an equal
    // one.
    EXPECT_EQ(loaded->converters[1], info.converters[1]);
    EXPECT_EQ(loaded->minValues[0], -1.0);
    EXPECT_EQ(loaded->maxValues[1], 2.0);
    EXPECT_EQ(texts(loaded->stateNames), texts(info.stateNames));
    EXPECT_EQ(texts(loaded->stateShortNames), texts(info.stateShortNames));
    EXPECT_EQ(loaded->switchValues[0], 3.0);
    // One switch value without a name comes back with one empty name.
    EXPECT_EQ(texts(loaded->switchNames), (std::vector<std::string>{""}));
    EXPECT_EQ(groupValues(loaded->defaults, 1), (std::vector<double>{0, 2}));
    EXPECT_EQ(loaded->defaults.getDefaultElementCount(), 1);
    // A successful load hands the new object to the caller, which has to delete it.
    delete loaded;

    // Damaged forms: a field overwritten at its offset (version, then element size and data type
    // after the three flags and the strings "Pair", "audio.defs.pair" and "").
    const int formatOffset = 16 + 8 + 19 + 4;
    // The format offset adds up as 16 for the version and three flags of four bytes each, 8 for
    // "Pair" (4 for its length, 4 for text), 19 for the 15 characters of "audio.defs.pair", and 4
    // for the empty string: 47 in total. Renaming the definition or changing its visual name moves
    // it.
    const struct {
        const char* name;
        int offset;
        std::uint32_t value;
        // Null means that the exact wording is not checked, only that the error mentions an
        // exceeded limit.
        const char* firstLine;
    } cases[] = {
        {"version 2", 0, 2, "Unsupported data set version 2."},
        {"element size 0", formatOffset, 0, "Invalid element size 0."},
        {"data type 3", formatOffset + 4, 3, "Invalid data type 3."},
        {"string of element size 2", formatOffset + 4, 1, "Invalid element size 2 for non-float data."},
        {"huge element size", formatOffset, 0x7FFFFFF0, nullptr},
    };
    for (const auto& testCase : cases) {
        // A fresh copy for each row keeps one damage from adding to the next.
        CInlineBuf<std::uint8_t> damaged = bytes;
        // The format offset of 47 is not a multiple of four, so the bytes are copied instead of
        // being written through an integer pointer.
        std::memcpy(damaged.data() + testCase.offset, &testCase.value, 4);
        CAudioParamInfo* record = nullptr;
        CMemoryReader damagedReader(damaged);
        const std::string line = takeFirstLine(CAudioParamInfo::createFromStream(&record, damagedReader));
        if (testCase.firstLine)
            EXPECT_EQ(line, testCase.firstLine) << testCase.name;
        else
            EXPECT_NE(line.find("exceeds the"), std::string::npos) << testCase.name << ": " << line;
        // A refused load must leave the caller's pointer null, so there is nothing to delete.
        EXPECT_EQ(record, nullptr) << testCase.name;
    }
    // A description without any default group.
    CAudioParamInfo empty;
    empty.elementSize = 1;
    empty.converterNames.addNew("audio.real2");
    empty.minValues.append(0);
    empty.maxValues.append(1);
    // The format is read from the description itself, so the element size has to be set first. No
    // group is added after this, which is the case under test.
    empty.defaults.setFormat(empty.getFormat());
    CWriteSeqBuffer emptyOut(2048);
    // Writing accepts a description without default groups; the refusal comes only when it is read
    // back.
    ASSERT_EQ(takeFirstLine(empty.write(emptyOut)), "");
    const CInlineBuf<std::uint8_t> emptyBytes = bytesOf(emptyOut);
    CAudioParamInfo* record = nullptr;
    CMemoryReader emptyReader(emptyBytes);
    EXPECT_EQ(takeFirstLine(CAudioParamInfo::createFromStream(&record, emptyReader)), "No default values in the description.");
    // Every truncation fails.
    for (int length = 0; length < bytes.size(); ++length) {
        // The reader sees only the first bytes of a valid form, from none up to one short of the
        // full size. No part at the end may therefore be treated as optional.
        CAudioParamInfo* partial = nullptr;
        CMemoryReader truncated(bytes.data(), length);
        CErrorChain* error = CAudioParamInfo::createFromStream(&partial, truncated);
        EXPECT_NE(error, nullptr) << length;
        discardError(error);
    }
}
