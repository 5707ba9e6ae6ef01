// Data items, value storages, their stream forms and updates, and "def-values" texts.
#include "ParamTestSupport.h"

#include "Audio/CAudioParamData.h"
#include "Audio/CAudioParamStorage.h"

#include <cstring>

using namespace paramtest;

namespace {

// Drives parameter storage from outside: small builders make formats, updates and raw stream
// words, the tests hand them to applyUpdate, load or read, and the results are read back through
// groupValues and groupTexts. String elements are doubles that hold item ids, so tests with texts
// carry a CAudioParamData beside the values. Damaged streams are spelled out word by word, and the
// expected first error line shows which check stopped the read. The last test alone uses the
// fixture's object tree, because it defines parameters from attributes.
CAudioParamFormat numbers(int elementSize = 1)
{
    return {elementSize, CAudioParamFormat::kTypeNumber, false, false};
}
CAudioParamFormat strings()
{
    return {1, CAudioParamFormat::kTypeString, false, false};
}

// The update is given bare pointers, so the caller's values and items have to stay alive until it
// is applied or written.
CAudioParamUpdate update(int group, int offset, int count, bool isReplacing, const CAudioParamFormat& format,
                         const double* values, const CAudioParamData* data = nullptr)
{
    CAudioParamUpdate result;
    result.group = group;
    result.elementOffset = offset;
    result.elementCount = count;
    result.isReplacing = isReplacing;
    result.format = format;
    result.values = values;
    result.data = data;
    return result;
}

// Little-endian u32 words (and doubles as two words) as stream bytes.
CInlineBuf<std::uint8_t> words(std::initializer_list<std::uint32_t> values)
{
    CInlineBuf<std::uint8_t> bytes;
    bytes.allocate(int(values.size() * 4));
    // The words are copied as they lie in memory, so the bytes are little-endian on a
    // little-endian host.
    std::memcpy(bytes.data(), std::data(values), values.size() * 4);
    return bytes;
}

} // namespace

TEST(ParamData, StreamFormIdsAndTheOneBlankString)
{
    CAudioParamData empty;
    CWriteSeqBuffer emptyOut(2048);
    ASSERT_EQ(takeFirstLine(empty.save(emptyOut)), "");
    // With no items the stream is just the item count, one word of 4 bytes.
    EXPECT_EQ(emptyOut.getSize(), 4);

    CAudioParamData data;
    // Ids are handed out from 1 upwards. The two loops leave item 3 with one blank and item 7 with
    // two, so the saved ids have gaps.
    for (int id = 1; id <= 7; ++id)
        data.addString(id == 3 ? " " : id == 7 ? "  " : "x");
    for (int id : {1, 2, 4, 5, 6})
        data.removeItem(id);
    CWriteSeqBuffer out(2048);
    ASSERT_EQ(takeFirstLine(data.save(out)), "");
    const CInlineBuf<std::uint8_t> bytes = bytesOf(out);
    CAudioParamData loaded;
    CMemoryReader reader(bytes);
    ASSERT_EQ(takeFirstLine(loaded.load(reader)), "");
    EXPECT_EQ(loaded.getItemCount(), 2);
    EXPECT_EQ(text(loaded.getString(3)), "") << "one blank stands for the empty text";
    EXPECT_EQ(text(loaded.getString(7)), "  ");
    // The next id follows the highest loaded id, 7, and not the item count, 2.
    EXPECT_EQ(loaded.addString("next"), 8);
    // Ids are never reused, and lookups of the other kind give the shared empty objects.
    loaded.removeItem(8);
    // Item 8 is gone and 7 is again the highest id present, yet the next id is 9: the container
    // remembers what it handed out.
    EXPECT_EQ(loaded.addEmptyRaw(), 9);
    EXPECT_EQ(text(loaded.getString(9)), "");
    EXPECT_EQ(loaded.getRaw(7).size(), 0);
    // Addresses are compared here, not contents: an unknown id gives the shared buffer itself.
    EXPECT_EQ(&loaded.getRaw(12345), &getEmptyByteBuffer());
}

