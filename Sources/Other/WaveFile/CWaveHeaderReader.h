// The header walk of an input: detects the container behind the signature (RIFF WAVE, RF64,
// Wave64, AIFF and AIFF-C), hands each known chunk to its reader and fills the file's format
// fields, metadata and the place of its samples. Lives for one opening, on the opening's thread.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CPosInputStream.h"
#include "Core/Text/CFlexString.h"
#include "Other/WaveFile/RiffChunks.h"

#include <cstdint>

namespace qlx {

class CWaveFile;
struct CWaveMarker;

class CWaveHeaderReader {
public:
    // input stands at offset 0, where the container begins.
    CWaveHeaderReader(CWaveFile& file, CPosInputStream& input) : mFile(file), mInput(input) {}
    CWaveHeaderReader(const CWaveHeaderReader&) = delete;
    CWaveHeaderReader& operator=(const CWaveHeaderReader&) = delete;

    // Walks the whole header; fails on an unknown signature, on damage that no reader survives and
    // when no accepted format or no sample data was found.
    [[nodiscard]] CErrorChain* readHeader();

private:
    // RIFF WAVE, RF64 and Wave64 (each reader takes its body's byte count by value and may stop
    // anywhere in it; the walk seeks to the next chunk by itself).
    [[nodiscard]] CErrorChain* readWAVE(std::int64_t& formLeft);
    [[nodiscard]] CErrorChain* readChunkHeader(std::int64_t& containerLeft, std::uint64_t& chunkId,
                                               std::int64_t& bodySize, std::int64_t& nextHeaderOffset,
                                               bool countPadByte);
    [[nodiscard]] CErrorChain* readWAVEds64(std::int64_t bodySize, std::int64_t& riffSize, std::int64_t& ds64DataSize);
    [[nodiscard]] CErrorChain* readWAVEFormat(std::int64_t bodySize);
    // The bit depths every container accepts; sets formatSeen.
    [[nodiscard]] CErrorChain* checkFormat();

    // AIFF and AIFF-C (the Interchange File Format's "FORM", big-endian throughout), behind the
    // "FORM" signature. The walk takes the format from "COMM", the place of the samples from
    // "SSND" and four texts; every other chunk is passed over.
    [[nodiscard]] CErrorChain* openAIFF();
    [[nodiscard]] CErrorChain* readAIFF(std::int64_t& formLeft);
    [[nodiscard]] CErrorChain* readAIFFChunkHeader(std::int64_t& formLeft, std::uint32_t& chunkId,
                                                   std::int64_t& bodySize, std::int64_t& nextHeaderOffset);
    [[nodiscard]] CErrorChain* readAIFFFormat(std::int64_t bodySize, std::uint32_t formType);
    [[nodiscard]] CErrorChain* readAIFFSoundData(std::int64_t bodySize);

    // Metadata chunks and the items of a LIST chunk; sizes count body bytes.
    [[nodiscard]] CErrorChain* readWAVEbext(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readWAVEcue(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readWAVEListADTLlabl(std::int64_t itemSize);
    [[nodiscard]] CErrorChain* readWAVEListADTLltxt(std::int64_t itemSize);
    [[nodiscard]] CErrorChain* readWAVELIST(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readWAVEsmpl(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readW64SummaryList(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readW64Marker(std::int64_t bodySize);

    // The opening of most chunk readers: takes 4 bytes per field from left (failing with the
    // DataError message when they are not there) and reads the fields as little-endian u32, in order.
    template <class... Fields>
    [[nodiscard]] CErrorChain* readFields32(std::int64_t& left, Fields&... fields);
    // A fixed-width text of the broadcast chunk: takes width bytes from bytesLeft, keeps those
    // before the first zero byte.
    [[nodiscard]] CErrorChain* readBWFString(CFlexString& text, std::int64_t width, std::int64_t& bytesLeft);
    // Exactly byteCount bytes (0 to CWaveFile::maxTextBytes) into text as 8-bit characters, cut at
    // the first NUL byte; the earlier text and its width are dropped.
    [[nodiscard]] CErrorChain* readText(CFlexString& text, std::int32_t byteCount);
    // byteCount bytes of UTF-16 (low byte first) taken from bytesLeft, up to the first zero unit:
    // 8-bit while every unit is below 256, else UTF-16. The lone byte of an odd count is dropped.
    [[nodiscard]] CErrorChain* readUnicodeString(CFlexString& text, std::uint32_t byteCount, std::int64_t& bytesLeft);
    // Stores a copy of text in the field of its tag ("INAM", "IENG", "ICOP", "ICMT", "ISFT") or
    // else in the file's extraInfo.
    void setInfoText(const CFlexString& tag, const CFlexString& text);
    // The first marker whose id has these 32 bits, or null.
    CWaveMarker* findMarker(std::uint32_t id) const;
    // The tag of a text item: the four bytes of its id in file order.
    static CFlexString makeTag(std::uint32_t fourCC);
    // A chunk the walk does not read goes to the debug log with its place and size.
    void logPassedOver(std::uint64_t chunkId, std::int64_t bodySize) const;

    CWaveFile& mFile;
    CPosInputStream& mInput;
    bool mFormatSeen = false;
    bool mDataSeen = false;
    bool mUseDs64Sizes = false; // RF64 with RIFF size 0xFFFFFFFF: sizes come from "ds64"
    bool mDs64Seen = false;
    bool mIsWave64 = false;
    std::int64_t mParsePos = 0; // offset where the walk holds the stream to stand
};

template <class... Fields>
CErrorChain* CWaveHeaderReader::readFields32(std::int64_t& left, Fields&... fields)
{
    if (CErrorChain* error = checkDataLeft(left, 4 * std::int64_t(sizeof...(Fields))))
        return QLX_PASS(error);
    CErrorChain* error = nullptr;
    ((error = error ? error : mInput.read32(fields)), ...);
    return error ? QLX_PASS(error) : nullptr;
}

} // namespace qlx
