// Views drawn into sectors: the opacity thresholds of renderToSector with pixels against the blend
// rule, the look cross-fade, the debug highlight, generated images filled, inverted and tiled through
// whole render passes at visual scales 1 and 1.5, an atlas layer through the prepare pass, the image
// queries, and one morphing view drawn on several threads equal to one thread.
#include "ViewTestSupport.h"
#include "support/AtlasTextureSet.h"
#include "support/TestRenderPass.h"

#include "Other/Colour/CColor.h"
#include "Other/Image/CImageSet.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace viewtest {
namespace {

using Pixel = std::array<int, 4>; // B, G, R, A
using testsupport::CTestRenderPass;

// A view whose preparation and drawing the test gives.
class CTestDrawingView : public CView {
public:
    static CObject* create() { return new CTestDrawingView; }

    bool prepareDraw() override { return onPrepare ? onPrepare(*this) : true; }
    void draw(CSector& sector) override
    {
        if (onDraw)
            onDraw(*this, sector);
    }

    std::function<bool(CTestDrawingView&)> onPrepare;
    std::function<void(CTestDrawingView&, CSector&)> onDraw;
    CPreparedImage image;
};

// Fills the view's visible part with the last entry of slot 0's colour in the drawing's state.
void fillWithSlot0(CTestDrawingView& view, CSector& sector) { view.fillDrawRect(sector, 1, view.getSlotColor(sector, 0), 255); }

Pixel tableEntry(const CColor& color, int entry)
{
    const std::uint8_t* table = color.getTable() + 4 * entry;
    return {table[0], table[1], table[2], table[3]};
}

Pixel pixelAt(const CLinearBitmap& bitmap, int x, int y)
{
    const std::uint8_t* p = bitmap.pixelAt(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// The blend rule: nothing at weight 128 or less, the source from 32640 on, else every byte d moves
// toward s by floor((s - d) x weight / 32768).
Pixel blendRule(const Pixel& d, const Pixel& s, double opacity);

// What a view of that effective opacity leaves over a background d: nothing under 0.005, its own
// pixels s from 0.99 on, else its layer blended in.
Pixel viewOver(const Pixel& d, const Pixel& s, double opacity)
{
    if (opacity < 0.005)
        return d;
    return opacity >= 0.99 ? s : blendRule(d, s, opacity);
}

Pixel blendRule(const Pixel& d, const Pixel& s, double opacity)
{
    const double w = std::floor(32768 * opacity + 0.5);
    if (w <= 128)
        return d;
    if (w >= 32640)
        return s;
    Pixel out;
    for (int i = 0; i < 4; ++i)
        out[i] = d[i] + int(std::floor((s[i] - d[i]) * w / 32768));
    return out;
}

constexpr const char* kPanelAndHoverColors = R"(<ui:dynamic-color name="Panel" palette="ui.palette" gradient-size="1" tone="d02010" contrast="0.5" opacity="1"/><ui:dynamic-color name="Panel_Hover" palette="ui.palette" gradient-size="1" tone="1040e0" contrast="0.5" opacity="1"/>)"
                                R"(<ui:dynamic-color name="Panel_Pushed" palette="ui.palette" gradient-size="1" tone="20c040" contrast="0.5" opacity="1"/>)";

class ViewDrawing : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        objecttest::ensureCreator("test:drawing-view", CTestDrawingView::create, CView::registerHandlers);
    }

    // A root of 400 x 200 holding one test view "v" with the given attributes, 100 x 50 at (20, 10).
    CTestDrawingView* loadOne(const std::string& attributes)
    {
        mRoot = load(kPanelAndHoverColors, R"(width="400" height="200" inner-border="L20 T10")",
                     R"(<test:drawing-view name="v" width="100" height="50" )" +
                         attributes + "/>");
        return mRoot ? find<CTestDrawingView>(mRoot, "main.v") : nullptr;
    }
    const CColor& paletteColor(const char* name)
    {
        return *find<CDynamicPalette>(mRoot, "ui.palette")->findColor(name, 0);
    }
    // Draws the prepared view straight into an 8 x 8 sector whose view rectangle is (0, 0, 4, 4).
    CLinearBitmap& drawDirectly(CTestDrawingView& view)
    {
        mBitmap = std::make_unique<CLinearBitmap>();
        EXPECT_EQ(mBitmap->resize(8, 8, true), nullptr);
        mSector = std::make_unique<CSector>(8, 8);
        mSector->mGridRect = {0, 0, 8, 8};
        mSector->mValidRect = {0, 0, 8, 8};
        mSector->mTarget = mBitmap.get();
        mSector->mDrawRect = {0, 0, 4, 4};
        view.prepareForPass();
        view.renderToSector(*mSector);
        EXPECT_EQ(mSector->mTarget, mBitmap.get());
        return *mBitmap;
    }

    CView* mRoot = nullptr;
    std::unique_ptr<CLinearBitmap> mBitmap;
    std::unique_ptr<CSector> mSector;
};

TEST_F(ViewDrawing, OpacityThresholdsFollowTheBlendRule)
{
    const struct {
        double opacity;
        double parentOpacity;
    } cases[] = {{0.0049, 1}, {0.005, 1}, {0.5, 1}, {0.9899, 1}, {0.99, 1}, {1.0, 0.5}};
    for (const auto& c : cases) {
        CTestDrawingView* view = loadOne("opacity=\"" + std::to_string(c.opacity) + "\"");
        ASSERT_TRUE(view);
        mRoot->setOpacity(c.parentOpacity);
        view->onDraw = fillWithSlot0;
        const Pixel drawn = pixelAt(drawDirectly(*view), 1, 1);
        const Pixel expected = viewOver({0, 0, 0, 0}, tableEntry(paletteColor("Panel"), 255), c.opacity * c.parentOpacity);
        EXPECT_EQ(drawn, expected) << c.opacity << " under " << c.parentOpacity;
        EXPECT_EQ(pixelAt(*mBitmap, 5, 5), (Pixel{0, 0, 0, 0})) << "outside the view rectangle";
    }
}

TEST_F(ViewDrawing, MorphCrossFadesTheLooksInTheirColourStates)
{
    const struct {
        double progress;
        double opacity;
    } cases[] = {{0.005, 1}, {0.995, 1}, {0.5, 1}, {0.5, 0.6}};
    for (const auto& c : cases) {
        CTestDrawingView* view = loadOne("opacity=\"" + std::to_string(c.opacity) + "\"");
        ASSERT_TRUE(view);
        const Pixel base = tableEntry(paletteColor("Panel"), 255);
        const Pixel hover = tableEntry(paletteColor("Panel_Hover"), 255);
        const Pixel none{0, 0, 0, 0};
        // A look of weight 0.01 or less is not drawn; a translucent view mixes both looks in its
        // layer, which then gets the view's opacity.
        Pixel mixed = none;
        if (1 - c.progress > 0.01)
            mixed = blendRule(mixed, base, 1 - c.progress);
        if (c.progress > 0.01)
            mixed = blendRule(mixed, hover, c.progress);
        const Pixel expected = viewOver(none, mixed, c.opacity);
        CViewStateData* data = view->getStateData();
        data->targetLook.colorState = "Hover";
        data->isStateMorphing = true;
        data->morphProgress = c.progress;
        std::vector<int32_t> states;
        view->onDraw = [&](CTestDrawingView& v, CSector& sector) {
            states.push_back(sector.mStateIndex);
            fillWithSlot0(v, sector);
        };
        EXPECT_EQ(pixelAt(drawDirectly(*view), 2, 2), expected) << c.progress;
        // The render thread wrote nothing into the set: it selected by index.
        EXPECT_EQ(view->mColorSlots->getCurrentState(), view->mColorSlots->findState(""));
        EXPECT_EQ(states.size(), c.progress == 0.5 ? 2u : 1u);
    }
}

TEST_F(ViewDrawing, ViewWithoutStateDataDrawsInTheEmptyStateAndASharedSetInItsOwnersState)
{
    mRoot = load(kPanelAndHoverColors, R"(width="400" height="200")",
                 R"(<test:drawing-view name="owner" placement="overlay" width="50" height="50"/>)"
                 R"(<test:drawing-view name="user" placement="overlay" width="50" height="50" shared-color="^.owner"/>)");
    ASSERT_TRUE(mRoot);
    auto* owner = find<CTestDrawingView>(mRoot, "main.owner");
    auto* user = find<CTestDrawingView>(mRoot, "main.user");
    ASSERT_TRUE(owner && user);
    ASSERT_TRUE(user->mIsColorShared);
    user->onDraw = fillWithSlot0;
    EXPECT_EQ(pixelAt(drawDirectly(*owner), 0, 0), (Pixel{0, 0, 0, 0}));
    owner->mColorSlots->setState("Pushed");
    EXPECT_EQ(pixelAt(drawDirectly(*user), 0, 0), tableEntry(paletteColor("Panel_Pushed"), 255));
    owner->mColorSlots->setState("");
    EXPECT_EQ(pixelAt(drawDirectly(*user), 0, 0), tableEntry(paletteColor("Panel"), 255));
}

// A sector's background cache holds its views up to the first dynamic one: redrawing the part of
// a dynamic view takes the static ground from the cache and draws the dynamic view and the static
// view lying above it again.
TEST_F(ViewDrawing, TheBackgroundCacheStopsAtTheFirstDynamicView)
{
    mRoot = load(kPanelAndHoverColors, R"(width="400" height="200")",
                 R"(<test:drawing-view name="ground" placement="overlay" width="250" height="100%"/>)"
                 R"(<test:drawing-view name="mover" placement="overlay" width="20" height="20" outer-border="L10 T10" )"
                 R"(is-dynamic="true"/>)"
                 R"(<test:drawing-view name="lid" placement="overlay" width="20" height="20" outer-border="L20 T20"/>)");
    ASSERT_TRUE(mRoot);
    std::map<std::string, int> draws;
    for (const char* name : {"ground", "mover", "lid"}) {
        auto* view = find<CTestDrawingView>(mRoot, (std::string("main.") + name).c_str());
        ASSERT_TRUE(view);
        // Counted in the first sector, where all three lie.
        view->onDraw = [&draws, name](CTestDrawingView& drawn, CSector& sector) {
            if (sector.mColumn == 0 && sector.mRow == 0)
                ++draws[name];
            fillWithSlot0(drawn, sector);
        };
    }
    CTestRenderPass pass(*mRoot, 400, 200);
    pass.run();
    EXPECT_EQ(draws, (std::map<std::string, int>{{"ground", 1}, {"lid", 1}, {"mover", 1}}));
    const CSector& sector = *mRoot->mSectorMap->getSector(0, 0);
    CView* ground = find<CView>(mRoot, "main.ground");
    EXPECT_GE(sector.mStaticLayers.indexOf(ground), 0);
    EXPECT_LT(sector.mStaticLayers.indexOf(find<CView>(mRoot, "main.mover")), 0);
    EXPECT_LT(sector.mStaticLayers.indexOf(find<CView>(mRoot, "main.lid")), 0);

    for (const char* redrawn : {"mover", "lid"}) {
        SCOPED_TRACE(redrawn);
        find<CView>(mRoot, (std::string("main.") + redrawn).c_str())->invalidate();
        const int moverDraws = draws["mover"], lidDraws = draws["lid"];
        pass.run();
        EXPECT_EQ(draws["ground"], 1) << "from the cache";
        EXPECT_EQ(draws["mover"], moverDraws + 1);
        EXPECT_EQ(draws["lid"], lidDraws + 1);
    }
}

TEST_F(ViewDrawing, DebugAreaInvertsTheViewsPartOfTheSector)
{
    CTestDrawingView* view = loadOne("debug-area=\"true\"");
    ASSERT_TRUE(view);
    CTestRenderPass pass(*mRoot, 400, 200);
    pass.run();
    const CLinearBitmap& window = pass.windowBitmap();
    const CDrawRect& area = *view->mDrawRects[1];
    ASSERT_FALSE(area.width == 0 || area.height == 0);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 400; x += 3) {
            const bool isInside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            const Pixel expected = isInside ? Pixel{64, 255, 255, 255} : Pixel{0, 0, 0, 0};
            EXPECT_EQ(pixelAt(window, x, y), expected) << x << ", " << y;
        }
}

