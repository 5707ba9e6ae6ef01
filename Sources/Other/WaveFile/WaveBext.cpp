// The broadcast extension chunk ("bext", EBU Tech 3285): reading it into the file's broadcast
// record and writing the record back as the body of an output's chunk. Every version is read and
// written with one layout; the loudness fields of version 2 travel with the record.
#include "Other/WaveFile/CChunkWriter.h"
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

namespace qlx {

namespace {

// The fixed-width texts in the order of the body, with their widths in bytes.
constexpr std::uint32_t descriptionBytes = 256;
constexpr std::uint32_t originatorBytes = 32;
constexpr std::uint32_t originatorReferenceBytes = 32;
constexpr std::uint32_t originationDateBytes = 10;
constexpr std::uint32_t originationTimeBytes = 8;
constexpr std::int32_t umidBytes = 64;
// Loudness values (five 16-bit fields) and the reserved bytes behind them.
constexpr std::int32_t loudnessAndReservedBytes = 190;
constexpr std::int32_t reservedBytes = 180;

// A text in a field of width bytes: its bytes and zero fill, or its first width bytes when it
// fills the field (then with no terminating zero).
void writeFixedWidth(CChunkWriter& out, const CFlexString& text, std::uint32_t width)
{
    const std::int32_t textBytes = std::min<std::int32_t>(text.length(), std::int32_t(width));
    out.text(text, textBytes).zeros(std::int32_t(width) - textBytes);
}

} // namespace

CErrorChain* CWaveHeaderReader::readBWFString(CFlexString& text, std::int64_t width, std::int64_t& bytesLeft)
{
    if (width == 0) {
        text.setNarrow("", 0);
        return nullptr;
    }
    if (width > CWaveFile::maxTextBytes)
        return QLX_ERROR("@qlxstr_CWaveFile_readBWFString_StringTooLong Invalid or unsupported textual string detected "
                         "(l=%1).",
                         (long long)width);
    if (CErrorChain* error = checkDataLeft(bytesLeft, width))
        return QLX_PASS(error);
    CInlineBuf<char> bytes; // short fields stay inside the buffer object
    bytes.allocate(std::int32_t(width));
    if (CErrorChain* error = mInput.read(bytes.data(), std::int32_t(width)))
        return QLX_PASS(error);
    std::int32_t textBytes = 0;
    while (textBytes < std::int32_t(width) && bytes[textBytes] != 0)
        ++textBytes;
    text.setNarrow(bytes.data(), textBytes);
    return nullptr;
}

CErrorChain* CWaveHeaderReader::readWAVEbext(std::int64_t bodySize)
{
    mFile.bextInfo = std::make_unique<CWaveBextInfo>(); // the last chunk of a file wins
    CWaveBextInfo& info = *mFile.bextInfo;
    std::int64_t left = bodySize;
    const struct {
        CFlexString* text;
        std::uint32_t width;
    } fields[] = {{&info.description, descriptionBytes},
                  {&info.originator, originatorBytes},
                  {&info.originatorReference, originatorReferenceBytes},
                  {&info.originationDate, originationDateBytes},
                  {&info.originationTime, originationTimeBytes}};
    for (const auto& field : fields)
        if (CErrorChain* error = readBWFString(*field.text, field.width, left))
            return QLX_PASS(error);

    std::uint32_t timeLow = 0, timeHigh = 0;
    CErrorChain* error = readFields32(left, timeLow, timeHigh);
    if (error)
        return QLX_PASS(error);
    info.timeReference = std::uint64_t(timeHigh) << 32 | timeLow;

    std::uint16_t version = 0;
    if ((error = checkDataLeft(left, 2)) || (error = mInput.read16(version)))
        return QLX_PASS(error);
    info.version = version;
    if ((error = checkDataLeft(left, umidBytes)) || (error = mInput.read(info.umid, umidBytes)))
        return QLX_PASS(error);
    if ((error = checkDataLeft(left, loudnessAndReservedBytes)))
        return QLX_PASS(error);
    for (std::uint16_t& loudness : info.loudness)
        if ((error = mInput.read16(loudness)))
            return QLX_PASS(error);
    if ((error = mInput.skip(reservedBytes)))
        return QLX_PASS(error);

    // The coding history takes the rest of the body.
    if ((error = readBWFString(info.codingHistory, left, left)))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CWaveFile::writeWAVEbext(COutputStream& stream, const CWaveBextInfo& info)
{
    CChunkWriter out(stream);
    writeFixedWidth(out, info.description, descriptionBytes);
    writeFixedWidth(out, info.originator, originatorBytes);
    writeFixedWidth(out, info.originatorReference, originatorReferenceBytes);
    writeFixedWidth(out, info.originationDate, originationDateBytes);
    writeFixedWidth(out, info.originationTime, originationTimeBytes);
    out.u64(info.timeReference).u16(std::uint32_t(info.version)).bytes(info.umid, umidBytes);
    for (const std::uint16_t loudness : info.loudness)
        out.u16(loudness);
    out.zeros(reservedBytes).text(info.codingHistory, info.codingHistory.length());
    if (CErrorChain* error = out.takeError())
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
