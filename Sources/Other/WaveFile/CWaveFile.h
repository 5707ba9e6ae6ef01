// One audio file, either read or written: the sample format, the metadata (text fields, cue
// points and regions, sampler data, broadcast extension), the stream with its position and the
// block buffer through which samples travel. Samples reach and leave the object as one array of
// doubles per channel, integers scaled so that full scale is 1.0.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CFileReader.h"
#include "Core/Streams/CFileWriter.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Streams/CPosInputStream.h"
#include "Core/Streams/CPosOutputStream.h"
#include "Core/Memory/CTreeMap.h"
#include "Other/CTrellimix.h" // CDitherState, the dither state of an integer output
#include "Other/WaveFile/WaveSampleEncoder.h"

#include <cstdint>
#include <memory>

namespace qlx {

// One cue point or region. Positions count sample frames while in memory; a RIFF cue chunk
// stores the block start in bytes, converted on reading and writing.
struct CWaveMarker : CPooled {
    std::int64_t id = 0;           // cue point identifier (u32 of the file); labels find their point by it
    std::int64_t position = 0;     // sample frame of the point
    std::int64_t chunkId = 0;      // FourCC of the chunk the point refers to, first character lowest
    std::int64_t blockStart = 0;   // frames
    std::int64_t sampleOffset = 0; // frames
    std::int64_t length = 0;       // region length in frames; 0 for a plain cue point
    CFlexString label;             // empty when none
};

// One sampler loop; each field holds a u32 of the file.
struct CWaveSamplerLoop {
    std::int64_t cuePointId;
    std::int64_t type;
    std::int64_t start;
    std::int64_t end;
    std::int64_t fraction;
    std::int64_t playCount;
};

// The sampler data; the first seven fields each hold a u32 of the file, in the chunk's order.
struct CWaveSamplerInfo : CPooled {
    std::int64_t manufacturer = 0;
    std::int64_t product = 0;
    std::int64_t samplePeriod = 0;
    std::int64_t midiUnityNote = 0;
    std::int64_t midiPitchFraction = 0;
    std::int64_t smpteFormat = 0;
    std::int64_t smpteOffset = 0;
    CInlineArray<CWaveSamplerLoop> loops;  // file order
    CInlineBuf<std::uint8_t> samplerData;  // the sampler-specific bytes behind the loops
};

// The broadcast-extension data.
struct CWaveBextInfo : CPooled {
    CFlexString description;
    CFlexString originator;
    CFlexString originatorReference;
    CFlexString originationDate;
    CFlexString originationTime;
    std::uint64_t timeReference = 0; // in samples
    std::int32_t version = 0;        // u16 of the file
    std::uint8_t umid[64] = {};      // raw unique material identifier
    // --- Metadata ---
    // The five 16-bit loudness fields of version 2 in chunk order (loudness value, loudness range,
    // maximum true peak level, maximum momentary and maximum short-term loudness), carried as read.
    std::uint16_t loudness[5] = {};
    // --- end of metadata ---
    CFlexString codingHistory;
};

// The abstract side of an audio file that block consumers see.
class CWaveFileBase : public CCheckedObject {
public:
    // Fills channels[c][0 .. framesRead) with the next frames; framesRead is -1 once the data is
    // exhausted (and for every call after that). On failure framesRead is not written.
    [[nodiscard]] virtual CErrorChain* readSamples(double* const* channels, std::int32_t maxFrames,
                                                   std::int32_t& framesRead) = 0;
};

// Owned by one thread (a conversion job's, or the user interface's for a probe); takes no lock.
// An object is used either as an input (open, read, close) or as an output (format and metadata
// set, create, write, finish), never both.
class CWaveFile : public CWaveFileBase {
public:
    CWaveFile();
    ~CWaveFile() override;
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Reading
    // Opens the file of that path (read access, existing files only) and parses its header.
    [[nodiscard]] CErrorChain* openFile(const CFlexString& path);
    // Parses a stream that the caller holds, standing at offset 0 where the container begins;
    // the object reads from it until closed but never owns or closes it.
    [[nodiscard]] CErrorChain* openStream(CPosInputStream& stream);
    [[nodiscard]] CErrorChain* readSamples(double* const* channels, std::int32_t maxFrames,
                                           std::int32_t& framesRead) override;
    // Closes the own reader's file (not a caller's stream) and drops the metadata; the format
    // fields keep their values. A close failure changes nothing else.
    [[nodiscard]] CErrorChain* closeFile();

    // Format: consistent after a successful open; set by the caller on an output.
    double sampleRate = 0;          // samples per second per channel
    std::int32_t channelCount = 0;  // 1 to 256
    std::int64_t frameCount = 0;    // whole frames of the sample data
    bool isFloat = false;           // IEEE floating point, else integers
    std::int32_t bytesPerFrame = 0; // all channels of one frame (the block align)
    std::int32_t containerBits = 0; // storage bits of one sample: 8, 16, 24, 32 (integer), 32, 64 (float)
    std::int32_t validBits = 0;     // significant bits, at most containerBits
    std::int64_t channelMask = 0;   // speaker positions of the extensible format; 0 when none

