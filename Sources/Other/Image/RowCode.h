// The row encoding of a layer's own pixel block, shared by its writer (the encoder), its checker
// (loading) and its readers (the drawing code):
//
//     u16 row count | u32 offset of each row's first run from the block start (0: row empty) | runs
//
// A row is a sequence of runs covering exactly the layer's width. A run header is one byte
// (length << 3 | kind, lengths 1..31) or, with bit 2 set, the two bytes of the little-endian u16
// (length << 3) | 4 | kind (lengths 32..8191). Payloads by kind, with bpp bytes per pixel and
// opaque pixels of opaqueBytes (4 for 4 bytes per pixel, else bpp - 1): transparent none;
// translucent length x bpp; opaque length x opaqueBytes; solid opaqueBytes once.
#pragma once

#include <cstdint>

namespace qlx::rowcode {

enum RunKind : int { kTransparent = 0, kTranslucent = 1, kOpaque = 2, kSolid = 3 };

constexpr int kMaxRunLength = 8191;
constexpr int kMaxShortRunLength = 31;
constexpr int kLongHeaderFlag = 4;
constexpr int kRowCountBytes = 2;
constexpr int kRowOffsetBytes = 4;

// Alpha thresholds of the classes: below 4 transparent, 254 and above opaque.
constexpr int kMinVisibleAlpha = 4;
constexpr int kMinOpaqueAlpha = 254;

constexpr int opaqueBytes(int bytesPerPixel) { return bytesPerPixel == 4 ? 4 : bytesPerPixel - 1; }

// Payload bytes per pixel of a kind and fixed payload bytes of a kind.
constexpr int perPixelBytes(int kind, int bytesPerPixel)
{
    return kind == kTranslucent ? bytesPerPixel : kind == kOpaque ? opaqueBytes(bytesPerPixel) : 0;
}
constexpr int fixedBytes(int kind, int bytesPerPixel) { return kind == kSolid ? opaqueBytes(bytesPerPixel) : 0; }
constexpr std::int64_t payloadBytes(int kind, int length, int bytesPerPixel)
{
    return std::int64_t(length) * perPixelBytes(kind, bytesPerPixel) + fixedBytes(kind, bytesPerPixel);
}

struct SRunHeader {
    int kind;
    int length;
    int headerBytes; // 1 or 2
};

// Decodes the header at bytes (which must hold two bytes when bit 2 of the first is set).
inline SRunHeader readRunHeader(const std::uint8_t* bytes)
{
    const int b0 = bytes[0];
    if (b0 & kLongHeaderFlag) {
        const int value = b0 | (int(bytes[1]) << 8);
        return {value & 3, value >> 3, 2};
    }
    return {b0 & 3, b0 >> 3, 1};
}

// Writes the header of a run into out (room for 2 bytes) and returns its byte count.
inline int writeRunHeader(std::uint8_t* out, int kind, int length)
{
    if (length <= kMaxShortRunLength) {
        out[0] = std::uint8_t(length << 3 | kind);
        return 1;
    }
    const int value = length << 3 | kLongHeaderFlag | kind;
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
    return 2;
}

// The offset of a row's first run, 0 for an empty row.
inline std::uint32_t rowOffset(const std::uint8_t* block, int row)
{
    const std::uint8_t* at = block + kRowCountBytes + kRowOffsetBytes * row;
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// Whether a block of byteCount bytes is a well-formed encoding of width x height pixels of
// bytesPerPixel: a row count equal to height, every offset inside the block, every row's runs of
// non-zero length summing to exactly width with their headers and payloads inside the block.
bool isValidBlock(const std::uint8_t* block, std::int64_t byteCount, int width, int height, int bytesPerPixel);

} // namespace qlx::rowcode