// An image set of one image: an opaque 4-byte block inset by one pixel (two at the right, one at
// the bottom) in a box of boxWidth x boxHeight, made at the given scale.
struct TestImages {
    static constexpr Pixel kPixel{10, 200, 30, 255};

    TestImages(int boxWidth, int boxHeight, double scale)
    {
        const int width = boxWidth - 3, height = boxHeight - 2;
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), kPixel.begin(), kPixel.end());
        CImageLayer* layer = set.addImage(0)->addLayer();
        layer->encode(0, pixels.data(), width, height, 32, 1, 1, 3, 2, 0, 0.0, 4, -scale, false, 0, -1);
    }
    CImageSet set;
};

TEST_F(ViewDrawing, FillInvertAndTilesThroughARenderPass)
{
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        TestImages images(10, 7, scale);
        CTestDrawingView* view = loadOne("");
        ASSERT_TRUE(view);
        CTestRenderPass pass(*mRoot, 400, 200, scale);
        // The view is placed in window pixels of the scale: (20, 10) to (120, 60) times the scale.
        view->mImageSet = &images.set;
        const int32_t fillRect = view->addDrawRect(), invertRect = view->addDrawRect(), tileRect = view->addDrawRect();
        int32_t imageX = 0, imageY = 0;
        view->onPrepare = [&](CTestDrawingView& v) {
            v.setDrawRect(fillRect, 0, 0, 10, 10);
            v.setDrawRect(invertRect, 5, 5, 10, 10);
            v.setDrawRect(tileRect, 30.4, 2, 60, 40.6);
            v.prepareImageSetImage(v.image, 0, false, 1.0, false, nullptr);
            v.getAlignedImageCoords(0, false, 0, 0, tileRect, imageX, imageY);
            return true;
        };
        view->onDraw = [&](CTestDrawingView& v, CSector& sector) {
            v.fillDrawRect(sector, fillRect, &paletteColor("Panel_Pushed"), 255);
            v.invertDrawRect(sector, invertRect);
            v.drawPreparedImage(sector, v.image, imageX, imageY, tileRect, true, true);
        };
        pass.run();
        ASSERT_EQ(view->image.width, 10);
        ASSERT_EQ(view->image.height, 7);
        const CDrawRect& tiles = *view->mDrawRects[tileRect];
        const CDrawRect& fill = *view->mDrawRects[fillRect];
        const CDrawRect& invert = *view->mDrawRects[invertRect];
        // Centred in the tile rectangle: x + round((width - 10) / 2).
        EXPECT_EQ(imageX, tiles.fullX + int(std::floor((tiles.fullWidth - 10) * 0.5 + 0.5)));
        auto inside = [](const CDrawRect& r, int x, int y) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        };
        auto modulo = [](int a, int n) { return ((a % n) + n) % n; };
        const Pixel filled = tableEntry(paletteColor("Panel_Pushed"), 255);
        const CLinearBitmap& window = pass.windowBitmap();
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                Pixel expected{0, 0, 0, 0};
                if (inside(fill, x, y))
                    expected = filled;
                if (inside(invert, x, y))
                    expected = {expected[0] ^ 64, expected[1] ^ 255, expected[2] ^ 255, expected[3] ^ 255};
                // Each tile of 10 x 7 from the image's position holds its block at (1, 1) to (8, 6).
                const int tx = modulo(x - imageX, 10), ty = modulo(y - imageY, 7);
                if (inside(tiles, x, y) && tx >= 1 && tx < 8 && ty >= 1 && ty < 6)
                    expected = TestImages::kPixel;
                if (pixelAt(window, x, y) != expected && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ViewDrawing, TilingCoversTheSectorFromThePositionOn)
{
    CTestDrawingView* view = loadOne("");
    ASSERT_TRUE(view);
    TestImages images(10, 7, 1.0);
    view->mImageSet = &images.set;
    view->prepareForPass();
    view->prepareImageSetImage(view->image, 0, false, 1.0, false, nullptr);
    CLinearBitmap bitmap;
    ASSERT_EQ(bitmap.resize(64, 8, true), nullptr);
    CSector sector(64, 8);
    sector.mGridRect = {0, 0, 64, 8};
    sector.mTarget = &bitmap;
    sector.mDrawRect = {0, 0, 64, 8};
    const struct {
        int32_t x;
        std::vector<int> columns;
    } cases[] = {{95, {-5, 5, 15, 25, 35, 45, 55}}, {-23, {-3, 7, 17, 27, 37, 47, 57}}};
    for (const auto& c : cases) {
        std::memset(bitmap.getPixels(), 0, std::size_t(bitmap.getStride()) * 8);
        view->drawPreparedImage(sector, view->image, c.x, 0, 1, true, false);
        for (int x = 0; x < 64; ++x) {
            bool isCovered = false;
            for (const int column : c.columns)
                isCovered |= x >= column + 1 && x < column + 8;
            EXPECT_EQ(pixelAt(bitmap, x, 3)[3] != 0, isCovered) << "from " << c.x << " at " << x;
        }
    }
    // A box of negative width (outside the data model) draws nothing rather than tiling forever.
    view->image.width = -10;
    std::memset(bitmap.getPixels(), 0, std::size_t(bitmap.getStride()) * 8);
    view->drawPreparedImage(sector, view->image, 3, 0, 1, true, true);
    EXPECT_EQ(pixelAt(bitmap, 5, 3), (Pixel{0, 0, 0, 0}));
}