    // Metadata
    CFlexString infoName;      // "INAM"
    CFlexString infoEngineer;  // "IENG"
    CFlexString infoCopyright; // "ICOP"
    CFlexString infoComment;   // "ICMT"
    CFlexString infoSoftware;  // "ISFT"
    CTreeMap<CFlexString, CFlexString> extraInfo; // every other text item: tag -> text
    COwnedArray<CWaveMarker> markers;             // in the order read or copied
    std::unique_ptr<CWaveSamplerInfo> samplerInfo; // null when the file has none
    std::unique_ptr<CWaveBextInfo> bextInfo;       // null when the file has none

    // Sample data: input, offset of its first byte; output, offset of the "data" chunk header.
    std::int64_t dataOffset = 0;
    std::int64_t dataSize = 0; // bytes
    bool isLittleEndian = true; // sample bytes least significant first
    bool isUnsigned8 = true;    // 8-bit samples unsigned around 128

private:
    // Header walk (each reader takes its body's byte count by value and may stop anywhere in it;
    // the walk seeks to the next chunk by itself).
    [[nodiscard]] CErrorChain* readWAVE(std::int64_t& formLeft);
    [[nodiscard]] CErrorChain* readChunkHeader(std::int64_t& containerLeft, std::uint64_t& chunkId,
                                               std::int64_t& bodySize, std::int64_t& nextHeaderOffset,
                                               bool countPadByte);
    [[nodiscard]] CErrorChain* readWAVEds64(std::int64_t bodySize, std::int64_t& riffSize, std::int64_t& ds64DataSize);
    [[nodiscard]] CErrorChain* readWAVEFormat(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* checkFormat();
    // Metadata chunk readers. The broadcast extension's is defined beside its writer.
    [[nodiscard]] CErrorChain* readWAVEbext(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* setSamplePos(std::int64_t frame);

    // --- AIFF ---
    // AIFF and AIFF-C (the Interchange File Format's "FORM", big-endian throughout), handed over
    // by the opening behind the "FORM" signature. The walk takes the format from "COMM", the
    // place of the samples from "SSND" and four texts; every other chunk is passed over.
    [[nodiscard]] CErrorChain* openAIFF();
    [[nodiscard]] CErrorChain* readAIFF(std::int64_t& formLeft);
    [[nodiscard]] CErrorChain* readAIFFChunkHeader(std::int64_t& formLeft, std::uint32_t& chunkId,
                                                   std::int64_t& bodySize, std::int64_t& nextHeaderOffset);
    [[nodiscard]] CErrorChain* readAIFFFormat(std::int64_t bodySize, std::uint32_t formType);
    [[nodiscard]] CErrorChain* readAIFFSoundData(std::int64_t bodySize);
    // --- end of AIFF ---

    // Walk state
    bool formatSeen = false;
    bool dataSeen = false;
    bool useDs64Sizes = false; // RF64 with RIFF size 0xFFFFFFFF: sizes come from "ds64"
    bool ds64Seen = false;
    bool isWave64 = false;
    CFileReader reader;               // used by openFile
    CPosInputStream* input = nullptr; // reader, or the caller's stream; not owned
    std::int64_t parsePos = 0;        // offset where the walk holds the stream to stand

    // Block transfer
    std::int64_t framePos = 0;            // reading: frames loaded into blockBuffer; writing: frames written
    CInlineBuf<std::uint8_t> blockBuffer; // room for blockFrameCapacity frames
    std::int32_t blockFrames = 0;         // reading: frames held in blockBuffer
    std::int32_t blockPos = 0;            // reading: frames handed out; writing: frames waiting

public:
    // Frames that travel through blockBuffer in one file read or write.
    static constexpr std::int32_t blockFrameCapacity = 16384;

    // --- Writing ---
    // An output starts as RIFF WAVE with a 28-byte "junk" chunk behind the file header, which the
    // finish overwrites with "ds64" when the file outgrows the 32-bit sizes (RF64, EBU Tech 3306).
    // Set the format fields, channelMask and the metadata first, then create, write, finish.

    // Creates the file of that path (an existing one is emptied) and writes everything in front of
    // the samples; integer output seeds one dither generator per channel.
    [[nodiscard]] CErrorChain* createFile(const CFlexString& path);
    // The same on a stream that the caller holds, empty and standing at offset 0; the object writes
    // to it until finished but never closes it.
    [[nodiscard]] CErrorChain* createStream(CPosOutputStream& stream);
    // Appends numFrames frames (0 or less writes nothing) from channels[c][0 .. numFrames) of every
    // channel: float output as it comes, integer output dithered, rounded and clamped. The stored
    // bytes do not depend on how the frames are split into calls.
    [[nodiscard]] CErrorChain* writeSamples(const double* const* channels, std::int32_t numFrames);
    // Writes the waiting frames and the metadata chunks, fills in the header sizes (switching to
    // RF64 when needed) and closes an own file. Once per output, also for a cancelled one.
    [[nodiscard]] CErrorChain* finishFile();

    // The largest RIFF size (file size - 8) that stays RIFF; one byte more turns the file into RF64.
    static constexpr std::int64_t maxRiffSize = 0xFFFFFFFE;

    // The broadcast extension chunk's body, without its header.
    [[nodiscard]] static CErrorChain* writeWAVEbext(COutputStream& stream, const CWaveBextInfo& info);
    // One INFO item: nothing for an empty text or one with characters above 255.
    [[nodiscard]] static CErrorChain* writeInfoItem(COutputStream& stream, const CFlexString& tag,
                                                    const CFlexString& text);

private:
    // The "fmt " chunk; the 40-byte extensible form when forced or when channelMask is not 0.
    [[nodiscard]] CErrorChain* writeWAVEFormat(bool forceExtensible);
    [[nodiscard]] CErrorChain* writeBextChunk();
    [[nodiscard]] CErrorChain* writeBlockFrames(std::int32_t frameCount);
    // The chunks behind the sample data; totalFrames is the output's frame count.
    [[nodiscard]] CErrorChain* writeMarkerChunks(std::int64_t totalFrames);
    [[nodiscard]] CErrorChain* writeInfoList();
    [[nodiscard]] CErrorChain* writeSamplerChunk(std::int64_t totalFrames);
    [[nodiscard]] CErrorChain* patchHeaderSizes(std::int64_t totalFrames);
    // A fixed-width text of the broadcast chunk: takes width bytes from bytesLeft, keeps those before
    // the first zero byte.
    [[nodiscard]] CErrorChain* readBWFString(CFlexString& text, std::int64_t width, std::int64_t& bytesLeft);

    CFileWriter writer;                      // used by createFile
    CPosOutputStream* output = nullptr;      // writer, or the caller's stream; not owned
    CInlineArray<CDitherState> ditherStates; // one per channel of an integer output
    double sampleScale = 0;                  // 2^(validBits - 1)
    std::int32_t containerShift = 0;         // containerBits - validBits
    WaveSampleEncoder sampleEncoder = nullptr; // chosen at creation for the stored format
    // --- end of writing ---

    // --- Metadata ---
public:
    // An output takes these over from its input before it is created, with its sampleRate set to
    // the target rate first: positions and lengths are converted from source.sampleRate to it,
    // halves away from zero. None of them fails; the target owns its copies.
    // The seven format fields.
    void copyFormat(const CWaveFile& source);
    // Replaces the markers; replaces the sampler and broadcast records when source has them.
    void copyMetadata(const CWaveFile& source);
    // Replaces the five text fields and every further text item.
    void copyTextFields(const CWaveFile& source);

    // The longest text item of a file, in bytes; a longer one fails the opening.
    static constexpr std::int64_t maxTextBytes = 131072;

private:
    // Readers of the metadata chunks and of the items of a LIST chunk; sizes count body bytes.
    [[nodiscard]] CErrorChain* readWAVEcue(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readWAVEListADTLlabl(std::int64_t itemSize);
    [[nodiscard]] CErrorChain* readWAVEListADTLltxt(std::int64_t itemSize);
    [[nodiscard]] CErrorChain* readWAVELIST(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readWAVEsmpl(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readW64SummaryList(std::int64_t bodySize);
    [[nodiscard]] CErrorChain* readW64Marker(std::int64_t bodySize);
    // Exactly byteCount bytes (0 to maxTextBytes) into text as 8-bit characters, cut at the first
    // NUL byte; the earlier text and its width are dropped.
    [[nodiscard]] CErrorChain* readText(CFlexString& text, std::int32_t byteCount);
    // byteCount bytes of UTF-16 (low byte first) taken from bytesLeft, up to the first zero unit:
    // 8-bit while every unit is below 256, else UTF-16. The lone byte of an odd count is dropped.
    [[nodiscard]] CErrorChain* readUnicodeString(CFlexString& text, std::uint32_t byteCount, std::int64_t& bytesLeft);
    // Stores a copy of text in the field of its tag ("INAM", "IENG", "ICOP", "ICMT", "ISFT") or
    // else in extraInfo.
    void setInfoText(const CFlexString& tag, const CFlexString& text);
    // The first marker whose id has these 32 bits, or null.
    CWaveMarker* findMarker(std::uint32_t id) const;
    // The tag of a text item: the four bytes of its id in file order.
    static CFlexString makeTag(std::uint32_t fourCC);
    // --- end of metadata ---
};

} // namespace qlx