TEST(ParamData, DamagedStreamsFailAndKeepWhatWasRead)
{
    // Item 1 (string "aaaa"), then an item of type 5.
    const CInlineBuf<std::uint8_t> unknownType = words({2, 1, 1, 4, 0x61616161, 4, 5});
    CAudioParamData data;
    CMemoryReader reader(unknownType);
    // The words read as count 2; id 1, type 1, length 4 and the text; then id 4 with type 5, where
    // reading stops.
    EXPECT_EQ(takeFirstLine(data.load(reader)), "Unknown data type 5 encountered");
    EXPECT_EQ(text(data.getString(1)), "aaaa");

    // After the item count come id, type (1 string, 2 raw) and size. The huge count is followed by
    // three words, hence 12 bytes left, and the raw size 1000000 by one word, hence 4.
    const struct {
        const char* name;
        CInlineBuf<std::uint8_t> bytes;
        const char* firstLine;
    } cases[] = {
        {"huge item count", words({0x7FFFFFFF, 1, 2, 0}), "Count 2147483647 exceeds the 12 bytes left in the stream."},
        {"negative raw size", words({1, 1, 2, 0xFFFFFFF0}), "Invalid count -16 in stream."},
        {"raw size beyond the data", words({1, 1, 2, 1000000, 7}), "Count 1000000 exceeds the 4 bytes left in the stream."},
        {"truncated string", words({1, 1, 1, 9, 'a'}), ""},
    };
    for (const auto& testCase : cases) {
        CAudioParamData loaded;
        CMemoryReader damaged(testCase.bytes);
        const std::string line = takeFirstLine(loaded.load(damaged));
        // An empty firstLine asks for some error without fixing its text.
        if (*testCase.firstLine)
            EXPECT_EQ(line, testCase.firstLine) << testCase.name;
        else
            EXPECT_NE(line, "") << testCase.name;
    }
    // A negative item count reads as an empty container.
    CAudioParamData none;
    // Read as a signed 32-bit number, this word is -2147483648.
    const CInlineBuf<std::uint8_t> negative = words({0x80000000});
    CMemoryReader negativeReader(negative);
    EXPECT_EQ(takeFirstLine(none.load(negativeReader)), "");
    EXPECT_EQ(none.getItemCount(), 0);
}

TEST(ParamData, CopyOfAnIdTheSourceLacksIsAnEmptyItemOfTheType)
{
    CAudioParamData source, target;
    // There is no source item to take a type from, so the type passed in decides what is made.
    const int id = target.copyItem(source, 42, CAudioParamDataItem::kTypeRaw);
    ASSERT_NE(target.findItem(id), nullptr);
    EXPECT_EQ(target.findItem(id)->getType(), CAudioParamDataItem::kTypeRaw);
    EXPECT_EQ(target.getRaw(id).size(), 0);
}

TEST(ParamStorage, UpdatesFillGapsCutGroupsAndReleaseItems)
{
    CAudioParamStorage storage;
    const double defaults[] = {7, 8};
    // Group 9999 addresses the whole storage: the two values become both the default elements and
    // group 0.
    storage.applyUpdate(update(9999, 0, 2, true, numbers(), defaults));
    EXPECT_EQ(storage.getDefaultElementCount(), 2);
    EXPECT_EQ(groupValues(storage, 0), (std::vector<double>{7, 8}));
    // Elements 2 to 3 of a two-element group take their defaults (default element 0 past them).
    const double five[] = {5};
    storage.applyUpdate(update(0, 4, 1, false, numbers(), five));
    EXPECT_EQ(groupValues(storage, 0), (std::vector<double>{7, 8, 7, 7, 5}));
    const double one[] = {1};
    // Without isReplacing the elements after the written range stay; with it, in the next update,
    // the group ends at offset 1 + count 1 = 2 elements.
    storage.applyUpdate(update(0, 1, 1, false, numbers(), one));
    EXPECT_EQ(groupValues(storage, 0), (std::vector<double>{7, 1, 7, 7, 5}));
    storage.applyUpdate(update(0, 1, 1, true, numbers(), one));
    EXPECT_EQ(groupValues(storage, 0), (std::vector<double>{7, 1}));
    // Group 5 of a storage with one group: 1 to 4 appear empty.
    storage.applyUpdate(update(5, 1, 1, false, numbers(), one));
    EXPECT_EQ(storage.getGroupCount(), 6);
    EXPECT_EQ(storage.getElementCount(3), 0);
    // The new group was empty and the update starts at element 1, so element 0 was filled with its
    // default, 7.
    EXPECT_EQ(groupValues(storage, 5), (std::vector<double>{7, 1}));
    // Group 3 exists but holds no elements, so the read falls back to the defaults {7, 8}: index 1
    // gives 8, and index 9, past both, gives element 0.
    EXPECT_EQ(storage.getValue(3, 1, -1), 8.0) << "a missing group reads the default at the index";
    EXPECT_EQ(storage.getValue(3, 9, -1), 7.0) << "or the first default";
    // Another format is ignored; a whole-storage update of no elements leaves one empty group.
    storage.applyUpdate(update(0, 0, 1, true, numbers(2), one));
    // Had the update been applied, replacing from offset 0 with one element would have cut the
    // group to 1.
    EXPECT_EQ(storage.getElementCount(0), 2);
    storage.applyUpdate(update(9999, 0, 0, true, numbers(), nullptr));
    EXPECT_EQ(storage.getGroupCount(), 1);
    EXPECT_EQ(storage.getElementCount(0), 0);
    EXPECT_EQ(storage.getDefaults().size(), 0);

    // Items of cut elements are released.
    CAudioParamStorage texts;
    CAudioParamData items;
    // Braced initialisers are evaluated left to right, so "a", "b" and "c" get ids 1, 2 and 3 in
    // that order.
    const double ids[] = {double(items.addString("a")), double(items.addString("b")), double(items.addString("c"))};
    texts.applyUpdate(update(9999, 0, 3, true, strings(), ids, &items));
    EXPECT_EQ(texts.getData().getItemCount(), 6) << "three defaults and three elements";
    texts.applyUpdate(update(0, 0, 1, true, strings(), ids + 2, &items));
    EXPECT_EQ(groupTexts(texts, 0), (std::vector<std::string>{"c"}));
    // The three old element items go and one is made for the new "c", while the three default
    // items stay: 6 - 3 + 1 = 4.
    EXPECT_EQ(texts.getData().getItemCount(), 4);
}

