// The embedded fonts, image sets and icon as the generator makes them: the same bytes on every run, each
// resource read to its last byte and saved back unchanged, the catalog's ranges and formats, and
// every glyph's coverage equal to FreeType's own bitmap. The textures are also written as PNG
// files (below the test folder, "gfx-pictures") to be looked at.
#include "ImageTestSupport.h"
#include "PngWriter.h"
#include "TargetPaths.h"
#include "support/TempFolder.h"

#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Streams/ResourceMap.h"
#include "Other/Font/CFont.h"
#include "Other/Image/CImageSet.h"

#include "AppIcon.h"
#include "GlyphRendering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace imagetest;

namespace {

// Returns a copy of a resource's bytes, or an empty vector when the name is unknown. Registering
// on every call keeps the tests independent of the order they run in.
Bytes embedded(const char* name)
{
    qlx::registerResources();
    const std::uint8_t* data = nullptr;
    std::int32_t byteCount = 0;
    if (!qlx::findResource(name, data, byteCount))
        return {};
    return Bytes(data, data + byteCount);
}

// A file that cannot be opened gives an empty result and no error. Callers check for emptiness
// first, as two missing files would otherwise compare equal.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Resource names start with "../../../", nine characters, which the generator's output folder does
// not have: "../../../Gfx/Fonts/base.fnt" becomes "Gfx/Fonts/base.fnt". Other names come back as
// they are.
std::string withoutUp(const char* name)
{
    const std::string text = name;
    return text.rfind("../../../", 0) == 0 ? text.substr(9) : text;
}

// Loads an embedded data set in place; checks that it reads to its last byte.
template <class T>
std::unique_ptr<T> loadEmbedded(const char* name)
{
    qlx::registerResources();
    const std::uint8_t* data = nullptr;
    std::int32_t byteCount = 0;
    if (!qlx::findResource(name, data, byteCount)) {
        ADD_FAILURE() << name << " is not embedded";
        // Null means only that the resource is missing. A failed load is reported below, but the
        // set is still returned.
        return nullptr;
    }
    auto set = std::make_unique<T>();
    // Layers loaded through this reader can point into the record instead of copying their pixels,
    // so the data must outlive the set. That is why it reads the resource itself and not the copy
    // that embedded() makes.
    qlx::CMemoryReaderStatic reader(data, byteCount);
    EXPECT_EQ(qlx::takeErrorText(set->load(static_cast<qlx::CPosInputStream&>(reader))).toUtf8(), "") << name;
    std::int64_t position = 0;
    EXPECT_EQ(reader.getPosition(position), nullptr);
    // A load that stops too early returns no error, so only the position shows it.
    EXPECT_EQ(position, byteCount) << name << " has bytes left over";
    return set;
}

// Writes each texture of a set as <name>-<index>.png. It checks nothing about the pixels; fonts go
// through it too, as they are image sets.
void writeTexturePictures(const qlx::CImageSet& set, const std::string& name)
{
    const char* root = std::getenv("ZENTROVA_TEST_TMP");
    // An empty variable counts as unset and falls back to /tmp.
    const std::filesystem::path folder = std::filesystem::path(root && *root ? root : "/tmp") / "gfx-pictures";
    std::filesystem::create_directories(folder);
    // A set without an atlas writes no files.
    for (int index = 0; set.getAtlas() && index < set.getAtlas()->getTextureCount(); ++index) {
        const qlx::CImageTexture& texture = *set.getAtlas()->getTexture(index);
        std::vector<std::uint8_t> rgba;
        const int pixelBytes = texture.getBytesPerPixel();
        for (int at = 0; at < texture.getWidth() * texture.getHeight(); ++at) {
            const std::uint8_t* pixel = texture.getPixels() + at * pixelBytes;
            // One byte per pixel is coverage alone, shown as black with that alpha.
            if (pixelBytes == 1)
                rgba.insert(rgba.end(), {0, 0, 0, pixel[0]});
            else if (pixelBytes == 2)
                rgba.insert(rgba.end(), {pixel[0], pixel[0], pixel[0], pixel[1]});
            else
                rgba.insert(rgba.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
        }
        writePng((folder / (name + "-" + std::to_string(index) + ".png")).string(), texture.getWidth(),
                 texture.getHeight(), rgba);
    }
}

} // namespace

TEST(GeneratedResources, GeneratingTwiceGivesTheEmbeddedBytes)
{
    testsupport::TempFolder first("gfx-first"), second("gfx-second");
    for (const testsupport::TempFolder* folder : {&first, &second}) {
        // The generator takes the output folder, then the regular and the bold font file.
        const std::string command = std::string(targetpaths::kGfxgen) + " " + folder->path().string() + " "
            + ZENTROVA_DEJAVU_DIR "/DejaVuSans.ttf " ZENTROVA_DEJAVU_DIR "/DejaVuSans-Bold.ttf";
        // Stops the test here, since the comparisons below need the output of both runs.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::vector<const char*> names;
    for (const auto& font : gfxgen::kFonts)
        names.push_back(font.resourceName);
    for (const auto& set : gfxgen::kImageSets)
        names.push_back(set.resourceName);
    // The number of fonts and image sets together; it has to change when a resource is added to or
    // taken from either table.
    EXPECT_EQ(names.size(), 27u);
    for (const char* name : names) {
        const Bytes one = readFile(first / withoutUp(name));
        EXPECT_FALSE(one.empty()) << name;
        EXPECT_EQ(one, readFile(second / withoutUp(name))) << name;
        // If both runs agree and this fails, the program carries resources made from other inputs
        // than this run had.
        EXPECT_EQ(one, embedded(name)) << name;
    }
    // The program's icon: its PNG files for the desktop, and the embedded property of its windows.
    const std::string iconFolder = std::string(gfxgen::kAppIconFolder) + "/";
    // The PNG files are compared between the two runs only; the embedded icon is the separate
    // resource below.
    for (const int size : gfxgen::kAppIconSizes) {
        const std::string name = iconFolder + gfxgen::appIconPngName(size);
        const Bytes one = readFile(first / name);
        EXPECT_FALSE(one.empty()) << name;
        EXPECT_EQ(one, readFile(second / name)) << name;
    }
    const Bytes icon = readFile(first / (iconFolder + gfxgen::kAppIconResourceName));
    EXPECT_FALSE(icon.empty());
    EXPECT_EQ(icon, readFile(second / (iconFolder + gfxgen::kAppIconResourceName)));
    // The icon is embedded under its bare name, without the folder it is written to.
    EXPECT_EQ(icon, embedded(gfxgen::kAppIconResourceName));
}

TEST(GeneratedResources, ImageSetsMatchTheCatalogAndSaveBackUnchanged)
{
    for (const gfxgen::SImageSetDef& definition : gfxgen::kImageSets) {
        const auto set = loadEmbedded<qlx::CImageSet>(definition.resourceName);
        ASSERT_NE(set, nullptr);
        const char* name = definition.objectName;
        // Loading and saving again must give the same bytes, so nothing in the record may be
        // dropped or normalised on the way.
        EXPECT_EQ(saved(*set), embedded(definition.resourceName)) << name;
        ASSERT_NE(set->getAtlas(), nullptr) << name;
        EXPECT_EQ(set->getAtlas()->getTextureCount(), definition.textureCount) << name;
        for (int index = 0; index < set->getAtlas()->getTextureCount(); ++index) {
            EXPECT_EQ(set->getTexture(index)->getBytesPerPixel(), definition.bytesPerPixel) << name;
            EXPECT_EQ(set->getTexture(index)->getScale(), gfxgen::kDesignScale) << name;
        }
        // Together with the lookup of each catalog name below, the equal count rules out extra
        // names in the set.
        EXPECT_EQ(set->getNames().count(), definition.rangeCount) << name;
        for (int index = 0; index < definition.rangeCount; ++index) {
            const gfxgen::SRangeDef& range = definition.ranges[index];
            const auto* entry = set->getNames().find(range.name);
            ASSERT_NE(entry, nullptr) << name << " " << range.name;
            EXPECT_EQ(entry->value.first, range.first);
            EXPECT_EQ(entry->value.last, range.last);
            // Ranges include their last slot, and every slot in between must hold an image.
            for (int slot = range.first; slot <= range.last; ++slot) {
                const qlx::CImage* image = set->getImage(slot);
                ASSERT_NE(image, nullptr) << name << " " << range.name << " slot " << slot;
                ASSERT_EQ(image->getLayerCount(), range.layerCount) << name << " slot " << slot;
                for (int layer = 0; layer < image->getLayerCount(); ++layer) {
                    // Layer n draws with colour slot n, so the order of the layers decides which
                    // colour each one gets.
                    EXPECT_EQ(image->getLayer(layer)->getColorSlot(), std::uint32_t(layer));
                    EXPECT_EQ(image->getLayer(layer)->mScale, gfxgen::kDesignScale);
                    // A texture index of -1 marks a layer that holds its own pixels; here each
                    // layer must lie in the atlas.
                    EXPECT_GE(image->getLayer(layer)->mTextureIndex, 0);
                }
            }
        }
        writeTexturePictures(*set, name);
    }
}

TEST(GeneratedResources, FrameCornersCarryTheCentreTone)
{
    // Image 5 of a frame range (the bottom-right corner) gives the centre fill its tone: the mean
    // of its pixels (1..6, 1..6), which lie inside the fill.
    for (const char* name : {"../../../Gfx/Imagesets/frame.is", "../../../Gfx/Imagesets/popup.is"}) {
        const auto set = loadEmbedded<qlx::CImageSet>(name);
        const qlx::CImageLayer& corner = *set->getImage(5)->getLayer(0);
        const qlx::CImageTexture& texture = *set->getTexture(corner.mTextureIndex);
        // Row and column 0 are left out, as in the tone's mean. All 36 pixels must equal the tone,
        // which is stricter than comparing the mean.
        for (int y = 1; y <= 6; ++y)
            for (int x = 1; x <= 6; ++x) {
                // Layer coordinates are moved by the layer's place in the texture. The row length
                // is the texture's width, not the layer's, and a pixel is two bytes, tone then
                // alpha.
                const std::uint8_t* pixel =
                    texture.getPixels() + ((corner.mTextureY + y) * texture.getWidth() + corner.mTextureX + x) * 2;
                EXPECT_EQ(pixel[0], corner.mTone) << name << " " << x << "," << y;
                EXPECT_EQ(pixel[1], 255) << name;
            }
    }
}

// The pictures drawn from polygons cover the polygon, not the rest: the drop-down arrow (button set,
// image 20: a triangle pointing down, tone and alpha) and the hue marker (colour picker, image 4: two
// wedges at the sides of a strip's middle row, over a transparent ground).
TEST(GeneratedResources, PolygonPicturesCoverTheirShapesOnly)
{
    const struct {
        const char* set;
        int image;
        int insideX, insideY, outsideX, outsideY; // pixels of the layer
    } cases[] = {
        {"../../../Gfx/Imagesets/button.is", 20, 8, 4, 1, 10},
        {"../../../Gfx/Imagesets/colorpicker.is", 4, 3, 512, 30, 100},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.set);
        const auto set = loadEmbedded<qlx::CImageSet>(test.set);
        ASSERT_NE(set, nullptr);
        const qlx::CImageLayer& layer = *set->getImage(test.image)->getLayer(0);
        const qlx::CImageTexture& texture = *set->getTexture(layer.mTextureIndex);
        // Alpha is the last byte of a pixel in each format, hence bytes - 1: offset 1 for tone and
        // alpha, offset 3 for four bytes.
        const auto alpha = [&](int x, int y) {
            const int bytes = layer.mBytesPerPixel;
            return texture.getPixels()[((layer.mTextureY + y) * texture.getWidth() + layer.mTextureX + x) * bytes + bytes - 1];
        };
        // The exact values need sample points clear of the shape's edge, where partial coverage
        // would give something in between.
        EXPECT_EQ(alpha(test.insideX, test.insideY), 255);
        EXPECT_EQ(alpha(test.outsideX, test.outsideY), 0);
    }
}

// Renders every character again with FreeType, using the generator's own size, flags and list of
// codes, and compares size, bearings, advance and each coverage byte with the stored glyph.
TEST(GeneratedResources, GlyphsAreFreeTypesBitmapsAtTheirBearings)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const std::vector<unsigned> codes = gfxgen::fontCodePoints();
    for (const gfxgen::SFontDef& definition : gfxgen::kFonts) {
        const auto font = loadEmbedded<qlx::CFont>(definition.resourceName);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(saved(*font), embedded(definition.resourceName)) << definition.resourceName;
        // The slot table is sparse: of 8711 slots only 190 hold a glyph and the others are null.
        // glyphSlot() gives the slot for a character code.
        EXPECT_EQ(font->getImageCount(), 8711) << definition.resourceName;
        int glyphCount = 0;
        for (int slot = 0; slot < font->getImageCount(); ++slot)
            glyphCount += font->getImage(slot) != nullptr;
        EXPECT_EQ(glyphCount, 190);
        EXPECT_EQ(font->getAtlas()->getTextureCount(), 1);

        FT_Face face = nullptr;
        const std::string path =
            std::string(ZENTROVA_DEJAVU_DIR) + (definition.isBold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        // FreeType takes the size in 1/64 point. At 72 dpi a point is one pixel, so this is 1/64
        // pixel; the width of 0 means the same as the height.
        ASSERT_EQ(FT_Set_Char_Size(face, 0, gfxgen::glyphCharSize(definition.emPixels), 72, 72), 0);
        for (unsigned code : codes) {
            const qlx::CImage* image = font->getImage(qlx::CFont::glyphSlot(code));
            ASSERT_NE(image, nullptr) << code;
            ASSERT_EQ(image->getLayerCount(), 1);
            const qlx::CImageLayer& glyph = *image->getLayer(0);
            // Each call overwrites the face's single glyph slot, so the bitmap below is valid for
            // this pass of the loop only. Other flags than the generator's could change hinting
            // and coverage.
            ASSERT_EQ(FT_Load_Char(face, code, gfxgen::kGlyphLoadFlags), 0);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // The advance is in 1/64 pixel. Dividing by 64.0 keeps the fraction: 648 gives 10.125.
            EXPECT_EQ(glyph.mAdvance, face->glyph->advance.x / 64.0) << code;
            EXPECT_EQ(glyph.mBytesPerPixel, 1);
            const qlx::CImageTexture& texture = *font->getTexture(glyph.mTextureIndex);
            auto coverage = [&](int x, int y) {
                return texture.getPixels()[(glyph.mTextureY + y) * texture.getWidth() + glyph.mTextureX + x];
            };
            // Characters without ink, such as the space, have an empty bitmap. The font stores
            // them as a single pixel of coverage 0, so there is no size, bearing or bitmap to
            // compare.
            if (bitmap.width == 0 || bitmap.rows == 0) {
                EXPECT_EQ(glyph.mWidth * glyph.mHeight, 1) << code;
                EXPECT_EQ(coverage(0, 0), 0) << code;
                continue;
            }
            ASSERT_EQ(glyph.mWidth, int(bitmap.width)) << code;
            ASSERT_EQ(glyph.mHeight, int(bitmap.rows)) << code;
            EXPECT_EQ(glyph.mX, face->glyph->bitmap_left) << code;
            // FreeType measures the top upwards from the baseline, while mY grows downwards: a top
            // of 10 is stored as -10.
            EXPECT_EQ(glyph.mY, -face->glyph->bitmap_top) << code;
            // The two sides step through rows differently: the texture by its full width,
            // FreeType's bitmap by its pitch, which may be larger than the glyph's width.
            for (int y = 0; y < glyph.mHeight; ++y)
                for (int x = 0; x < glyph.mWidth; ++x)
                    ASSERT_EQ(coverage(x, y), bitmap.buffer[y * bitmap.pitch + x]) << code << " at " << x << "," << y;
        }
        FT_Done_Face(face);
        // Cuts the ten characters of "Gfx/Fonts/" so that the picture's name has no folder in it,
        // giving for example base.fnt-0.png.
        writeTexturePictures(*font, withoutUp(definition.resourceName).substr(10));
    }
    // The library goes last, after the faces opened from it.
    FT_Done_FreeType(library);

    const auto base = loadEmbedded<qlx::CFont>("../../../Gfx/Fonts/base.fnt");
    EXPECT_EQ(base->getAscent(), 14.5);
    EXPECT_EQ(base->getDescent(), 3.25);
    EXPECT_EQ(base->getThirdMetric(), 3.0);
    // The font height is a value of its own and not the sum of ascent and descent, which would be
    // 14.5 + 3.25 = 17.75.
    EXPECT_EQ(base->getFontHeight(), 10.5);
}
