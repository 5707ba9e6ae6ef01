// Windows of the program's renderer on the test's own Xvfb, with text drawn at display scale 2 (the
// embedded fonts' own) and read back with XGetImage, beside pictures made independently of the
// program: FreeType renders each glyph of the same DejaVu face at the same size, at the pen
// positions its own advances give (floored, the paragraph's last rounded), and pixman blends them
// (OVER, in the text colour) and fills rectangles. Both pictures are saved as PNG files.
#pragma once

#include "BuildPaths.h"
#include "Core/App/CAppData.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Streams/ResourceMap.h"
#include "Platform/MessageLoop.h"
#include "Platform/NativeWindow.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Drawing/PixelKernelsScalar.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Text/CTextView.h"

#include "GlyphRendering.h"
#include "X11WindowFixture.h"
#include "support/GlyphReference.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"

#include "support/XlibUtilities.h"
#include <X11/keysym.h>
#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace qlx {

using shareddatatest::takeFirstLine;

// A picture of 0xRRGGBB pixels.
struct CPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class TextWindowFixture : public X11WindowFixture {
protected:
    static constexpr double kScale = 2.0;

    void SetUp() override
    {
        X11WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!CCreatorRegistry::global().find("core:shared-attribute")) {
            ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator(
                          "core:shared-attribute", createObject<CSharedAttribute>, CSharedAttribute::registerHandlers)),
                      "");
        }
        for (CAppData* store : stores())
            store->setBaseFolders("", (folder.path() / "user/").c_str());
        // The data set's base font, from the embedded resource.
        registerResources();
        CObject* fonts = nullptr;
        CObject* base = nullptr;
        CObject* regular = nullptr;
        ASSERT_EQ(takeFirstLine(shared().addChild(fonts, "core:object", "font", false)), "");
        ASSERT_EQ(takeFirstLine(fonts->addChild(base, "font", "base", false)), "");
        ASSERT_EQ(takeFirstLine(base->addChild(regular, "core:object", "regular", false)), "");
        ASSERT_EQ(takeFirstLine(regular->setAttrText("is-font-style", "true", true)), "");
        ASSERT_EQ(takeFirstLine(regular->setAttrText("file", "../../../Gfx/Fonts/base.fnt", true)), "");
        ASSERT_EQ(takeFirstLine(base->initChilds()), "");
        ASSERT_FALSE(FT_Init_FreeType(&library));
        ASSERT_FALSE(FT_New_Face(library, ZENTROVA_DEJAVU_DIR "/DejaVuSans.ttf", 0, &face));
        ASSERT_FALSE(FT_Set_Char_Size(face, 0, gfxgen::glyphCharSize(14.4), 72, 72)); // "base"
    }
    void TearDown() override
    {
        X11WindowFixture::TearDown();
        for (CAppData* store : stores())
            store->setBaseFolders("", "");
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    // An image set of the data set under "shared::is", from its embedded resource.
    void addImageSet(const char* name)
    {
        CObject* sets = shared().findChild("is");
        if (!sets) {
            ASSERT_EQ(takeFirstLine(shared().addChild(sets, "core:object", "is", false)), "");
        }
        CObject* set = nullptr;
        ASSERT_EQ(takeFirstLine(sets->addChild(set, "imageset", name, false)), "");
        const std::string file = std::string("../../../Gfx/Imagesets/") + name + ".is";
        ASSERT_EQ(takeFirstLine(set->setAttrText("file", file.c_str(), true)), "");
    }

    const CImageSet* imageSet(const char* name)
    {
        CObject* sets = shared().findChild("is");
        auto* set = dynamic_cast<CImageSetObject*>(sets ? sets->findChild(name) : nullptr);
        return set ? set->getImageSet() : nullptr;
    }

    void settle(int ms = 300) { pumpUntil([] { return false; }, ms); }

    // The window's pixels as the server holds them.
    CPicture readWindow(CWindowRenderer& window)
    {
        CPicture picture;
        const Window id = Window(getWindowNativeId(WindowHandle(window.mWindowHandle)));
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(peer, id, &attributes))
            return picture;
        picture.pixels = readPixels(id, attributes.width, attributes.height);
        if (!picture.pixels.empty()) {
            picture.width = attributes.width;
            picture.height = attributes.height;
        }
        return picture;
    }
    // Moves the pointer to (dx, dy) window pixels from the view's top-left.
    void pointAt(CView& view, double dx, double dy)
    {
        CWindowRenderer* window = view.getWindowRenderer();
        ASSERT_NE(window, nullptr);
        int x = 0, y = 0;
        Window child;
        const uint64_t id = getWindowNativeId(WindowHandle(window->mWindowHandle));
        const CAreaRect& rect = view.mArea->getClipRect();
        XTranslateCoordinates(peer, Window(id), DefaultRootWindow(peer), int(rect.x + dx), int(rect.y + dy), &x, &y,
                              &child);
        movePointer(x, y);
        settle(100);
    }
    void type(KeySym keysym)
    {
        key(keysym, true);
        key(keysym, false);
        settle(60);
    }

    // A palette colour as drawn opaque: its table's white entry.
    uint32_t paletteRgb(const char* name)
    {
        auto* palette = find<CDynamicPalette>("ui.palette");
        const CColor* color = palette ? palette->findColor(name, 0) : nullptr;
        EXPECT_NE(color, nullptr) << name;
        if (!color)
            return 0;
        const uint8_t* entry = color->getTable() + pixels::scalar::kWhiteEntry; // blue, green, red, alpha
        return uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }

    // A picture of the ground colour that pixman draws into; toPicture ends the drawing.
    struct CReference {
        CPicture picture;
        pixman_image_t* image = nullptr;
    };
    static CReference startReference(int width, int height, uint32_t ground)
    {
        CReference reference;
        reference.picture = {width, height, std::vector<uint32_t>(size_t(width) * height, 0xFF000000 | ground)};
        reference.image = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, reference.picture.pixels.data(),
                                                   width * 4);
        return reference;
    }
    static CPicture toPicture(CReference& reference)
    {
        pixman_image_unref(reference.image);
        reference.image = nullptr;
        for (uint32_t& pixel : reference.picture.pixels)
            pixel &= 0xFFFFFF;
        return std::move(reference.picture);
    }
    static void fillReference(CReference& reference, const CAreaRect& rect, uint32_t colour)
    {
        pixman_color_t ink = toPixman(colour);
        pixman_image_t* fill = pixman_image_create_solid_fill(&ink);
        pixman_image_composite32(PIXMAN_OP_SRC, fill, nullptr, reference.image, 0, 0, 0, 0, int(std::round(rect.x)),
                                 int(std::round(rect.y)), int(std::round(rect.width)), int(std::round(rect.height)));
        pixman_image_unref(fill);
    }

    // One line of text as FreeType draws it: pen from the view's left inner border, the baseline at the
    // line's top plus ceil(ascent + descent) - ceil(descent), pixman OVER in colour.
    void drawText(CReference& reference, CTextView& view, double lineTop, const std::string& text, uint32_t colour)
    {
        CTextWrapper& wrapper = *view.getWrapper();
        const CAreaRect& rect = view.mArea->getTotalRect();
        const double baseline = std::round(rect.y) + lineTop + std::ceil(wrapper.getAscent() + wrapper.getDescent()) -
                                std::ceil(wrapper.getDescent());
        drawGlyphs(reference, std::round(rect.x) + view.mArea->getValue(varInnerLeft), int(baseline), text, colour);
    }
    // The line from the pen on the baseline; the pen's end.
    double drawGlyphs(CReference& reference, double pen, int baseline, const std::string& text, uint32_t colour)
    {
        const double end = testsupport::drawGlyphLine(reference.image, face, pen, baseline, text, colour);
        EXPECT_GE(end, 0) << "FreeType has every glyph of " << text;
        return end;
    }

    // Pixels of the rectangles that differ by more than 2 in a channel, after both pictures were
    // saved as "<prefix>-<name>.png" and "<prefix>-<name>-reference.png".
    static int compare(const CPicture& shown, const CPicture& reference, const std::vector<CAreaRect>& rects,
                       const std::string& name)
    {
        EXPECT_TRUE(testsupport::writePng(buildpaths::binaryPath("/" + name + ".png"), shown.width, shown.height,
                                          shown.pixels));
        EXPECT_TRUE(testsupport::writePng(buildpaths::binaryPath("/" + name + "-reference.png"), reference.width,
                                          reference.height, reference.pixels));
        EXPECT_EQ(shown.width, reference.width);
        EXPECT_EQ(shown.height, reference.height);
        if (shown.width != reference.width || shown.height != reference.height)
            return -1;
        int differing = 0;
        for (const CAreaRect& rect : rects)
            for (int y = std::max(0, int(rect.y)); y < int(rect.y + rect.height) && y < shown.height; ++y)
                for (int x = std::max(0, int(rect.x)); x < int(rect.x + rect.width) && x < shown.width; ++x) {
                    const size_t at = size_t(y) * shown.width + x;
                    const uint32_t a = shown.pixels[at], b = reference.pixels[at];
                    for (int shift : {0, 8, 16})
                        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 2) {
                            if (++differing <= 5)
                                ADD_FAILURE() << name << " at " << x << "," << y << std::hex << ": shown " << a
                                              << ", reference " << b;
                            break;
                        }
                }
        return differing;
    }

    static std::vector<CAppData*> stores()
    {
        return {&CAppDataGlobal::instance(), &CAppDataGroup::instance(), &CAppDataLocal::instance()};
    }

    testsupport::TempFolder folder{"text-window"}; // the stores of the shared attributes
    FT_Library library = nullptr;
    FT_Face face = nullptr;

private:
    static pixman_color_t toPixman(uint32_t colour)
    {
        return {uint16_t((colour >> 16 & 255) * 257), uint16_t((colour >> 8 & 255) * 257),
                uint16_t((colour & 255) * 257), 0xFFFF};
    }
};

} // namespace qlx
