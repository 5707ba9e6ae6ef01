// Converters between values, normalised positions and texts, judged by the rows of their rules.
#include "ParamTestSupport.h"

#include "Audio/CAudioParamConverter.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Audio/ParamNumbers.h"

#include <cmath>

using namespace paramtest;

namespace {

// Each test describes a one-element parameter with setRange, finds a converter by name among the
// shared objects or builds one, and compares the texts, values and positions it returns with fixed
// expectations. The enum tests cover state names and rounding, the real tests decimals and
// clamping, and the text test ids that are resolved through separate data. The last test needs no
// fixture and checks the rounding to whole numbers on its own.
class ParamConverters : public ParamFixture {
protected:
    // A description of one element with that range and the record's own state names.
    static void setRange(CAudioParamInfo& info, double minimum, double maximum, const char* states = "")
    {
        // The limits are appended while the element size stays 1, so each description takes this
        // call once; a second range needs a fresh object.
        info.elementSize = 1;
        info.minValues.append(minimum);
        info.maxValues.append(maximum);
        EXPECT_EQ(takeFirstLine(info.parseStateNames(states)), "");
    }
    const CAudioParamConverter& converter(const std::string& name)
    {
        // The cast also gives null for an object that exists under the name but is no converter.
        auto* found = dynamic_cast<CAudioParamConverter*>(shared->findObject(("audio." + name).c_str()));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Passes null for the parameter data, so it suits converters whose text follows from the
    // description and the value alone.
    std::string textOf(const std::string& name, const CAudioParamInfo& info, double value, int form = 0)
    {
        return text(converter(name).valueToText(info, 0, value, nullptr, form));
    }
};

TEST_F(ParamConverters, EnumTextsAndValuesOverNamedStates)
{
    CAudioParamInfo info;
    setRange(info, 1, 3);
    const CAudioParamConverter& named = converter("enum"); // Low;Mid;High
    // The state index is the rounded value less the minimum: 2 gives 1, "Mid", and 1.4 rounds to 1
    // and gives 0, "Low". The values 0 and 4 give -1 and 3, outside the three names.
    EXPECT_EQ(textOf("enum", info, 2), "Mid");
    EXPECT_EQ(textOf("enum", info, 1.4), "Low");
    EXPECT_EQ(textOf("enum", info, 0), "Reserve");
    EXPECT_EQ(textOf("enum", info, 4), "Reserve");
    EXPECT_EQ(textOf("enum", info, 4, CAudioParamConverter::kTextCompact), "Rsv");
    EXPECT_EQ(textOf("enum", info, std::nan("")), "Reserve") << "NaN is state 0 - 1, not undefined";
    const struct {
        const char* text;
        double value;
        // Names match without regard to case or surrounding blanks, and index 1 plus the minimum 1
        // gives 2. Numbers are clamped and still count as valid, so "7" becomes 3, while
        // unreadable text gives the minimum and clears the flag.
        bool isValid;
    } cases[] = {{" MID\t", 2, true}, {"7", 3, true}, {"x", 1, false}, {"-5", 1, true}, {"high", 3, true}};
    for (const auto& testCase : cases) {
        // Starts as the opposite of the expected flag, so a converter that never writes it fails
        // the row.
        bool isValid = !testCase.isValid;
        EXPECT_EQ(named.textToValue(info, 0, testCase.text, &isValid), testCase.value) << testCase.text;
        EXPECT_EQ(isValid, testCase.isValid) << testCase.text;
    }
    bool isValid = true;
    // Without clamping, unreadable text gives 0 even though the range starts at 1, and 7 stays
    // above the maximum. The flag pointer may be null.
    EXPECT_EQ(named.textToValueUnclamped(info, 0, "x", &isValid), 0.0);
    EXPECT_FALSE(isValid);
    EXPECT_EQ(named.textToValueUnclamped(info, 0, "7", nullptr), 7.0);
}

TEST_F(ParamConverters, EnumStateNamesWithShortNamesAndTheRecordsOwnNames)
{
    // A semicolon separates states and a bar sets off the short name. The empty item between the
    // two semicolons takes no index, so "Frequency" is state 1.
    auto* enumeration = build<CAudioParamConverterEnum>(audio, "audio:cvt-enum", "bands", {{"state-names", "Volume|Vol;;Frequency"}});
    CAudioParamInfo info;
    setRange(info, 0, 5, "Alpha|A;Beta");
    ASSERT_EQ(enumeration->getStateNames().count(), 2);
    EXPECT_EQ(text(*enumeration->getStateShortNames()[0]), "Vol");
    // With no short name given, the first seven characters serve; the compact form below keeps
    // three.
    EXPECT_EQ(text(*enumeration->getStateShortNames()[1]), "Frequen");
    EXPECT_EQ(textOf("bands", info, 1, CAudioParamConverter::kTextCompact), "Fre");
    EXPECT_EQ(textOf("bands", info, 0, CAudioParamConverter::kTextShort), "Vol");
    // Beyond the converter's names the record's names count, at the same index.
    EXPECT_EQ(textOf("bands", info, 2), "Reserve");
    CAudioParamInfo wide;
    setRange(wide, 0, 5, "Alpha|A;Beta;Gamma");
    EXPECT_EQ(textOf("bands", wide, 2), "Gamma");
    bool isValid = false;
    // Text that goes on after a full state name still matches, but a mere beginning such as "freq"
    // does not and falls back to the minimum.
    EXPECT_EQ(enumeration->textToValue(info, 0, "frequency-x", &isValid), 1.0);
    EXPECT_TRUE(isValid);
    EXPECT_EQ(enumeration->textToValue(info, 0, "freq", &isValid), 0.0);
    EXPECT_FALSE(isValid);
    EXPECT_EQ(enumeration->textToValue(info, 0, "beta", &isValid), 1.0) << "the record's state names";
    // Without any names the text is the rounded number.
    CAudioParamInfo plain;
    setRange(plain, -10, 10);
    // Halves round away from zero. The number shown is the value itself, not its distance from the
    // minimum of -10.
    EXPECT_EQ(textOf("onoff", plain, -2.5), "-3");
    EXPECT_EQ(textOf("onoff", plain, 0), "0");
}

TEST_F(ParamConverters, BooleanEnumAndRoundedPositions)
{
    CAudioParamInfo info;
    setRange(info, 0, 1);
    const CAudioParamConverter& onoff = converter("onoff");
    for (const char* truth : {"true", " TRUE ", "1", "True"}) {
        bool isValid = false;
        EXPECT_EQ(onoff.textToValue(info, 0, truth, &isValid), 1.0) << truth;
        EXPECT_TRUE(isValid);
    }
    for (const char* falsehood : {"false", "\tFalse", "0"}) {
        bool isValid = false;
        EXPECT_EQ(onoff.textToValue(info, 0, falsehood, &isValid), 0.0) << falsehood;
        EXPECT_TRUE(isValid);
    }
    CAudioParamInfo range;
    setRange(range, 0, 3);
    // The middle of 0 to 3 is 1.5; the enum converter rounds it to a whole state, the real one
    // keeps it.
    EXPECT_EQ(onoff.normalizedToValue(range, 0, 0.5), 2.0);
    EXPECT_EQ(converter("real2").normalizedToValue(range, 0, 0.5), 1.5);
}

TEST_F(ParamConverters, RealTextsInEveryForm)
{
    CAudioParamInfo info;
    setRange(info, -100, 100);
    const struct {
        const char* converterName;
        double value;
        int form;
        const char* expected;
    } cases[] = {
        {"real2", 3.14159, 0, "3.14"}, {"real2", -0.005, 0, "-0.01"}, {"real2", 0, 0, "0.00"},
        {"real0", 2.5, 0, "3"},        {"real0", -2.5, 0, "-3"},      {"real2", 0.25, 1, "0.3"},
        {"real2", 12.3, 1, "12"},      {"real2", -9.96, 1, "-10"},    {"real2", 1e300, 0, "92233720368547758.07"},
        {"real2", std::nan(""), 0, "0.00"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(textOf(testCase.converterName, info, testCase.value, testCase.form), testCase.expected)
            << testCase.converterName << " " << testCase.value << " form " << testCase.form;
    const CAudioParamConverter& real = converter("real2");
    bool isValid = false;
    EXPECT_EQ(real.textToValue(info, 0, "1,5", &isValid), 1.5);
    EXPECT_TRUE(isValid);
    EXPECT_EQ(real.textToValue(info, 0, "500", &isValid), 100.0);
    EXPECT_EQ(real.textToValue(info, 0, "abc", &isValid), -100.0);
    EXPECT_FALSE(isValid);
    std::string error;
    buildObject(audio, "audio:cvt-real", "bad", {{"decimals", "11"}}, &error);
    EXPECT_EQ(error, "Invalid decimals 11 specified.");
}

TEST_F(ParamConverters, InvertedRangesClampEitherWay)
{
    CAudioParamInfo info;
    setRange(info, 10, 0);
    const CAudioParamConverter& real = converter("real2");
    EXPECT_EQ(real.clampedValueToNormalized(info, 0, 12), 0.0);
    EXPECT_EQ(real.clampedValueToNormalized(info, 0, -3), 1.0);
    EXPECT_EQ(real.valueToNormalized(info, 0, 5), 0.5);
    EXPECT_EQ(real.textToValue(info, 0, "-4", nullptr), 0.0);
}

TEST_F(ParamConverters, TextConverterShowsTheItemOfTheId)
{
    CAudioParamInfo info;
    setRange(info, 0, 8388608.0);
    CAudioParamData data;
    const int id = data.addString("Ocean");
    const CAudioParamConverter& converter = this->converter("text");
    EXPECT_EQ(text(converter.valueToText(info, 0, id, &data, 0)), "Ocean");
    EXPECT_EQ(text(converter.valueToText(info, 0, id + 1, &data, 0)), "");
    bool isValid = false;
    EXPECT_EQ(converter.textToValue(info, 0, "anything", &isValid), 0.0);
    EXPECT_TRUE(isValid);
}

// Doubles from files and messages become ids and indices: saturated, NaN as 0, never the
// undefined plain cast.
TEST(ParamNumbers, WholeNumbersSaturateAndNaNIsZero)
{
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {{std::nan(""), 0},         {2.5, 3},
                 {-2.5, -3},                {-0.4, 0},
                 {1e300, INT32_MAX},        {-1e300, INT32_MIN},
                 {HUGE_VAL, INT32_MAX},     {-HUGE_VAL, INT32_MIN},
                 {2147483647.4, INT32_MAX}, {4294967297.0, INT32_MAX}};
    for (const auto& testCase : cases)
        EXPECT_EQ(roundToInt32(testCase.value), testCase.expected) << testCase.value;
    EXPECT_EQ(roundToInt64(std::nan("")), 0);
    EXPECT_EQ(roundToInt64(1e300), INT64_MAX);
}

} // namespace
