/*
 * Checks how an attribute value finds its type from stored text, converts to other representations
 * on demand, and is kept by name in an attribute map. A store settles the type; a getter for
 * another representation converts, and a successful result is cached and flagged until the next
 * store. Flag checks therefore depend on which getters ran before on the same value. The map tests
 * use such values as entries that valueFor inserts and find only looks up.
 */
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CAttrValue.h"
#include "Core/Text/CFlexString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using qlx::CAttrMap;
using qlx::CAttrValue;
using qlx::CFlexString;

namespace {

CFlexString wide(const char16_t* text) { return CFlexString(text); }

std::string textOf(const CAttrValue& value) { return value.getText().toUtf8(); }

} // namespace

// Text becomes an int only when it is exactly what that number would print: 12 qualifies, while
// 012, +3 and -0 stay text because their numbers print as 12, 3 and 0.
TEST(AttrValueTyping, CanonicalTypeOfATextInBothWidths)
{
    const struct {
        const char* text;
        uint8_t type;
        int32_t number; // for ints
    } cases[] = {
        {"12", CAttrValue::kTypeInt, 12},
        {"-7", CAttrValue::kTypeInt, -7},
        {"0", CAttrValue::kTypeInt, 0},
        {"2147483647", CAttrValue::kTypeInt, 2147483647},
        {"-2147483648", CAttrValue::kTypeInt, INT32_MIN},
        {"012", CAttrValue::kTypeText, 0},
        {"+3", CAttrValue::kTypeText, 0},
        {"-0", CAttrValue::kTypeText, 0},
        {"0x10", CAttrValue::kTypeText, 0},
        {"#ff", CAttrValue::kTypeText, 0},
        {"$10", CAttrValue::kTypeText, 0},
        {"2147483648", CAttrValue::kTypeText, 0}, // wraps to INT32_MIN, whose form differs
        {"4294967296", CAttrValue::kTypeText, 0}, // wraps to 0
        {"1.5", CAttrValue::kTypeText, 0},
        {" 1", CAttrValue::kTypeText, 0},
        {"true", CAttrValue::kTypeBool, 0},
        {"false", CAttrValue::kTypeBool, 0},
        {"True", CAttrValue::kTypeText, 0},
        {"", CAttrValue::kTypeEmpty, 0},
    };
    for (const auto& c : cases) {
        CAttrValue narrow;
        narrow.setChars(c.text);
        CFlexString wideText(c.text);
        wideText.makeWide();
        CAttrValue wideValue;
        wideValue.setText(wideText);
        for (const CAttrValue* value : {&narrow, &wideValue}) {
            SCOPED_TRACE(std::string(c.text) + (value == &narrow ? " (8-bit)" : " (UTF-16)"));
            EXPECT_EQ(value->getType(), c.type);
            // Only the type's own representation is valid after a store.
            const uint8_t ownBit = c.type == CAttrValue::kTypeInt    ? CAttrValue::kValidInt
                                   : c.type == CAttrValue::kTypeBool ? CAttrValue::kValidBool
                                   : c.type == CAttrValue::kTypeText ? CAttrValue::kValidText
                                                                     : 0;
            // The flags are read before any converting getter, since a successful conversion would
            // add its own bit. An empty value has no bit at all, so its row expects 0.
            EXPECT_EQ(value->getFlags(), ownBit);
            if (c.type == CAttrValue::kTypeInt) {
                EXPECT_EQ(value->getInt(), c.number);
            }
        }
        if (c.type == CAttrValue::kTypeText) {
            EXPECT_TRUE(wideValue.getText().isWide()) << c.text << ": text keeps its width";
        }
    }
    CAttrValue withNul;
    // The explicit length of 4 keeps the units 1, 2, NUL and x. Reading only up to the NUL would
    // leave 12, which is an int.
    withNul.setText(CFlexString("12\0x", 4));
    EXPECT_EQ(withNul.getType(), CAttrValue::kTypeText) << "a NUL inside is no end of the number";
    EXPECT_EQ(withNul.getInt(), 0);
}