TEST(ParamStorage, UpdatesOutsideTheAddressableGroupsAreIgnored)
{
    CAudioParamStorage storage;
    const double value[] = {1};
    storage.applyUpdate(update(9999, 0, 1, true, numbers(), value));
    LogRecorder log;
    // Each row breaks one limit: a group above 9999 or below 0, an offset too large or negative, a
    // negative count, and an offset past the maximum that is refused even with count 0. The log
    // must gain one line per row.
    const struct {
        int group, offset, count;
    } cases[] = {{10000, 0, 1}, {-1, 0, 1}, {-7, 0, 1}, {0, 2000000000, 1}, {0, -1, 1}, {0, 0, -5}, {9998, numbers().getMaxElementCount() + 1, 0}};
    for (const auto& testCase : cases)
        storage.applyUpdate(update(testCase.group, testCase.offset, testCase.count, false, numbers(), value));
    EXPECT_EQ(storage.getGroupCount(), 1);
    EXPECT_EQ(storage.getElementCount(0), 1);
    EXPECT_EQ(log.lines.size(), std::size(cases));
    // 9999 itself means the whole storage, so 9998 is the last ordinary group, and groups 0 to
    // 9998 make 9999.
    storage.applyUpdate(update(9998, 0, 1, false, numbers(), value));
    EXPECT_EQ(storage.getGroupCount(), 9999) << "the highest group there can be";
}

