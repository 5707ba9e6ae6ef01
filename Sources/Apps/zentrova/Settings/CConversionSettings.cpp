/*
 * Reads the conversion items from the local store as text and turns them into numbers on each
 * call, with nothing cached. The getters pass through readText and one of the two parsers, and
 * replace a text that does not parse with a fixed value, so callers need no separate error path.
 */
#include "Apps/zentrova/Settings/CConversionSettings.h"

#include "Audio/ParamNumbers.h"
#include "Core/App/CAppData.h"
#include "Core/Text/NumberText.h"

namespace qlx {

bool CConversionSettings::parseDecimal(const CFlexString& text, double& value)
{
    bool isValid = false;
    // value is written even when the text is invalid, so callers must check the result before
    // using it.
    value = text.isWide() ? parseDoubleW(text.textW(), &isValid) : parseDoubleA(text.textA(), &isValid);
    return isValid;
}

std::int32_t CConversionSettings::parseSampleRate(const CFlexString& text)
{
    bool isValid = false;
    const std::int32_t rate =
        text.isWide() ? parseIntInRangeW(text.textW(), &isValid) : parseIntInRangeA(text.textA(), &isValid);
    return isValid && rate > 0 ? rate : -1;
}

double CConversionSettings::getResampleFreq()
{
    double frequency = 0;
    // The && matters: frequency is compared only after the parser has filled it. "0" and "-5"
    // parse but still give -1.
    return parseDecimal(readText("resample-freq-value", "44100"), frequency) && frequency > 0 ? frequency : -1;
}

std::int32_t CConversionSettings::getOutSampleRate()
{
    return parseSampleRate(readText("out-sample-rate", "44100"));
}

std::int32_t CConversionSettings::getBitDepth()
{
    double bitDepth = 0;
    // "23.5" gives 24.
    return parseDecimal(readText("bit-depth", "16"), bitDepth) ? roundToInt32(bitDepth) : 0;
}

double CConversionSettings::getBandwidth()
{
    double bandwidth = 0;
    return parseDecimal(readText("bandwidth", "99"), bandwidth) ? bandwidth : 0;
}

CFlexString CConversionSettings::readText(const char* name, const char* defaultValue)
{
    CFlexString value;
    CAppDataLocal::instance().readString(value, name, defaultValue);
    return value;
}

void CConversionSettings::writeText(const char* name, const CFlexString& value)
{
    CAppDataLocal::instance().writeString(name, value, nullptr);
}

bool CConversionSettings::readFlag(const char* name, const char* defaultValue)
{
    return readText(name, defaultValue) == "true";
}

} // namespace qlx