TEST_F(ViewDrawing, AtlasLayerIsRescaledByThePreparePassBeforeTheSectorsAreDrawn)
{
    // A 4-byte layer of 40 x 30 in an atlas texture, drawn by a view at visual scale 1.5: the view
    // only queues it; the pass rescales it once and the sectors draw the scaled copy.
    testsupport::CAtlasTextureSet atlas(4);
    const std::unique_ptr<CImageLayer> layer = atlas.makeLayer(40, 30, 7, 3);
    CTestDrawingView* view = loadOne("");
    ASSERT_TRUE(view);
    CTestRenderPass pass(*mRoot, 300, 150, 1.5);
    int32_t queuedOpacity = -1;
    view->onPrepare = [&](CTestDrawingView& v) {
        v.image.layers.setCount(1);
        v.prepareImage(v.image.layers[0], layer.get(), &paletteColor("Panel"), 1.0, false, false);
        queuedOpacity = v.image.layers[0]->mOpacity;
        return true;
    };
    view->onDraw = [&](CTestDrawingView& v, CSector& sector) {
        v.drawPreparedImage(sector, v.image, v.mDrawRects[1]->x, v.mDrawRects[1]->y, 1, false, false);
    };
    pass.run();
    EXPECT_EQ(queuedOpacity, 0) << "queued, not filled, while the view prepared";
    ASSERT_GE(pass.drawnSectors().size(), 2u) << "the image crosses sectors";
    ASSERT_EQ(layer->getScaledCopies().count(), 1);
    const CPreparedLayer& record = *view->image.layers[0];
    EXPECT_EQ(record.mLayer, layer->getScaledCopies()[0]);
    EXPECT_EQ((std::vector<int>{record.mWidth, record.mHeight}), (std::vector<int>{60, 45}));

    // The window equals the filled record drawn at the view's corner in one piece.
    CLinearBitmap expected;
    ASSERT_EQ(expected.resize(300, 150, true), nullptr);
    const CDrawRect& corner = *view->mDrawRects[1];
    expected.drawPreparedLayer(record, corner.x, corner.y, {0, 0, 300, 150});
    int differing = 0, drawn = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x) {
            differing += pixelAt(pass.windowBitmap(), x, y) != pixelAt(expected, x, y);
            drawn += pixelAt(expected, x, y) != Pixel{0, 0, 0, 0};
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 60 * 45 / 2);
}

