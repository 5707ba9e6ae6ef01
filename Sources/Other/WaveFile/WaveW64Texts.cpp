// The texts and mFile.markers of Wave64 files: the summary list holds tagged UTF-16 texts (the tags of
// a RIFF INFO list), the marker chunk holds cue points and regions with UTF-16 names.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

#include <algorithm>

namespace qlx {

namespace {

// Id 4, ignored 4, position 8, length 8, name size 4, ignored 4: together 32 bytes, matching the
// reads in readW64Marker.
constexpr std::int64_t markerEntryBytes = 32;    // the fixed part in front of the name

} // namespace

// Takes byteCount bytes from the input and turns them into text, ending at the first zero unit.
// All the bytes are consumed even when the text ends early, so the input then stands behind the
// stored string. The text changes only after the read has succeeded.
CErrorChain* CWaveHeaderReader::readUnicodeString(CFlexString& text, std::uint32_t byteCount, std::int64_t& bytesLeft)
{
    if (byteCount > CWaveFile::maxTextBytes)
        return QLX_ERROR("@qlxstr_CWaveFile_readUnicodeString_StringTooLong Invalid or unsupported textual string "
                         "detected (l=%1).",
                         byteCount);
    if (CErrorChain* error = checkDataLeft(bytesLeft, byteCount))
        return QLX_PASS(error);
    CInlineBuf<std::uint8_t> bytes; // short names stay inside the buffer object
    bytes.allocate(std::int32_t(byteCount));
    if (CErrorChain* error = mInput.read(bytes.data(), std::int32_t(byteCount)))
        return QLX_PASS(error);

    // Puts a unit together from two bytes, low byte first, whatever the byte order of the machine:
    // 0x42, 0x01 gives 0x0142.
    const auto unitAt = [&](std::int32_t index) { return unsigned(bytes[2 * index]) | unsigned(bytes[2 * index + 1]) << 8; };
    // An odd last byte belongs to no unit: 7 bytes hold 3 units.
    const std::int32_t storedUnits = std::int32_t(byteCount / 2);
    std::int32_t unitCount = 0;
    // Starting from the text's present form keeps a wide text wide. So when needsWide is false the
    // text is certainly narrow, and the copy below picks the matching buffer. A unit up to 255
    // fits a narrow character; 0x0142 forces the wide form.
    bool needsWide = text.isWide();
    for (; unitCount < storedUnits && unitAt(unitCount) != 0; ++unitCount)
        needsWide = needsWide || unitAt(unitCount) > 255;
    text.setLength(0, false);
    if (needsWide && !text.isWide())
        text.makeWide();
    text.setLength(unitCount, false);
    for (std::int32_t index = 0; index < unitCount; ++index)
        if (needsWide)
            text.bufferW()[index] = char16_t(unitAt(index));
        else
            text.bufferA()[index] = char(unitAt(index));
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readW64SummaryList(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    std::uint32_t itemCount = 0;
    if (CErrorChain* error = readFields32(left, itemCount))
        return QLX_PASS(error);
    for (std::uint32_t item = 0; item < itemCount; ++item) {
        std::uint32_t tag = 0, textBytes = 0;
        CErrorChain* error = readFields32(left, tag, textBytes);
        // A new text for each item, so neither characters nor the wide form carry over from the
        // item before.
        CFlexString text;
        if (!error)
            error = readUnicodeString(text, textBytes, left);
        if (error)
            return QLX_PASS(error);
        setInfoText(makeTag(tag), text);
    }
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readW64Marker(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    std::uint32_t entryCount = 0;
    if (CErrorChain* error = readFields32(left, entryCount))
        return QLX_PASS(error);
    for (std::uint32_t entry = 0; entry < entryCount; ++entry) {
        // One check covers the whole fixed part, so the reads below go straight to the input. The
        // name has a check of its own in readUnicodeString, against the same remaining count.
        if (CErrorChain* error = checkDataLeft(left, markerEntryBytes))
            return QLX_PASS(error);
        std::uint32_t id = 0, ignored = 0, nameBytes = 0;
        std::int64_t position = 0, length = 0;
        CErrorChain* error = mInput.read32(id);
        if (!error)
            error = mInput.read32(ignored);
        if (!error)
            error = mInput.read64(position);
        if (!error)
            error = mInput.read64(length);
        if (!error)
            error = mInput.read32(nameBytes);
        // These four bytes carry nothing that is kept, but they must be consumed for the name to
        // start at the right place.
        if (!error)
            error = mInput.read32(ignored);
        if (error)
            return QLX_PASS(error);
        // Positions and lengths already count frames: blockStart and sampleOffset stay 0.
        CWaveMarker* marker = mFile.markers.addNew();
        marker->id = id;
        marker->position = position;
        marker->chunkId = kDataChunkId;
        // A negative stored length becomes 0, so -5 gives a marker without extent.
        marker->length = std::max<std::int64_t>(length, 0);
        if (CErrorChain* error = readUnicodeString(marker->label, nameBytes, left))
            return QLX_PASS(error);
    }
    return nullptr;
}

} // namespace qlx
