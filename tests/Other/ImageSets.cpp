// Image sets and fonts: save then load keeps slots, names, atlas and metrics; damaged or
// inconsistent bodies are refused with the set left as it was.
#include "ImageTestSupport.h"

#include "Core/Streams/CMemoryReader.h"
#include "Core/Errors/DebugLog.h"
#include "Other/Font/CFont.h"
#include "Other/Image/CImageSet.h"

#include <gtest/gtest.h>

using namespace imagetest;
using qlx::CFont;
using qlx::CImageSet;

namespace {

// A set with two atlas layers in sparse slots, one image of two layers, an empty image and names.
void fill(CImageSet& set)
{
    const Bytes pixels = patternPixels(6, 4, 9);
    set.addImage(3)->addLayer()->encode(0, pixels.data(), 6, 4, 32, -1, 2, 3, 4, 10, 0.0, 2, 2.0, true, 0, -1);
    qlx::CImage* image = set.addImage(40);
    image->addLayer()->encode(0, pixels.data(), 3, 2, 32, 0, 0, 0, 0, 0, 0.0, 2, 2.0, true, 0, -1);
    image->addLayer()->encode(1, pixels.data(), 2, 2, 32, 0, 0, 0, 0, 0, 0.0, 2, 2.0, true, 0, -1);
    set.addImage(41);
    set.setRange("", 3, 3);
    set.setRange("Pushed", 40, 41);
}

template <class T>
std::string loadInto(T& set, const Bytes& bytes)
{
    qlx::CMemoryReader reader(bytes.data(), std::int32_t(bytes.size()));
    return qlx::takeErrorText(set.load(static_cast<qlx::CPosInputStream&>(reader))).toUtf8();
}

// The body of a set with one texture of 4 x 4 pixels (2 bytes each) and one layer in it.
Bytes setBody(std::uint32_t version, int slot, int textureIndex, int textureX, int layerBytesPerPixel,
              int textureBytesPerPixel = 2, int unpackedBytes = 32)
{
    Bytes body;
    put32(body, version);
    put32(body, 1);
    put32(body, 1);
    body.push_back('A');
    put32(body, 0);
    put32(body, 0);
    put16(body, 1); // atlas
    put16(body, 1);
    // A texture record made by the writer of our own format.
    qlx::CImageTexture texture(2.0, 4, 4, textureBytesPerPixel);
    const Bytes record = saved(texture);
    Bytes patched = record;
    if (unpackedBytes != 4 * 4 * textureBytesPerPixel) {
        // Another pixel count in an otherwise valid record: rebuild the compressed record.
        qlx::CWriteSeqBuffer out(1024);
        qlx::CInlineBuf<std::uint8_t> data;
        data.allocate(unpackedBytes);
        std::memset(data.data(), 7, unpackedBytes);
        EXPECT_EQ(out.writeCompressedDataLZ4(data, 0), nullptr);
        qlx::CInlineBuf<std::uint8_t> compressed;
        out.takeData(compressed);
        patched.resize(14);
        patched.insert(patched.end(), compressed.begin(), compressed.end());
    }
    body.insert(body.end(), patched.begin(), patched.end());
    put32(body, 1);
    put32(body, std::uint32_t(slot));
    put16(body, 1);
    put16(body, 0);
    put16(body, 1);
    putDouble(body, 2.0);
    const Bytes layer = layerDataRecord(2, 2, layerBytesPerPixel, textureIndex, {}, textureX, 1);
    body.insert(body.end(), layer.begin(), layer.end());
    return body;
}

} // namespace

TEST(ImageSets, SaveThenLoadGivesTheSameSet)
{
    CImageSet set;
    fill(set);
    const Bytes bytes = saved(set);
    CImageSet loaded;
    ASSERT_EQ(loadInto(loaded, bytes), "");
    EXPECT_EQ(loaded.getImageCount(), 42);
    for (int slot = 0; slot < 42; ++slot)
        EXPECT_EQ(loaded.getImage(slot) != nullptr, slot == 3 || slot == 40 || slot == 41) << slot;
    EXPECT_EQ(loaded.findRange("Pushed"), 40);
    EXPECT_EQ(loaded.getNames().find("Pushed")->value.last, 41);
    EXPECT_EQ(loaded.getImage(40)->getLayerCount(), 2);
    EXPECT_EQ(loaded.getImage(40)->getLayer(1)->getColorSlot(), 1u);
    EXPECT_EQ(loaded.getImage(41)->getLayerCount(), 0);
    const qlx::CImageLayer& layer = *loaded.getImage(3)->getLayer(0);
    EXPECT_EQ(layer.mX, -1);
    EXPECT_EQ(layer.mExtraHeight, 4);
    EXPECT_EQ(layer.mAlignment, 10u);
    EXPECT_EQ(layer.getTextureProvider(), &loaded);
    ASSERT_NE(loaded.getTexture(layer.mTextureIndex), nullptr);
    // A loaded set saves back to the same bytes.
    EXPECT_EQ(saved(loaded), bytes);

    // The same holds for a font, with its metrics.
    CFont font;
    fill(font);
    font.setMetrics(14.5, 3.25, 3.0, 10.5);
    const Bytes fontBytes = saved(font);
    CFont loadedFont;
    ASSERT_EQ(loadInto(loadedFont, fontBytes), "");
    EXPECT_EQ(loadedFont.getAscent(), 14.5);
    EXPECT_EQ(loadedFont.getDescent(), 3.25);
    EXPECT_EQ(loadedFont.getThirdMetric(), 3.0);
    EXPECT_EQ(loadedFont.getFontHeight(), 10.5);
    EXPECT_EQ(saved(loadedFont), fontBytes);
    EXPECT_EQ(loadedFont.getDataSetType(), 0x746E6F66u);
    EXPECT_EQ(loaded.getDataSetType(), 0x73676D69u);
}