TEST_F(ViewDrawing, AlignedImageCoordinates)
{
    CTestDrawingView* view = loadOne("");
    ASSERT_TRUE(view);
    TestImages images(4, 4, 1.0);
    view->mImageSet = &images.set;
    const int32_t rect = view->addDrawRect();
    view->setDrawRect(rect, 0, 0, 11, 30);
    const CDrawRect& r = *view->mDrawRects[rect];
    const struct {
        int32_t align, expectedOffset;
    } cases[] = {{0, 4}, {1, 7}, {-1, 0}};
    for (const auto& c : cases) {
        int32_t x = -999, y = -999;
        view->getAlignedImageCoords(0, false, c.align, -1, rect, x, y);
        EXPECT_EQ(x, r.fullX + c.expectedOffset) << c.align;
        EXPECT_EQ(y, r.fullY);
    }
    objecttest::LogRecorder log;
    int32_t x = -999, y = -999;
    view->getAlignedImageCoords(1, false, 0, 0, rect, x, y); // no such image
    EXPECT_EQ(x, -999);
    view->getAlignedImageCoords(0, false, 0, 0, 0, x, y);
    EXPECT_NE(x, -999);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "getAlignedImageCoords CLIP 0 // main.v");
}

TEST_F(ViewDrawing, OneMorphingViewOnSeveralThreadsEqualsOneThread)
{
    mRoot = load(kPanelAndHoverColors, R"(width="700" height="400" inner-border="L15 T12")",
                 R"(<test:drawing-view name="v" width="650" height="360" )"
                 R"(opacity="0.7" debug-area="true" color-slots="|/Panel_Pushed"/>)");
    ASSERT_TRUE(mRoot);
    auto* view = find<CTestDrawingView>(mRoot, "main.v");
    ASSERT_TRUE(view);
    TestImages images(10, 7, 1.0);
    view->mImageSet = &images.set;
    const int32_t tileRect = view->addDrawRect();
    view->onPrepare = [&](CTestDrawingView& v) {
        v.setDrawRect(tileRect, 40, 30, 500, 300);
        v.prepareImageSetImage(v.image, 0, false, 0.8, false, nullptr);
        return true;
    };
    view->onDraw = [&](CTestDrawingView& v, CSector& sector) {
        fillWithSlot0(v, sector);
        v.fillDrawRect(sector, tileRect, v.getSlotColor(sector, 1), 128);
        v.drawPreparedImage(sector, v.image, 41, 33, tileRect, true, true);
    };
    CViewStateData* data = view->getStateData();
    data->targetLook.colorState = "Hover";
    data->isStateMorphing = true;
    data->morphProgress = 0.37;

    CTestRenderPass pass(*mRoot, 700, 400);
    pass.run(1);
    ASSERT_GE(pass.drawnSectors().size(), 6u);
    const CLinearBitmap& window = pass.windowBitmap();
    const std::vector<std::uint8_t> oneThread(window.getPixels(), window.getPixels() + window.getStride() * 400);
    std::memset(pass.windowBitmap().getPixels(), 0, oneThread.size());
    view->invalidate();
    pass.run(4);
    EXPECT_GE(pass.drawnSectors().size(), 6u);
    EXPECT_TRUE(std::memcmp(window.getPixels(), oneThread.data(), oneThread.size()) == 0);
    EXPECT_NE(pixelAt(window, 300, 200), (Pixel{0, 0, 0, 0}));
}

