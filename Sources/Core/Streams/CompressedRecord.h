// Constants of the compressed record, the framework's container for persisted binary data: a
// four-character id, the uncompressed size and an Adler-32 of the header's size fields, then one
// zlib stream (CInputStream::readCompressedData) or one LZ4 block with its packed size
// (CInputStream::readCompressedDataLZ4).
#pragma once

#include "Core/Streams/CInputStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace qlx {

// A record id: the four characters in reading order, taken as a little-endian 32-bit value.
constexpr std::int32_t makeRecordId(const char (&tag)[5])
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[0]))
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[1])) << 8
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[2])) << 16
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[3])) << 24);
}

inline constexpr std::int32_t recordIdAppData = makeRecordId("adat"); // an application-data item of raw bytes
inline constexpr std::int32_t recordIdList = makeRecordId("alst"); // an application-data item holding a list
inline constexpr std::int32_t recordIdString = makeRecordId("dstr"); // one string as writeString writes it
inline constexpr std::int32_t recordIdPreset = makeRecordId("aprs"); // a preset file
inline constexpr std::int32_t recordIdBank = makeRecordId("abnk"); // a bank file
inline constexpr std::int32_t recordIdTexture = 0; // an image texture's pixel block (LZ4 form)

inline constexpr int recordZlibLevel = 5;
inline constexpr int recordLZ4Level = 12;

// The largest uncompressed size a record may declare, so that a damaged or crafted header cannot
// make a reader reserve gigabytes. A string record holds its 4-byte length and at most
// CInputStream::kMaxStringByteCount bytes; no other record of the framework comes near 256 MB
// (settings, presets and banks are kilobytes, the largest texture a few megabytes).
inline constexpr std::int32_t maxStringRecordByteCount = 4 + CInputStream::kMaxStringByteCount;
inline constexpr std::int32_t maxRecordByteCount = 256 * 1024 * 1024;

constexpr std::int32_t maxRecordByteCountFor(std::int32_t id)
{
    return id == recordIdString ? maxStringRecordByteCount : maxRecordByteCount;
}

// The most a file of storedByteCount bytes holding one record (a settings item, a preset or bank
// file) may unpack to. The program's files unpack to less than 1 MB, at most ten times their
// stored size; one that declares more is damaged and is refused before the bytes it declares are
// reserved: deflate unpacks up to a thousandfold, so a small file could otherwise cost hundreds
// of megabytes.
constexpr std::int64_t maxUnpackedByteCountOf(std::int64_t storedByteCount)
{
    constexpr std::int64_t kAlwaysAllowedByteCount = 1 << 20;
    constexpr std::int64_t kMaxUnpackRatio = 32;
    return std::max(kAlwaysAllowedByteCount, storedByteCount * kMaxUnpackRatio);
}

// The header check: zlib's Adler-32 of the size fields exactly as stored (4 bytes in the zlib form,
// 8 in the LZ4 form), as a signed value.
inline std::int32_t computeRecordHeaderCheck(const std::uint8_t* sizeBytes, unsigned byteCount)
{
    return static_cast<std::int32_t>(adler32(adler32(0, Z_NULL, 0), sizeBytes, byteCount));
}

} // namespace qlx
