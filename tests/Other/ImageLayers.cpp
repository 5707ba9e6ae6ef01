// Image layers: the row encoding as the encoder writes it, its tone, the unpacked form for the
// atlas, and the layer records with their checks.
#include "ImageTestSupport.h"

#include "Core/Memory/CBlockPool.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Other/Image/CImageLayer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imagetest;
using qlx::CImageLayer;

namespace {

// Encodes a 32-bit picture as a layer of bytesPerPixel own pixels and returns its block.
Bytes encodeBlock(const Bytes& pixels, int width, int height, int bytesPerPixel, int bitsPerPixel = 32)
{
    CImageLayer layer;
    layer.encode(0, pixels.data(), width, height, bitsPerPixel, 0, 0, 0, 0, 0, 0.0, bytesPerPixel, -2.0, false, 0, -1);
    return toBytes(layer.getPixelBlock(), layer.getPixelBlockByteCount());
}

Bytes runsOfRow(const Bytes& block) { return Bytes(block.begin() + 6, block.end()); }

Bytes repeat(int count, std::initializer_list<std::uint8_t> pixel)
{
    Bytes out;
    for (int index = 0; index < count; ++index)
        out.insert(out.end(), pixel);
    return out;
}

// What the encoding keeps of a picture: alpha below 4 transparent (all zero), 254 and above 255.
Bytes classified(Bytes pixels)
{
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        if (pixels[at + 3] < 4)
            std::fill(&pixels[at], &pixels[at] + 4, 0);
        else if (pixels[at + 3] >= 254)
            pixels[at + 3] = 255;
    }
    return pixels;
}

} // namespace

TEST(RowEncoding, ExampleRowAndRunHeaders)
{
    // Two transparent pixels, two opaque red ones, one grey at alpha 0x80.
    const Bytes row = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0x40, 0x40, 0x40, 0x80};
    const Bytes block = encodeBlock(row, 5, 1, 4);
    EXPECT_EQ(block, (Bytes{1, 0, 6, 0, 0, 0, 0x10, 0x13, 0, 0, 0xFF, 0xFF, 0x09, 0x40, 0x40, 0x40, 0x80}));
    EXPECT_EQ(decodeBlock(block, 5, 1, 4), row);

    Bytes differing;
    for (int index = 0; index < 31; ++index)
        differing.insert(differing.end(), {std::uint8_t(index), 0, 0, 255});
    const struct {
        const char* name;
        Bytes pixels;
        int width;
        Bytes runs; // the start of the row's runs
    } cases[] = {
        // A row that only ends with a transparent run keeps it as a header without payload.
        {"solid 1, transparent 1", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 2, {0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0x08}},
        {"opaque 31", differing, 31, {0xFA, 0, 0, 0, 0xFF, 1, 0, 0, 0xFF}},
        {"translucent 32", repeat(32, {1, 2, 3, 100}), 32, {0x05, 0x01, 1, 2, 3, 100}},
        {"solid 8191", repeat(8191, {9, 9, 9, 255}), 8191, {0xFF, 0xFF, 9, 9, 9, 0xFF}},
    };
    for (const auto& c : cases) {
        const Bytes runs = runsOfRow(encodeBlock(c.pixels, c.width, 1, 4));
        ASSERT_GE(runs.size(), c.runs.size()) << c.name;
        EXPECT_EQ(Bytes(runs.begin(), runs.begin() + c.runs.size()), c.runs) << c.name;
        EXPECT_EQ(decodeBlock(encodeBlock(c.pixels, c.width, 1, 4), c.width, 1, 4), classified(c.pixels)) << c.name;
    }
}

TEST(RowEncoding, LongRowsAreCutIntoRunsOf8191)
{
    Bytes pixels;
    for (int index = 0; index < 20000; ++index)
        pixels.insert(pixels.end(), {std::uint8_t(index), std::uint8_t(index >> 8), 1, 255});
    const Bytes block = encodeBlock(pixels, 20000, 1, 4);
    std::vector<int> lengths;
    for (std::size_t at = 6; at < block.size();) {
        const int value = block[at] | block[at + 1] << 8;
        ASSERT_EQ(value & 7, 4 | 2);
        lengths.push_back(value >> 3);
        at += 2 + 4 * std::size_t(value >> 3);
    }
    EXPECT_EQ(lengths, (std::vector<int>{8191, 8191, 3618}));
    EXPECT_EQ(decodeBlock(block, 20000, 1, 4), pixels);
}

