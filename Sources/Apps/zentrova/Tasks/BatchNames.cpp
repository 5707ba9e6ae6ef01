/*
 * Derives a batch file's output name and the temporary name used while it is written, and
 * recognises such temporary names again. makeTemporaryName and isTemporaryName depend on the same
 * mark, digit count and lower-case digits, so a change to one must be made in the other.
 */
#include "Apps/zentrova/Tasks/BatchNames.h"

#include "Apps/zentrova/Tasks/CRanmar.h"
#include "Core/Streams/WholeFileWriter.h"
#include "Core/System/ProcessValues.h"

namespace qlx {

namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr int kDigitCount = 8;

// Accepts just the characters of kDigits; an upper-case "A" is not one of them.
bool isDigitWritten(unsigned unit) { return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f'); }

} // namespace

CFlexString makeBatchOutputName(const CFlexString& inputPath, const CFlexString& prefix, const CFlexString& suffix)
{
    const int lastDot = inputPath.findLast('.');
    CFlexString name = lastDot < 0 ? inputPath : inputPath.substring(0, lastDot);
    // Only "/" separates: the scan joins with it, and "\" is a legal character of a file name.
    const int lastSlash = name.findLast('/');
    if (!prefix.isEmpty() && lastSlash >= 0) {
        CFlexString prefixed = name.substring(0, lastSlash + 1);
        prefixed.append(prefix);
        prefixed.append(name.substring(lastSlash + 1));
        name = prefixed;
    }
    name.append(suffix);
    name.appendChars(".wav");
    return name;
}

CFlexString makeTemporaryName(const CFlexString& outputFile, std::uint32_t seed)
{
    CRanmar generator(seed);
    CFlexString digits;
    for (int index = 0; index < kDigitCount; ++index)
        digits.appendChar(std::uint32_t(kDigits[int(16 * generator.next())]));
    return makeTemporaryFileName(outputFile, digits);
}

CFlexString makeTemporaryName(const CFlexString& outputFile)
{
    return makeTemporaryName(outputFile, takeRandomSeed());
}

bool isTemporaryName(const CFlexString& name)
{
    // sizeof counts the terminating null, hence the - 1.
    const int markLength = int(sizeof kTemporaryNameMark) - 1;
    // The mark has 11 units and the digits 8: "a.wav.temporary_0123abcd" has 24 units, so the mark
    // starts at 5. A shorter name gives a negative start and is refused before substring is
    // called.
    const int markStart = name.length() - kDigitCount - markLength;
    if (markStart < 0 || !(name.substring(markStart, markLength) == CFlexString(kTemporaryNameMark)))
        return false;
    for (int index = name.length() - kDigitCount; index < name.length(); ++index)
        if (!isDigitWritten(name.unitAt(index)))
            return false;
    return true;
}

} // namespace qlx