TEST(ParamStorage, StreamFormRenumbersItemsAndChecksVersionAndFormat)
{
    CAudioParamStorage texts;
    // No whole-storage update comes first here to bring the format, so it is set directly.
    texts.setFormat(strings());
    CAudioParamData items;
    for (const char* word : {"zero", "one", "two"})
        items.addString(word);
    const double ids[] = {3, 1};
    // Ids 3 and 1 put "two" and "zero" into group 0. The next update starts one id further on and
    // puts "zero" into group 2, which leaves group 1 empty.
    texts.applyUpdate(update(0, 0, 2, true, strings(), ids, &items));
    texts.applyUpdate(update(2, 0, 1, true, strings(), ids + 1, &items));
    CWriteSeqBuffer out(2048);
    ASSERT_EQ(takeFirstLine(texts.save(out, -1)), "");
    const CInlineBuf<std::uint8_t> bytes = bytesOf(out);
    std::uint32_t header[4];
    // The first four words are version, element size, data type and group count.
    std::memcpy(header, bytes.data(), sizeof(header));
    EXPECT_EQ(header[3], 3u);
    std::uint32_t firstId = 0;
    // Byte 20 lies after the 16-byte header and the element count of group 0. The id found there
    // belongs to "two", which had id 3 in the items it came from.
    std::memcpy(&firstId, bytes.data() + 20, 4);
    EXPECT_EQ(firstId, 1u) << "saved ids start at 1";
    CAudioParamStorage loaded;
    loaded.setFormat(strings());
    CMemoryReader reader(bytes);
    ASSERT_EQ(takeFirstLine(loaded.load(reader)), "");
    EXPECT_EQ(groupTexts(loaded, 0), (std::vector<std::string>{"two", "zero"}));
    EXPECT_EQ(loaded.getElementCount(1), 0);
    EXPECT_EQ(groupTexts(loaded, 2), (std::vector<std::string>{"zero"}));

    CWriteSeqBuffer one(2048);
    // A group index in place of -1 saves that group alone. Loading it puts it at group 0 and drops
    // the three groups loaded before.
    ASSERT_EQ(takeFirstLine(texts.save(one, 2)), "");
    const CInlineBuf<std::uint8_t> oneGroup = bytesOf(one);
    CMemoryReader oneReader(oneGroup);
    ASSERT_EQ(takeFirstLine(loaded.load(oneReader)), "");
    EXPECT_EQ(loaded.getGroupCount(), 1);
    EXPECT_EQ(groupTexts(loaded, 0), (std::vector<std::string>{"zero"}));

    // The streams with a huge count end right at that count, which is why 0 bytes are left.
    // 0x10000000 is 268435456 and 0x40000000 is 1073741824.
    const struct {
        const char* name;
        CInlineBuf<std::uint8_t> bytes;
        CAudioParamFormat format;
        const char* firstLine;
    } cases[] = {
        {"version 2", words({2, 1, 0, 0}), numbers(), "Unsupported data set version 2."},
        {"element size 2 into 1", words({1, 2, 0, 0}), numbers(),
         "Unsupported storage format (esize=2, dtype=0; should be: esize=1, dtype=0)."},
        {"huge group count", words({1, 1, 0, 0x10000000}), numbers(), "Count 268435456 exceeds the 0 bytes left in the stream."},
        {"huge element count", words({1, 1, 0, 1, 0x10000000}), numbers(), "Count 268435456 exceeds the 0 bytes left in the stream."},
        {"negative element count", words({1, 1, 0, 1, 0xFFFFFFFF}), numbers(), "Invalid count -1 in stream."},
        {"huge id count", words({1, 1, 1, 1, 0, 0x40000000}), strings(), "Count 1073741824 exceeds the 0 bytes left in the stream."},
    };
    for (const auto& testCase : cases) {
        CAudioParamStorage storage;
        // The format has to be set before load, which compares it with the one in the stream.
        storage.setFormat(testCase.format);
        CMemoryReader damaged(testCase.bytes);
        EXPECT_EQ(takeFirstLine(storage.load(damaged)), testCase.firstLine) << testCase.name;
    }
}

TEST(ParamStorage, UpdateStreamFormCarriesItemsFromOne)
{
    CAudioParamData items;
    // This item takes id 1, so "left" and "right" have ids 2 and 3 here. Reading back 1 and 2
    // shows that the stream numbers its own items.
    items.addString("skip");
    const double ids[] = {double(items.addString("left")), double(items.addString("right"))};
    CAudioParamUpdate sent = update(4, 1, 2, true, strings(), ids, &items);
    CWriteSeqBuffer out(2048);
    ASSERT_EQ(takeFirstLine(sent.write(out)), "");
    const CInlineBuf<std::uint8_t> bytes = bytesOf(out);
    CAudioParamUpdateBuffer buffer;
    CAudioParamUpdate received;
    CMemoryReader reader(bytes);
    int source = 0;
    ASSERT_EQ(takeFirstLine(CAudioParamUpdate::read(buffer, reader, received, &source)), "");
    EXPECT_EQ(received.group, 4);
    EXPECT_EQ(received.elementOffset, 1);
    EXPECT_TRUE(received.isReplacing);
    EXPECT_EQ(received.source, &source);
    EXPECT_EQ(received.values[0], 1.0);
    EXPECT_EQ(received.values[1], 2.0);
    EXPECT_EQ(text(received.data->getString(2)), "right");

    // The third word is the element count, the fifth the element size and the sixth the data type.
    // In the third row both factors are moderate, but 65536 x 4096 gives 268435456 values, so the
    // product has to be checked.
    const struct {
        const char* name;
        CInlineBuf<std::uint8_t> bytes;
        const char* firstLine;
    } cases[] = {
        {"element size 0", words({0, 0, 1, 1, 0, 0, 0, 0}), "Invalid update format (esize=0, dtype=0)."},
        {"data type 3", words({0, 0, 1, 1, 1, 3, 0, 0}), "Invalid update format (esize=1, dtype=3)."},
        {"count x size beyond the data", words({0, 0, 0x10000, 1, 0x1000, 0, 0, 0}),
         "Count 268435456 exceeds the 0 bytes left in the stream."},
        {"negative count", words({0, 0, 0xFFFFFFFE, 1, 1, 0, 0, 0}), "Invalid count -2 in stream."},
    };
    for (const auto& testCase : cases) {
        CMemoryReader damaged(testCase.bytes);
        EXPECT_EQ(takeFirstLine(CAudioParamUpdate::read(buffer, damaged, received, nullptr)), testCase.firstLine)
            << testCase.name;
    }
}

