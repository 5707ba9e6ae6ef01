// The framing shared by the RIFF WAVE, RF64 and Wave64 readers and writers: four-character codes,
// the GUIDs of Wave64 and of the extensible format, and the bounds guard of every chunk reader.
// All numbers of these containers are little-endian.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CInputStream.h"

#include <cstdint>

namespace qlx {

// A four-character code as the number its bytes make when read as a little-endian u32.
constexpr std::uint32_t makeFourCC(const char (&code)[5])
{
    return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
        std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

// File signatures (the first four bytes).
constexpr std::uint32_t kRiffSignature = makeFourCC("RIFF");
constexpr std::uint32_t kRf64Signature = makeFourCC("RF64");
constexpr std::uint32_t kWave64Signature = makeFourCC("riff"); // first field of the Wave64 riff GUID
constexpr std::uint32_t kFormSignature = makeFourCC("FORM");

constexpr std::uint32_t kWaveFormType = makeFourCC("WAVE");
constexpr std::uint32_t kFmtChunkId = makeFourCC("fmt ");
constexpr std::uint32_t kDataChunkId = makeFourCC("data");
constexpr std::uint32_t kDs64ChunkId = makeFourCC("ds64");
constexpr std::uint32_t kBextChunkId = makeFourCC("bext");
constexpr std::uint32_t kListChunkId = makeFourCC("LIST");
constexpr std::uint32_t kCueChunkId = makeFourCC("cue ");
constexpr std::uint32_t kSmplChunkId = makeFourCC("smpl");
constexpr std::uint32_t kJunkChunkId = makeFourCC("junk");

// LIST types, their items and the cue purpose of a region.
constexpr std::uint32_t kInfoListType = makeFourCC("INFO");
constexpr std::uint32_t kAdtlListType = makeFourCC("adtl");
constexpr std::uint32_t kLabelItemId = makeFourCC("labl");
constexpr std::uint32_t kLtxtItemId = makeFourCC("ltxt");
constexpr std::uint32_t kRegionPurpose = makeFourCC("rgn ");

// The "fmt " chunk: format tags, and the extension of the extensible format (valid bits, speaker
// mask, sub-format GUID).
constexpr std::uint32_t kPcmFormatTag = 1;
constexpr std::uint32_t kFloatFormatTag = 3;
constexpr std::uint32_t kExtensibleFormatTag = 0xFFFE;
constexpr std::uint32_t kFormatExtensionBytes = 22;
constexpr std::int32_t kMaxChannelCount = 256;

// The "smpl" chunk: its fixed fields, then one record per loop.
constexpr std::int64_t kSamplerHeaderBytes = 36;
constexpr std::int64_t kSamplerLoopBytes = 24;

// RF64: the 32-bit size fields that defer to the "ds64" chunk.
constexpr std::uint32_t kRf64SizeInDs64 = 0xFFFFFFFF;

// Chunk identifiers that Wave64 chunks without a FourCC counterpart map to; every other
// unknown GUID maps to kUnknownChunkId.
constexpr std::uint64_t kUnknownChunkId = 0;
constexpr std::uint64_t kW64SummaryListChunkId = 1;
constexpr std::uint64_t kW64MarkerChunkId = 2;

constexpr std::int64_t kRiffChunkHeaderBytes = 8;
constexpr std::int64_t kW64ChunkHeaderBytes = 24;
constexpr std::int64_t kW64FileHeaderBytes = 24; // riff GUID and the u64 file size
constexpr std::int64_t kW64Alignment = 8;
constexpr std::int32_t kGUIDBytes = 16;
// More than any stream holds: form sizes are cut down to it so that offset sums cannot overflow.
constexpr std::int64_t kMaxFormBytes = std::int64_t(1) << 62;

// A GUID as the WAVE family stores it: u32, u16, u16 (little-endian), then eight bytes as they are.
struct CWaveGUID {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

constexpr CWaveGUID kW64RiffGuid = {0x66666972, 0x912E, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
constexpr CWaveGUID kW64ListGuid = {0x7473696C, 0x912F, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
constexpr CWaveGUID kW64WaveGuid = {0x65766177, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr CWaveGUID kW64FmtGuid = {0x20746D66, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr CWaveGUID kW64DataGuid = {0x61746164, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr CWaveGUID kW64BextGuid = {0x74786562, 0xACF3, 0x11D3, {0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr CWaveGUID kW64MarkerGuid = {0xABF76256, 0x392D, 0x11D2, {0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr CWaveGUID kW64SummaryListGuid = {0x925F94BC, 0x525A, 0x11D2, {0x86, 0xDC, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
// Sub-formats of the extensible format.
constexpr CWaveGUID kPcmSubFormatGuid = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr CWaveGUID kFloatSubFormatGuid = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

bool isSameGUID(const CWaveGUID& first, const CWaveGUID& second);
[[nodiscard]] CErrorChain* readGUID(CInputStream& stream, CWaveGUID& guid);
// The identifier the chunk walk dispatches on for a Wave64 chunk GUID.
std::uint64_t chunkIdFromW64Guid(const CWaveGUID& guid);

// The guard before every read of a chunk body: takes requiredBytes from left, or fails with the
// DataError message and leaves left unchanged. A negative requirement (a corrupt size) fails too.
[[nodiscard]] CErrorChain* checkDataLeft(std::int64_t& left, std::int64_t requiredBytes);

} // namespace qlx
