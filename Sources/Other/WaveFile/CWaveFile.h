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
#include "Other/WaveFile/WaveSampleCodec.h"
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
    // The five 16-bit loudness fields of version 2 in chunk order (loudness value, loudness range,
    // maximum true peak level, maximum momentary and maximum short-term loudness), carried as read.
    std::uint16_t loudness[5] = {};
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

    // Writing
    // An output starts as RIFF WAVE with a 28-byte "junk" chunk behind the file header, which the
    // finish overwrites with "ds64" when the file outgrows the 32-bit sizes (RF64, EBU Tech 3306).
    // Set the format fields, channelMask and the metadata first, then create, write, finish.

    // The sample format of an output from its bit depth (8, 16, 24, 32 or 64; 32 and 64 are
    // floating point, the others integers), with channelCount already set: isFloat, validBits,
    // containerBits (the bits rounded up to whole bytes) and bytesPerFrame.
    void setOutputBitDepth(std::int32_t bitDepth);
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

    // The broadcast extension chunk's body, without its header.
    [[nodiscard]] static CErrorChain* writeWAVEbext(COutputStream& stream, const CWaveBextInfo& info);
    // One INFO item: nothing for an empty text or one with characters above 255.
    [[nodiscard]] static CErrorChain* writeInfoItem(COutputStream& stream, const CFlexString& tag,
                                                    const CFlexString& text);

    // Metadata transfer
    // An output takes these over from its input before it is created, with its sampleRate set to
    // the target rate first: positions and lengths are converted from source.sampleRate to it,
    // halves away from zero. None of them fails; the target owns its copies.
    // The seven format fields.
    void copyFormat(const CWaveFile& source);
    // Replaces the markers; replaces the sampler and broadcast records when source has them.
    // Positions that count frames (markers, regions, loops) go from the source's rate to
    // frameRateHz, the rate of the frames the output holds; the broadcast time reference, a time
    // of day, goes to the header's rate (sampleRate).
    void copyMetadata(const CWaveFile& source, double frameRateHz);
    // The frames at the header's rate.
    void copyMetadata(const CWaveFile& source) { copyMetadata(source, sampleRate); }
    // Replaces the five text fields and every further text item.
    void copyTextFields(const CWaveFile& source);

    // Frames that travel through blockBuffer in one file read or write.
    static constexpr std::int32_t blockFrameCapacity = 16384;
    // The largest RIFF size (file size - 8) that stays RIFF; one byte more turns the file into RF64.
    static constexpr std::int64_t maxRiffSize = 0xFFFFFFFE;
    // The longest text item of a file, in bytes; a longer one fails the opening.
    static constexpr std::int64_t maxTextBytes = 131072;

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
    [[nodiscard]] CErrorChain* setSamplePos(std::int64_t frame);
    // The "fmt " chunk; the 40-byte extensible form when forced or when channelMask is not 0.
    [[nodiscard]] CErrorChain* writeWAVEFormat(bool forceExtensible);
    [[nodiscard]] CErrorChain* writeBextChunk();
    [[nodiscard]] CErrorChain* writeBlockFrames(std::int32_t frameCount);
    // The chunks behind the sample data; totalFrames is the output's frame count.
    [[nodiscard]] CErrorChain* writeMarkerChunks(std::int64_t totalFrames);
    [[nodiscard]] CErrorChain* writeInfoList();
    [[nodiscard]] CErrorChain* writeSamplerChunk(std::int64_t totalFrames);
    [[nodiscard]] CErrorChain* patchHeaderSizes(std::int64_t totalFrames);

    // Reading
    CFileReader reader;                        // used by openFile
    CPosInputStream* input = nullptr;          // reader, or the caller's stream; not owned
    WaveSampleDecoder sampleDecoder = nullptr; // chosen at opening for the stored format

    // Block transfer
    std::int64_t framePos = 0;            // reading: frames loaded into blockBuffer; writing: frames written
    CInlineBuf<std::uint8_t> blockBuffer; // room for blockFrameCapacity frames
    std::int32_t blockFrames = 0;         // reading: frames held in blockBuffer
    std::int32_t blockPos = 0;            // reading: frames handed out; writing: frames waiting

    // Writing
    CFileWriter writer;                        // used by createFile
    CPosOutputStream* output = nullptr;        // writer, or the caller's stream; not owned
    CInlineArray<CDitherState> ditherStates;   // one per channel of an integer output
    double sampleScale = 0;                    // 2^(validBits - 1)
    std::int32_t containerShift = 0;           // containerBits - validBits
    WaveSampleEncoder sampleEncoder = nullptr; // chosen at creation for the stored format
};

} // namespace qlx