TEST_F(ParamFixture, DefaultValueTexts)
{
    // A comma ends an element, ";" ends a group, and blanks part the values inside an element. "0
    // 1,2 3" of size 2 is thus (0, 1) and (2, 3), while "0,1" ends its first element with position
    // 1 unfilled.
    const struct {
        const char* defValues;
        const char* elementSize;
        const char* dataType;
        const char* error;
        std::vector<double> group0;
        int groupCount;
    } cases[] = {
        {"1,2;3", "1", "", "", {1, 2}, 2},
        {"0 1,2 3", "2", "", "", {0, 1, 2, 3}, 1},
        {"0,1", "2", "", "Not enough default elements at pos 1.", {}, 0},
        {"0 1 2", "2", "", "Default values parsing error.", {}, 0},
        {"4;", "1", "", "Default values parsing error.", {}, 0},
        {"4,x", "1", "", "Default values parsing error.", {}, 0},
        {"1 2", "1", "", "Default values parsing error.", {}, 0}, // a blank belongs to the value of size 1
        {"0 1", "2", "", "", {0, 1}, 1},
        {"0", "2", "", "Not enough default elements at pos 1.", {}, 0},
    };
    for (const auto& testCase : cases) {
        // An element of two values needs a minimum and a maximum for both of them.
        std::string minimum = "0", maximum = "10";
        if (std::string(testCase.elementSize) == "2")
            minimum = "0 0", maximum = "10 10";
        // The list holds bare character pointers, so minimum and maximum must not change or go
        // away before the definition is built.
        const Attributes attributes = {{"element-size", testCase.elementSize}, {"converter", "audio.real2"},
                                       {"converter2", "audio.real2"},          {"min-values", minimum.c_str()},
                                       {"max-values", maximum.c_str()},        {"def-values", testCase.defValues}};
        if (*testCase.error) {
            EXPECT_EQ(defineError(attributes), testCase.error) << testCase.defValues;
            continue;
        }
        // The case's index, taken as a pointer difference, goes into the name, because the
        // definitions all stay under the same node.
        const CAudioParamInfo& info = define(("d" + std::to_string(&testCase - cases)).c_str(), attributes);
        EXPECT_EQ(groupValues(info.defaults, 0), testCase.group0) << testCase.defValues;
        EXPECT_EQ(info.defaults.getGroupCount(), testCase.groupCount) << testCase.defValues;
        // The default elements are those of group 0: "1,2;3" gives two, without the 3 of the
        // second group.
        EXPECT_EQ(info.defaults.getDefaults().size(), int(testCase.group0.size())) << testCase.defValues;
    }
    // A trailing ";" of a string parameter adds a group holding the empty text.
    const CAudioParamInfo& texts =
        define("texts", {{"element-size", "1"}, {"data-type", "string"}, {"converter", "audio.text"}, {"def-values", "a,b;"}});
    EXPECT_EQ(groupTexts(texts.defaults, 0), (std::vector<std::string>{"a", "b"}));
    // With numbers the same trailing ";" is an error, as in "4;" above, because an empty text is
    // not a number.
    EXPECT_EQ(groupTexts(texts.defaults, 1), (std::vector<std::string>{""}));
    // Values are clamped by the converter, as typed entries are.
    EXPECT_EQ(groupValues(define("clamped", {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"},
                                             {"max-values", "10"}, {"def-values", "50"}})
                              .defaults,
                          0),
              (std::vector<double>{10}));
}