TEST(RowEncoding, AlphaClassesAndPixelFormats)
{
    // Alpha 3 transparent, 4 and 253 translucent, 254 opaque (stored as 255, or not stored).
    const Bytes pixels = {5, 6, 7, 3, 5, 6, 7, 4, 5, 6, 7, 253, 5, 6, 7, 254};
    EXPECT_EQ(runsOfRow(encodeBlock(pixels, 4, 1, 4)),
              (Bytes{0x08, 0x11, 5, 6, 7, 4, 5, 6, 7, 253, 0x0B, 5, 6, 7, 255}));
    EXPECT_EQ(runsOfRow(encodeBlock(pixels, 4, 1, 2)), (Bytes{0x08, 0x11, 5, 4, 5, 253, 0x0B, 5}));
    // With one byte per pixel every opaque run is solid and has no payload.
    EXPECT_EQ(runsOfRow(encodeBlock(pixels, 4, 1, 1)), (Bytes{0x08, 0x11, 4, 253, 0x0B}));

    // Round trips of fixed pictures in every format keep what the classes keep.
    for (int bytesPerPixel : {1, 2, 4}) {
        const Bytes picture = patternPixels(37, 23, 7u + bytesPerPixel);
        Bytes expected = classified(picture);
        for (std::size_t at = 0; at < expected.size(); at += 4) {
            if (expected[at + 3] == 0)
                continue;
            if (bytesPerPixel == 1)
                expected[at] = expected[at + 1] = expected[at + 2] = 255;
            else if (bytesPerPixel == 2)
                expected[at + 1] = expected[at + 2] = expected[at];
        }
        const Bytes decoded = decodeBlock(encodeBlock(picture, 37, 23, bytesPerPixel), 37, 23, bytesPerPixel);
        ASSERT_EQ(decoded.size(), expected.size()) << bytesPerPixel;
        for (std::size_t at = 0; at < expected.size(); ++at)
            ASSERT_EQ(decoded[at], expected[at]) << bytesPerPixel << " at byte " << at;
    }
}

