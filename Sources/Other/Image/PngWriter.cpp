// A PNG file: signature, IHDR, one IDAT, IEND; 8-bit RGB or RGBA, filter-0 rows, a CRC-32 over each chunk.
#include "Other/Image/PngWriter.h"

#include "Core/Memory/CInlineBuf.h"
#include "Core/Streams/COutputZipStream.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <array>

namespace qlx {

namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::int32_t kMaxSide = 65535;
constexpr std::uint8_t kBitDepth = 8, kColorTypeRgb = 2, kColorTypeRgba = 6;
constexpr std::int32_t kChunkBytes = 1 << 16;
constexpr int kCompressionLevel = 6; // zlib's default

// The chunk CRC: CRC-32 of ISO 3309 (polynomial 0xEDB88320, reflected), by a table of 256 entries.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Each pass shifts out one bit of the index and folds in the polynomial when that bit was
        // 1. For n = 128 seven shifts bring c to 1 and the eighth gives 0xEDB88320, so that is
        // entry 128.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32Of(const std::uint8_t* bytes, std::size_t count)
{
    // Starting from all ones makes leading zero bytes count; the closing exclusive-or inverts the
    // result again, so an empty range gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t index = 0; index < count; ++index)
        crc = kCrcTable[(crc ^ bytes[index]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Highest byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// Length, type, data and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t byteCount)
{
    // The length counts the data alone, without the type or the CRC.
    putBigEndian(out, std::uint32_t(byteCount));
    // Marks where the type begins, because the CRC leaves out the length field just written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    // For IEND data is null and byteCount 0, an empty range that appends nothing.
    out.insert(out.end(), data, data + byteCount);
    // The address is taken only now because the inserts above may have moved the vector's storage.
    // The CRC is complete before putBigEndian appends its first byte.
    putBigEndian(out, crc32Of(out.data() + start, out.size() - start));
}

// Compresses the whole image before touching out, so out keeps its old contents when an error is
// returned.
CErrorChain* encodePng(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t strideBytes,
                       bool hasAlpha, std::vector<std::uint8_t>& out)
{
    // The side limits are tested first, so 4 x width is at most 262140 and cannot overflow. A
    // negative stride fails here as well.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || strideBytes < 4 * width)
        return QLX_ERROR("@qlxstr_encodePng_Size Invalid image size %1 x %2 (stride %3 bytes) for a PNG image.",
                         width, height, strideBytes);
    // Declared outside the block so that it outlives the zip stream writing into it.
    CWriteSeqBuffer deflated(kChunkBytes);
    {
        COutputZipStream zip;
        if (CErrorChain* error = zip.open(deflated, kCompressionLevel))
            return QLX_PASS(error);
        const std::size_t channels = hasAlpha ? 4 : 3;
        // The vector starts zeroed and the loop writes from index 1 on, so byte 0 stays the filter
        // type for each row. An RGB row 2 pixels wide takes 1 + 3 x 2 = 7 bytes.
        std::vector<std::uint8_t> row(1 + channels * std::size_t(width)); // filter type 0, then R, G, B (, A)
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* source = pixels + std::size_t(y) * strideBytes;
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t* target = &row[1 + channels * x];
                // Red and blue change places between the bitmap's order and PNG's.
                target[0] = source[4 * x + 2];
                target[1] = source[4 * x + 1];
                target[2] = source[4 * x];
                if (hasAlpha)
                    target[3] = source[4 * x + 3];
            }
            if (CErrorChain* error = zip.write(row.data(), std::int32_t(row.size())))
                return QLX_PASS(error);
        }
        // Closing ends the zlib stream, so it must succeed before the bytes are taken below.
        if (CErrorChain* error = zip.close())
            return QLX_PASS(error);
    }
    CInlineBuf<std::uint8_t> stream;
    deflated.takeData(stream);

    out.clear();
    out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    // With the two sides this makes the 13 bytes of an IHDR: 4 + 4 + 5.
    header.insert(header.end(), {kBitDepth, hasAlpha ? kColorTypeRgba : kColorTypeRgb, 0, 0, 0}); // deflate, adaptive filters, no interlace
    putChunk(out, "IHDR", header.data(), header.size());
    putChunk(out, "IDAT", stream.data(), std::size_t(stream.size()));
    putChunk(out, "IEND", nullptr, 0);
    return nullptr;
}

} // namespace

CErrorChain* encodePngRgb(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t strideBytes, std::vector<std::uint8_t>& out)
{
    return encodePng(pixels, width, height, strideBytes, false, out);
}

CErrorChain* encodePngRgba(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                           std::int32_t strideBytes, std::vector<std::uint8_t>& out)
{
    return encodePng(pixels, width, height, strideBytes, true, out);
}

} // namespace qlx