TEST_F(ViewDrawing, ImageQueries)
{
    CTestDrawingView* view = loadOne("image-set-range=\"Missing\"");
    ASSERT_TRUE(view);
    CImageSet set;
    for (const std::uint32_t tone : {0u, 200u}) {
        CImageLayer* layer = set.addImage(set.getImageCount())->addLayer();
        const std::uint8_t alpha[20 * 4] = {};
        // Made at scale 2 (inverse 0.5): 20 wide with 1 extra.
        layer->encode(0, alpha, 20, 4, 8, 0, 0, 1, 0, 0, 0.0, 1, -2.0, false, 0, std::int32_t(tone));
    }
    view->mImageSet = &set;
    const CColor* color = nullptr;
    int32_t entry = -1;
    view->getImageSetColor(0, false, color, entry);
    EXPECT_EQ(entry, 0);
    EXPECT_TRUE(color);
    view->getImageSetColor(1, false, color, entry);
    EXPECT_EQ(entry, 199);
    double width = 0, height = 0;
    view->getImageSize(1, false, width, height, false);
    EXPECT_EQ(width, 10); // trunc(21 x 0.5)
    objecttest::LogRecorder log;
    view->getImageSize(1, true, width, height, false); // the unknown range counts from image 0
    EXPECT_EQ(width, 10);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Range not found <Missing>"}));
    view->getImageSetColor(2, false, color, entry);
    EXPECT_EQ(color, nullptr);
}

} // namespace
} // namespace viewtest
