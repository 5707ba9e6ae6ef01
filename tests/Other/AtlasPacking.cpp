// Atlas packing: the placements the search finds for the worked groups, the ring of edge pixels,
// and groups that cannot be packed.
#include "ImageTestSupport.h"

#include "Other/Image/CImageSet.h"

#include <gtest/gtest.h>

#include <vector>

using namespace imagetest;
using qlx::CImageLayerData;
using qlx::CImageSet;

namespace {

struct SLayerShape {
    int width, height, bytesPerPixel;
    double scale = 2.0;
};

// Registers one layer per shape (image slot = index), each pixel's bytes numbering its position.
std::vector<const CImageLayerData*> registerLayers(CImageSet& set, const std::vector<SLayerShape>& shapes)
{
    std::vector<const CImageLayerData*> layers;
    for (int index = 0; index < int(shapes.size()); ++index) {
        const SLayerShape& shape = shapes[index];
        Bytes pixels;
        for (int at = 0; at < shape.width * shape.height; ++at)
            pixels.insert(pixels.end(), {std::uint8_t(at), std::uint8_t(at >> 8), std::uint8_t(index), std::uint8_t(200 + at % 50)});
        qlx::CImageLayer* layer = set.addImage(index)->addLayer();
        layer->encode(0, pixels.data(), shape.width, shape.height, 32, 0, 0, 0, 0, 0, 0.0, shape.bytesPerPixel, shape.scale,
                      true, 0, -1);
        layers.push_back(&layer->getVariants().find(shape.scale)->value);
    }
    return layers;
}

struct SPlace {
    int texture, x, y;
    bool operator==(const SPlace&) const = default;
};

std::vector<SPlace> placesOf(const std::vector<const CImageLayerData*>& layers)
{
    std::vector<SPlace> places;
    for (const CImageLayerData* layer : layers)
        places.push_back({layer->mTextureIndex, layer->mTextureX, layer->mTextureY});
    return places;
}

std::vector<std::pair<int, int>> extentsOf(const CImageSet& set)
{
    std::vector<std::pair<int, int>> extents;
    for (int index = 0; index < set.getAtlas()->getTextureCount(); ++index)
        extents.emplace_back(set.getAtlas()->getTexture(index)->getWidth(), set.getAtlas()->getTexture(index)->getHeight());
    return extents;
}

} // namespace

TEST(AtlasPacking, WorkedGroups)
{
    using Extents = std::vector<std::pair<int, int>>;
    const struct {
        const char* name;
        std::vector<SLayerShape> layers;
        Extents extents;
        std::vector<SPlace> places; // by registration
    } cases[] = {
        {"one layer", {{10, 20, 2}}, {{15, 25}}, {{0, 2, 2}}},
        // The side-by-side packing of the same area, found later, does not replace the first.
        {"two layers", {{10, 20, 2}, {10, 20, 2}}, {{15, 50}}, {{0, 2, 2}, {0, 2, 27}}},
        {"five layers", {{505, 40, 2}, {46, 46, 2}, {40, 512, 2}, {40, 512, 2}, {40, 1024, 2}},
         {{510, 45}, {135, 1029}}, {}},
        // Byte widths and scales never share a texture; groups go by scale, then bytes per pixel.
        {"formats", {{10, 10, 2}, {10, 10, 1}, {10, 10, 2, 1.0}}, {{15, 15}, {15, 15}, {15, 15}},
         {{2, 2, 2}, {1, 2, 2}, {0, 2, 2}}},
        // An area above 1024 cannot use the start space: it opens a texture of its size (which
        // the next one shares), and texture 0 stays empty when nothing else goes there.
        {"oversized", {{1100, 20, 2}, {1100, 30, 2}}, {{0, 0}, {1105, 60}}, {{1, 2, 2}, {1, 2, 27}}},
    };
    for (const auto& c : cases) {
        CImageSet set;
        const auto layers = registerLayers(set, c.layers);
        ASSERT_EQ(qlx::takeErrorText(set.getAtlas()->fitAreas()).toUtf8(), "") << c.name;
        EXPECT_EQ(extentsOf(set), c.extents) << c.name;
        if (!c.places.empty()) {
            EXPECT_EQ(placesOf(layers), c.places) << c.name;
        }
        // Every layer's pixels sit inside its texture with a ring of its own edge pixels.
        for (const CImageLayerData* layer : layers) {
            const qlx::CImageTexture* texture = set.getTexture(layer->mTextureIndex);
            ASSERT_NE(texture, nullptr) << c.name;
            EXPECT_EQ(texture->getBytesPerPixel(), layer->mBytesPerPixel);
            EXPECT_EQ(texture->getScale(), layer->mScale);
            EXPECT_TRUE(texture->contains(layer->mTextureX - 2, layer->mTextureY - 2, layer->mWidth + 5, layer->mHeight + 5))
                << c.name;
        }
    }
    // The five layers: the widest alone in texture 0, the others in texture 1.
    CImageSet set;
    const auto layers = registerLayers(set, cases[2].layers);
    ASSERT_EQ(set.getAtlas()->fitAreas(), nullptr);
    const std::vector<int> textures = {0, 1, 1, 1, 1};
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(layers[index]->mTextureIndex, textures[index]) << index;
}

TEST(AtlasPacking, RingRepeatsTheEdgePixels)
{
    CImageSet set;
    const auto layers = registerLayers(set, {{3, 2, 4}});
    ASSERT_EQ(set.getAtlas()->fitAreas(), nullptr);
    const qlx::CImageTexture& texture = *set.getTexture(0);
    const CImageLayerData& layer = *layers[0];
    const std::uint8_t* unpacked = layer.mPixels.data();
    auto texel = [&](int x, int y) { return toBytes(texture.getPixels() + (y * texture.getWidth() + x) * 4, 4); };
    auto source = [&](int x, int y) { return toBytes(unpacked + (y * 3 + x) * 4, 4); };
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(texel(x, y), source(std::clamp(x - 2, 0, 2), std::clamp(y - 2, 0, 1))) << x << "," << y;
}

TEST(AtlasPacking, PacksOncePerRegistration)
{
    CImageSet set;
    const auto layers = registerLayers(set, {{10, 20, 2}, {10, 20, 2}});
    ASSERT_EQ(set.getAtlas()->fitAreas(), nullptr);
    const qlx::CImageTexture* texture = set.getTexture(0);
    ASSERT_EQ(set.getAtlas()->fitAreas(), nullptr);
    EXPECT_EQ(set.getTexture(0), texture);
    EXPECT_EQ(set.getAtlas()->getRegistrationCount(), 0);
}

TEST(AtlasPacking, UnpackableGroupsFailTheSave)
{
    // A texture beyond the 16 bits of its record, and a group too large for one search (it could
    // not place every layer within its steps): either fails, and nothing is written.
    const struct {
        const char* name;
        std::vector<SLayerShape> layers;
        const char* message;
    } cases[] = {
        {"too wide", {{33000, 1, 1}}, "exceeds 32767 pixels"},
        {"too many", std::vector<SLayerShape>(4097, SLayerShape{1, 1, 1}), "Group of 4097 layers exceeds the 4096"},
    };
    for (const auto& c : cases) {
        CImageSet set;
        registerLayers(set, c.layers);
        std::string error;
        const Bytes bytes = saved(set, &error);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
}