// Conversion is looser than typing: 0x10 reads as 16 and 012 as 12, though both are of type text.
// Int and double parsing also differ: 1,5 is 1.5 as a double but 0 as an int, and 0x10 is 0.0 as a
// double.
TEST(AttrValueConversion, EveryTypeToEveryRepresentation)
{
    // Doubles become ints by rounding halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and
    // 1e12 clamps to INT32_MAX. As text they have four decimals: 0.00005 prints as 0.0001, while
    // -0.00004 prints as zero without a minus sign. Bool is true only for the bool true and for
    // nonzero ints, so the double 1.0 gives false.
    const struct {
        const char* name;
        void (*store)(CAttrValue&);
        bool asBool;
        int32_t asInt;
        double asDouble;
        const char* asText;
    } cases[] = {
        {"text 0x10", [](CAttrValue& v) { v.setChars("0x10"); }, false, 16, 0.0, "0x10"},
        {"text #ff8800", [](CAttrValue& v) { v.setChars("#ff8800"); }, false, 0xff8800, 0.0, "#ff8800"},
        {"text 1,5", [](CAttrValue& v) { v.setChars("1,5"); }, false, 0, 1.5, "1,5"},
        {"text 012", [](CAttrValue& v) { v.setChars("012"); }, false, 12, 12.0, "012"},
        {"text yes", [](CAttrValue& v) { v.setChars("yes"); }, false, 0, 0.0, "yes"},
        {"wide text 0x1F", [](CAttrValue& v) { v.setText(wide(u"0x1F")); }, false, 31, 0.0, "0x1F"},
        {"wide text 2,25e1", [](CAttrValue& v) { v.setText(wide(u"2,25e1")); }, false, 0, 22.5, "2,25e1"},
        {"int 1", [](CAttrValue& v) { v.setChars("1"); }, true, 1, 1.0, "1"},
        {"int 2", [](CAttrValue& v) { v.setInt(2); }, true, 2, 2.0, "2"},
        {"int 0", [](CAttrValue& v) { v.setInt(0); }, false, 0, 0.0, "0"},
        {"int -7", [](CAttrValue& v) { v.setInt(-7); }, true, -7, -7.0, "-7"},
        {"bool true", [](CAttrValue& v) { v.setChars("true"); }, true, 1, 0.0, "true"},
        {"bool false", [](CAttrValue& v) { v.setChars("false"); }, false, 0, 0.0, "false"},
        {"double 1.0", [](CAttrValue& v) { v.setDouble(1.0); }, false, 1, 1.0, "1.0000"},
        {"double 2.5", [](CAttrValue& v) { v.setDouble(2.5); }, false, 3, 2.5, "2.5000"},
        {"double -2.5", [](CAttrValue& v) { v.setDouble(-2.5); }, false, -3, -2.5, "-2.5000"},
        {"double 2.4999", [](CAttrValue& v) { v.setDouble(2.4999); }, false, 2, 2.4999, "2.4999"},
        {"double 0.1", [](CAttrValue& v) { v.setDouble(0.1); }, false, 0, 0.1, "0.1000"},
        {"double -0.25", [](CAttrValue& v) { v.setDouble(-0.25); }, false, 0, -0.25, "-0.2500"},
        {"double 0.00004", [](CAttrValue& v) { v.setDouble(0.00004); }, false, 0, 0.00004, "0.0000"},
        {"double -0.00004", [](CAttrValue& v) { v.setDouble(-0.00004); }, false, 0, -0.00004, "0.0000"},
        {"double 0.00005", [](CAttrValue& v) { v.setDouble(0.00005); }, false, 0, 0.00005, "0.0001"},
        {"double 3", [](CAttrValue& v) { v.setDouble(3.0); }, false, 3, 3.0, "3.0000"},
        {"double 1e12", [](CAttrValue& v) { v.setDouble(1e12); }, false, INT32_MAX, 1e12, "1000000000000.0000"},
        {"double -1e12", [](CAttrValue& v) { v.setDouble(-1e12); }, false, INT32_MIN, -1e12, "-1000000000000.0000"},
        {"empty", [](CAttrValue& v) { v.setChars(""); }, false, 0, 0.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAttrValue value;
        c.store(value);
        const uint8_t type = value.getType();
        // Read twice: the second read comes from the cache and must agree.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(value.getBool(), c.asBool);
            EXPECT_EQ(value.getInt(), c.asInt);
            EXPECT_DOUBLE_EQ(value.getDouble(), c.asDouble);
            // An int may be cached by now, but the text has to come from the stored value: 2.5 has
            // just given 3 and must still print as 2.5000.
            EXPECT_EQ(textOf(value), c.asText);
        }
        EXPECT_EQ(value.getType(), type) << "a conversion never changes the type";
    }
}

TEST(AttrValueConversion, FailuresAreRetriedAndStoresDropTheCache)
{
    CAttrValue text;
    text.setChars("abc");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(text.getInt(), 0);
        EXPECT_EQ(text.getDouble(), 0.0);
        EXPECT_FALSE(text.getBool());
    }
    EXPECT_EQ(text.getFlags(), CAttrValue::kValidText) << "failed conversions leave their bits clear";

    CAttrValue boolean;
    boolean.setChars("true");
    // A bool converts to an int but not to a double: true gives 1 there and 0.0 here, with the
    // double bit left clear.
    EXPECT_EQ(boolean.getDouble(), 0.0);
    EXPECT_EQ(boolean.getFlags() & CAttrValue::kValidDouble, 0);

    CAttrValue number;
    number.setChars("5");
    EXPECT_EQ(number.getDouble(), 5.0);
    EXPECT_EQ(textOf(number), "5");
    // The double and the text of 5 are cached at this point, and the new store has to discard them
    // as well as the int.
    number.setChars("7.25");
    EXPECT_EQ(number.getDouble(), 7.25);
    EXPECT_EQ(number.getInt(), 0) << "the int 5 cached before is stale";
    number.setDouble(-1.5);
    EXPECT_EQ(textOf(number), "-1.5000");
    EXPECT_EQ(number.getInt(), -2);

    // A store from the value's own text.
    CAttrValue self;
    self.setChars("a longer text than fits inline in the string");
    // getText returns a reference, so the argument can be the very string that the store replaces.
    // setText must not drop the old characters before it has taken them.
    self.setText(self.getText());
    EXPECT_EQ(textOf(self), "a longer text than fits inline in the string");
    self.setInt(42);
    // The argument is text made from the int; storing it is typed afresh, so 42 ends up an int
    // again.
    self.setText(self.getText());
    EXPECT_EQ(self.getType(), CAttrValue::kTypeInt);
    EXPECT_EQ(self.getInt(), 42);
}