TEST(ImageSets, SetsWithoutAtlasAndRepeatedSlots)
{
    Bytes body;
    put32(body, 1);
    put32(body, 0);
    put16(body, 0); // no atlas
    put32(body, 2);
    for (int layers : {1, -3}) {
        put32(body, 5);
        put16(body, layers);
        if (layers > 0) {
            put16(body, 0);
            put16(body, 0); // a layer with no variants
        }
    }
    CImageSet set;
    ASSERT_EQ(loadInto(set, body), "");
    EXPECT_EQ(set.getTexture(0), nullptr);
    EXPECT_EQ(set.getAtlas(), nullptr);
    // The second image of slot 5 replaced the first; a negative layer count gives no layers.
    ASSERT_NE(set.getImage(5), nullptr);
    EXPECT_EQ(set.getImage(5)->getLayerCount(), 0);
}

TEST(ImageSets, RangesByName)
{
    class LogRecorder : public qlx::CDebugLogSink {
    public:
        LogRecorder() { qlx::setDebugLogSink(this); }
        ~LogRecorder() { qlx::setDebugLogSink(nullptr); }
        void writeLine(const char* line) override { lines.emplace_back(line); }
        std::vector<std::string> lines;
    };
    CImageSet set;
    set.setRange("Pushed", 11, 18);
    LogRecorder log;
    EXPECT_EQ(set.findRange("Pushed"), 11);
    EXPECT_EQ(set.findRange(""), 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(set.findRange("Hover"), 0);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Range not found <Hover>"});
    set.setRange("", 1, 8);
    EXPECT_EQ(set.findRange(""), 1);
}

TEST(ImageSets, InconsistentBodiesAreRefusedAndTheSetKept)
{
    const struct {
        const char* name;
        Bytes body;
        const char* message;
    } cases[] = {
        {"version 2", setBody(2, 0, 0, 0, 2), "Image-set version 2 is not supported"},
        {"negative slot", setBody(1, -1, 0, 0, 2), "Image slot -1 is outside 0 to 1114111"},
        {"slot above Unicode", setBody(1, 0x110000, 0, 0, 2), "Image slot 1114112 is outside"},
        {"missing texture", setBody(1, 0, 1, 0, 2), "names texture 1, which the set lacks"},
        {"outside the texture", setBody(1, 0, 0, 3, 2), "lies outside its texture of 4 x 4 pixels"},
        {"bytes per pixel", setBody(1, 0, 0, 0, 4), "has 4 bytes per pixel, its texture 2"},
        {"unpacked size", setBody(1, 0, 0, 0, 2, 2, 30), "Texture of 4 x 4 x 2 bytes holds 30 bytes"},
        {"cut short", [] { Bytes b = setBody(1, 0, 0, 0, 2); b.resize(b.size() - 3); return b; }(), ""},
    };
    // The good form loads.
    {
        CImageSet set;
        ASSERT_EQ(loadInto(set, setBody(1, 0, 0, 0, 2)), "");
        EXPECT_NE(set.getImage(0), nullptr);
    }
    for (const auto& c : cases) {
        CImageSet set;
        fill(set);
        const Bytes before = saved(set);
        const std::string error = loadInto(set, c.body);
        EXPECT_NE(error, "") << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("Other/Image/CImageSet"), std::string::npos) << c.name;
        EXPECT_EQ(saved(set), before) << c.name;
        EXPECT_EQ(set.getImage(3)->getLayer(0)->getTextureProvider(), &set) << c.name;
    }
    // A font keeps its glyphs and metrics when its file fails, a wrong font version included.
    CFont font;
    fill(font);
    font.setMetrics(1, 2, 3, 4);
    const Bytes before = saved(font);
    Bytes wrongVersion;
    put32(wrongVersion, 2);
    EXPECT_NE(loadInto(font, wrongVersion).find("Font version 2 is not supported"), std::string::npos);
    Bytes noMetrics = before;
    noMetrics.resize(noMetrics.size() - 8);
    EXPECT_NE(loadInto(font, noMetrics), "");
    EXPECT_EQ(saved(font), before);
}