TEST(RowEncoding, EmptyRowsAndDegenerateSizes)
{
    // A row transparent throughout has offset 0 and no bytes.
    Bytes pixels = repeat(3, {0, 0, 0, 0});
    const Bytes opaqueRow = repeat(3, {1, 1, 1, 255});
    pixels.insert(pixels.end(), opaqueRow.begin(), opaqueRow.end());
    EXPECT_EQ(encodeBlock(pixels, 3, 2, 4), (Bytes{2, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0x1B, 1, 1, 1, 255}));
    // width 0: every offset 0; height 0: the row count only.
    Bytes widthZero(2 + 4 * 3, 0);
    widthZero[0] = 3;
    EXPECT_EQ(encodeBlock({}, 0, 3, 2), widthZero);
    EXPECT_EQ(encodeBlock({}, 5, 0, 2), (Bytes{0, 0}));
    // A 24-bit source has no alpha: only opaque and solid runs.
    const Bytes rgb = {1, 2, 3, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(runsOfRow(encodeBlock(rgb, 3, 1, 4, 24)), (Bytes{0x1A, 1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(LayerEncoding, ToneAndVariants)
{
    // A 32-bit source: the mean of byte 0 over up to 6 x 6 pixels from (1, 1), rounded half away.
    Bytes pixels(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[(y * 8 + x) * 4] = std::uint8_t(x == 0 || y == 0 || x == 7 || y == 7 ? 0 : (x + y) % 2 ? 101 : 100);
    const struct {
        int width, height, bitsPerPixel, tone;
        std::uint32_t expected;
    } cases[] = {{8, 8, 32, -1, 101}, {1, 8, 32, -1, 255}, {8, 8, 24, -1, 0}, {0, 0, 24, -1, 255}, {8, 8, 32, 17, 17}};
    for (const auto& c : cases) {
        CImageLayer layer;
        layer.encode(3, pixels.data(), c.width, c.height, c.bitsPerPixel, 0, 0, 0, 0, 0, 0.0, 2, -1.0, false, 8 * 4,
                     c.tone);
        EXPECT_EQ(layer.mTone, c.expected) << c.width << "x" << c.height << " at " << c.bitsPerPixel;
        EXPECT_EQ(layer.getColorSlot(), 3u);
    }
    // Variant mode fills the variant of exactly that scale; the layer itself stays empty.
    CImageLayer layer;
    layer.encode(0, pixels.data(), 8, 8, 32, -3, 4, 2, 1, 10, 9.5, 4, 2.0, false, 0, -1);
    layer.encode(0, pixels.data(), 4, 4, 32, 0, 0, 0, 0, 0, 0.0, 4, 1.0, false, 32, -1);
    ASSERT_EQ(layer.getVariants().count(), 2);
    EXPECT_EQ(layer.mWidth, 0);
    const qlx::CImageLayerData& variant = layer.getVariants().find(2.0)->value;
    EXPECT_EQ(variant.mX, -3);
    EXPECT_EQ(variant.mAlignment, 10u);
    EXPECT_EQ(variant.mInvScale, 0.5);
    EXPECT_EQ(variant.mAdvance, 9.5);
}

TEST(LayerEncoding, UnpackedFormsForTheAtlas)
{
    const Bytes bgra = {1, 2, 3, 40, 5, 6, 7, 80};
    const Bytes bgr = {1, 2, 3, 5, 6, 7};
    const struct {
        const Bytes* source;
        int bitsPerPixel, bytesPerPixel;
        Bytes expected;
    } cases[] = {
        {&bgr, 24, 1, {1, 5}}, {&bgr, 24, 2, {1, 255, 5, 255}}, {&bgr, 24, 4, {1, 2, 3, 255, 5, 6, 7, 255}},
        {&bgra, 32, 1, {40, 80}}, {&bgra, 32, 2, {1, 40, 5, 80}}, {&bgra, 32, 4, bgra},
    };
    for (const auto& c : cases) {
        qlx::CImageLayerData data;
        data.mWidth = 2;
        data.mHeight = 1;
        data.mBytesPerPixel = c.bytesPerPixel;
        data.mExternalPixels = bgra.data();
        data.storeUnpacked(c.source->data(), c.bitsPerPixel);
        EXPECT_EQ(data.mExternalPixels, nullptr);
        EXPECT_EQ(toBytes(data.mPixels.data(), data.mPixels.size()), c.expected) << c.bitsPerPixel << "/" << c.bytesPerPixel;
    }
}

TEST(LayerRecords, ThreeVariantsKeepTheFirstAndEndAfterTheThird)
{
    const Bytes ownBlock = encodeBlock(repeat(2, {1, 1, 1, 255}), 2, 1, 4);
    for (bool isFirstOwn : {false, true}) {
        Bytes record;
        put16(record, 2); // colour slot
        put16(record, 3);
        for (double scale : {1.0, 2.0, 3.0})
            putDouble(record, scale);
        const Bytes atlasRecord = layerDataRecord(2, 1, 4, 0, {}, 5, 6);
        const Bytes ownRecord = layerDataRecord(2, 1, 4, -1, ownBlock);
        for (const Bytes* part : {isFirstOwn ? &ownRecord : &atlasRecord, &ownRecord, &atlasRecord})
            record.insert(record.end(), part->begin(), part->end());
        record.push_back(0xEE);
        for (bool inPlace : {false, true}) {
            qlx::CMemoryReader copying(record.data(), std::int32_t(record.size()));
            qlx::CMemoryReaderStatic referencing(record.data(), std::int32_t(record.size()));
            qlx::CMemoryReader& reader = inPlace ? referencing : copying;
            CImageLayer layer;
            ASSERT_EQ(qlx::takeErrorText(layer.load(reader)).toUtf8(), "");
            std::int64_t position = 0;
            ASSERT_EQ(reader.getPosition(position), nullptr);
            EXPECT_EQ(position, std::int64_t(record.size()) - 1);
            EXPECT_EQ(layer.getColorSlot(), 2u);
            EXPECT_EQ(layer.getVariants().count(), 0);
            EXPECT_EQ(layer.mTextureIndex, isFirstOwn ? -1 : 0);
            if (isFirstOwn) {
                EXPECT_EQ(toBytes(layer.getPixelBlock(), layer.getPixelBlockByteCount()), ownBlock);
                EXPECT_EQ(layer.mExternalPixels != nullptr, inPlace);
            } else {
                EXPECT_EQ(layer.mTextureX, 5);
            }
            // Saving a loaded layer writes what it holds as its one variant.
            Bytes expected;
            put16(expected, 2);
            put16(expected, 1);
            putDouble(expected, 2.0);
            expected.insert(expected.end(), isFirstOwn ? ownRecord.begin() : atlasRecord.begin(),
                            isFirstOwn ? ownRecord.end() : atlasRecord.end());
            EXPECT_EQ(saved(layer), expected);
        }
    }
}

TEST(LayerRecords, EmptyLayersLoadWithoutErrorAndSaveAsNone)
{
    Bytes record;
    put16(record, 1);
    put16(record, 0);
    qlx::CMemoryReader reader(record.data(), std::int32_t(record.size()));
    CImageLayer loaded;
    EXPECT_EQ(loaded.load(reader), nullptr);
    EXPECT_EQ(loaded.mWidth, 0);
    EXPECT_EQ(saved(loaded), (Bytes{1, 0, 0, 0}));
    // A layer encoded for the layer itself (negative scale) has no variant to save.
    CImageLayer encoded;
    const Bytes pixel = {1, 1, 1, 255};
    encoded.encode(0, pixel.data(), 1, 1, 32, 0, 0, 0, 0, 0, 0.0, 4, -2.0, false, 0, -1);
    EXPECT_EQ(saved(encoded), (Bytes{0, 0, 0, 0}));
}

// A one-byte layer of 32767 x 32767 pixels in a block of empty rows (131 kB) takes no coverage
// mask, which would hold 4 lanes per pixel: it is drawn through its runs.
TEST(LayerRecords, HugeOneByteLayersTakeNoMask)
{
    Bytes block;
    put16(block, 32767);
    block.resize(block.size() + 4 * 32767);
    Bytes record;
    put16(record, 0);
    put16(record, 1);
    putDouble(record, 2.0);
    const Bytes data = layerDataRecord(32767, 32767, 1, -1, block);
    record.insert(record.end(), data.begin(), data.end());
    qlx::CMemoryReader reader(record.data(), std::int32_t(record.size()));
    CImageLayer loaded;
    ASSERT_EQ(loaded.load(reader), nullptr);
    EXPECT_EQ(loaded.mWidth, 32767);
    EXPECT_EQ(loaded.getCoverage(), nullptr);
    // A glyph-sized one-byte layer keeps its mask.
    CImageLayer glyph;
    const Bytes pixels = repeat(6 * 3, {9, 9, 9, 200});
    glyph.encode(0, pixels.data(), 6, 3, 32, 0, 0, 0, 0, 0, 0.0, 1, -2.0, false, 0, -1);
    EXPECT_NE(glyph.getCoverage(), nullptr);
}

// A pixel block count far beyond the bytes there: a stream that copies the block reserves what the
// bytes justify, not the count (measured by the allocator's C-heap counters).
TEST(LayerRecords, AClaimedBlockSizeReservesLittle)
{
    Bytes record = layerDataRecord(6, 3, 4, -1, encodeBlock(patternPixels(6, 3, 1), 6, 3, 4));
    const std::uint32_t claimed = 1500u * 1024 * 1024;
    std::memcpy(&record[36], &claimed, 4);
    qlx::CMemoryReader reader(record.data(), std::int32_t(record.size()));
    qlx::CImageLayerData data;
    const std::size_t before = qlx::heapBytesInUse();
    qlx::resetPeakHeapBytes();
    const std::string error = qlx::takeErrorText(data.load(reader)).toUtf8();
    EXPECT_LT(qlx::peakHeapBytes() - before, std::size_t(2 * 1024 * 1024));
    EXPECT_NE(error.find("Premature end"), std::string::npos) << error;
}

TEST(LayerRecords, DamagedRecordsAreRefused)
{
    const Bytes good = encodeBlock(patternPixels(6, 3, 1), 6, 3, 4);
    auto damaged = [&](auto change) {
        Bytes block = good;
        change(block);
        return block;
    };
    auto withAdvance = [](double advance) {
        Bytes record = layerDataRecord(6, 3, 4, 0);
        std::memcpy(&record[24], &advance, 8);
        return record;
    };
    const struct {
        const char* name;
        Bytes record;
        const char* message;
    } cases[] = {
        {"bytes per pixel", layerDataRecord(6, 3, 3, 0), "3 bytes per pixel"},
        {"negative size", layerDataRecord(-6, 3, 4, 0), "is negative"},
        // Scales whose inverse or whose copies for a display scale would not be finite numbers.
        {"scale 0", layerDataRecord(6, 3, 4, 0, {}, 0, 0, 0.0), "Layer scale 0 is outside 0.0625 to 16."},
        {"negative scale", layerDataRecord(6, 3, 4, 0, {}, 0, 0, -2.0), "scale -2 is outside"},
        {"subnormal scale", layerDataRecord(6, 3, 4, 0, {}, 0, 0, 3.5e-310), "scale 3.5e-310 is outside"},
        {"tiny scale", layerDataRecord(6, 3, 4, 0, {}, 0, 0, 7.1e-15), "scale 7.1e-15 is outside"},
        {"huge scale", layerDataRecord(6, 3, 4, 0, {}, 0, 0, 16.5), "scale 16.5 is outside"},
        {"infinite scale", layerDataRecord(6, 3, 4, 0, {}, 0, 0, HUGE_VAL), "scale inf is outside"},
        {"scale NaN", layerDataRecord(6, 3, 4, 0, {}, 0, 0, std::nan("")), "scale nan is outside"},
        // An advance that would move the pen of a line of text beyond any pixel.
        {"huge advance", withAdvance(5.44692e154), "Layer advance 5.44692e+154 is outside 0 to 32767."},
        {"negative advance", withAdvance(-1), "advance -1 is outside"},
        {"advance NaN", withAdvance(std::nan("")), "advance nan is outside"},
        {"row count", layerDataRecord(6, 3, 4, -1, damaged([](Bytes& b) { b[0] = 4; })), "no encoding"},
        {"offset beyond the block", layerDataRecord(6, 3, 4, -1, damaged([](Bytes& b) { b[9] = 0x10; })), "no encoding"},
        {"offset into the header", layerDataRecord(6, 3, 4, -1, damaged([](Bytes& b) { b[6] = 3; })), "no encoding"},
        {"runs short of the width", layerDataRecord(6, 2, 4, -1, encodeBlock(patternPixels(5, 2, 3), 5, 2, 4)), "no encoding"},
        {"runs past the width", layerDataRecord(4, 3, 4, -1, encodeBlock(repeat(18, {1, 1, 1, 255}), 6, 3, 4)), "no encoding"},
        {"payload cut off", layerDataRecord(6, 3, 4, -1, damaged([](Bytes& b) { b.pop_back(); })), "no encoding"},
        {"zero-length run", layerDataRecord(1, 1, 4, -1, {1, 0, 6, 0, 0, 0, 0x02}), "no encoding"},
    };
    for (const auto& c : cases) {
        qlx::CMemoryReader reader(c.record.data(), std::int32_t(c.record.size()));
        qlx::CImageLayerData data;
        const std::string error = qlx::takeErrorText(data.load(reader)).toUtf8();
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    // The good block itself passes, read in place or copied, and so do the outermost scales.
    const Bytes record = layerDataRecord(6, 3, 4, -1, good);
    qlx::CMemoryReaderStatic reader(record.data(), std::int32_t(record.size()));
    qlx::CImageLayerData data;
    EXPECT_EQ(data.load(reader), nullptr);
    for (double scale : {qlx::CImageLayerData::kMinScale, qlx::CImageLayerData::kMaxScale}) {
        const Bytes bound = layerDataRecord(6, 3, 4, 0, {}, 0, 0, scale);
        qlx::CMemoryReader boundReader(bound.data(), std::int32_t(bound.size()));
        qlx::CImageLayerData atBound;
        EXPECT_EQ(qlx::takeErrorText(atBound.load(boundReader)).toUtf8(), "") << scale;
        EXPECT_EQ(atBound.mInvScale, 1 / scale);
    }
    EXPECT_EQ(decodeBlock(toBytes(data.getPixelBlock(), data.getPixelBlockByteCount()), 6, 3, 4),
              classified(patternPixels(6, 3, 1)));
}