TEST(AttrValueConversion, PointersConvertToNothing)
{
    int target = 0;
    CAttrValue value;
    value.setPointer(&target);
    EXPECT_EQ(value.getType(), CAttrValue::kTypePointer);
    EXPECT_EQ(value.getPointer(), &target);
    EXPECT_FALSE(value.getBool());
    EXPECT_EQ(value.getInt(), 0);
    EXPECT_EQ(value.getDouble(), 0.0);
    EXPECT_TRUE(value.getText().isEmpty());
    // Equal addresses show that the shared empty string is handed out and no text is made for the
    // pointer.
    EXPECT_EQ(&value.getText(), &qlx::getEmptyString());
    EXPECT_EQ(value.getFlags(), CAttrValue::kValidPointer);
    value.setInt(3);
    EXPECT_EQ(value.getPointer(), nullptr) << "only a pointer value gives its pointer";
}

TEST(AttrValueCopy, AssignAndCopiesKeepTypeCachesAndLiteralMark)
{
    CAttrValue source;
    source.setDouble(2.5);
    EXPECT_EQ(textOf(source), "2.5000");

    CAttrValue assigned;
    assigned.setChars("old");
    assigned.assign(source);
    EXPECT_EQ(assigned.getType(), CAttrValue::kTypeDouble);
    // The text bit is set because textOf read the source before the assignment, which carries the
    // cached text along.
    EXPECT_EQ(assigned.getFlags(), CAttrValue::kValidDouble | CAttrValue::kValidText);
    EXPECT_EQ(textOf(assigned), "2.5000");
    assigned.assign(assigned);
    EXPECT_EQ(textOf(assigned), "2.5000");

    CAttrValue path;
    path.setLiteral("/music/{live}/a.wav");
    EXPECT_TRUE(path.isLiteral());
    EXPECT_EQ(path.getType(), CAttrValue::kTypeText);
    // The literal mark is kept apart from the type, which is plain text here, so copying type and
    // text alone would lose it.
    const CAttrValue copied(path);
    EXPECT_TRUE(copied.isLiteral());
    EXPECT_EQ(textOf(copied), "/music/{live}/a.wav");
    CAttrValue literalNumber;
    literalNumber.setLiteral("12");
    EXPECT_EQ(literalNumber.getType(), CAttrValue::kTypeInt) << "literal text is typed like any text";
    literalNumber.setChars("{x}");
    EXPECT_FALSE(literalNumber.isLiteral()) << "a plain store drops the mark";
}

TEST(AttrMap, LookupInsertionNamesAndCopies)
{
    CAttrMap map;
    EXPECT_EQ(map.find("absent"), nullptr);
    EXPECT_EQ(map.findValue("absent"), nullptr);
    EXPECT_EQ(map.count(), 0) << "find never inserts";

    // valueFor inserts an empty value for a name the map lacks, so even a read through it can make
    // the map grow; find and findValue give null instead.
    CAttrValue& inserted = map.valueFor("flag");
    EXPECT_EQ(map.count(), 1);
    EXPECT_EQ(inserted.getType(), CAttrValue::kTypeEmpty);
    EXPECT_EQ(inserted.getFlags(), 0);
    EXPECT_FALSE(inserted.getBool());
    EXPECT_EQ(inserted.getInt(), 0);

    map.valueFor(wide(u"flag")).setInt(1);
    EXPECT_EQ(map.count(), 1) << "an 8-bit and a UTF-16 name with the same units are one name";
    EXPECT_EQ(map.valueFor("flag").getInt(), 1);
    map.valueFor("b").setChars("x");
    map.valueFor(CFlexString("a")).setDouble(0.5);

    std::vector<std::string> names;
    for (const auto& node : map)
        names.push_back(node.key.toUtf8());
    // Iteration goes by name, not by insertion: flag, b and a went in, and a, b, flag come out.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "flag"}));

    const CAttrMap copy(map);
    // Entries shared between the two maps would make this 9 show up in the copy.
    map.valueFor("a").setInt(9);
    EXPECT_EQ(copy.count(), 3);
    ASSERT_NE(copy.findValue("a"), nullptr);
    EXPECT_EQ(copy.findValue("a")->getDouble(), 0.5) << "the copy owns its values";
    EXPECT_EQ(textOf(*copy.findValue("b")), "x");
}
