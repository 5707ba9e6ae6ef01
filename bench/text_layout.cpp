// The text engine on a page of mixed mark-up (bold, italic, colours, superscript, inline images,
// line breaks; wrapped and justified; about 5000 glyphs) in the base font: a full re-layout and a
// re-layout of one paragraph in glyphs/s; preparing every glyph at its pen position, and drawing the
// prepared glyphs into a 1920 x 1080 bitmap, in glyphs/s, beside a memcpy of the same pixel bytes
// (4 per glyph pixel drawn), and the drawing's rate as a share of that memcpy's (medians of 5 runs).
// After the run: the heap bytes per laid-out glyph and the heap growth of steady re-layouts.
#include "HeapUsage.h"
#include "MedianReporter.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Streams/ResourceMap.h"
#include "Other/Colour/CColor.h"
#include "Other/Image/CCoverageMask.h"
#include "Other/Image/CImage.h"
#include "Other/Image/CImageLayer.h"
#include "UI/Drawing/CIntRect.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Text/CTextWrapper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qlx;

constexpr double kPageWidth = 1900.0;

class CBenchOwner final : public CTextWrapperOwner {
public:
    double getTextDisplayScale() const override { return 1.0; }
    void onTextSizeChanged() override {}
    void updateHighlightRects() override {}
    void invalidateTextRect(double, double, double, double) override {}
    void invalidateText() override {}
    CImage* findTextImage(const CFlexString& setPath, const CFlexString& imageName) override
    {
        CFlexString path("shared::");
        path.append(setPath);
        return CImageSetObject::findImage(path, imageName, true);
    }
};

// A paragraph of about 250 glyphs; variant changes its words.
std::string paragraphText(int index, int variant)
{
    static const char* const kWords[] = {"resample", "[B]rate[/B]", "[I]phase[/I]", "[C1]band[/C1]", "filter",
                                         "x[SUP]2[/SUP]", "[C2]dither[/C2]", "[IMG=is.button#HR]", "stage",
                                         "linear", "[BR]block", "output", "[B][I]channel[/I][/B]", "sample"};
    std::string text;
    for (int word = 0; word < 36; ++word)
        text += std::string(kWords[(index * 7 + word * 3 + variant) % 14]) + " ";
    return text;
}

struct CPage {
    CObject* shared = nullptr;
    CBenchOwner owner;
    std::unique_ptr<CTextWrapper> wrapper;
    int glyphCount = 0;
    std::size_t heapPerGlyph = 0;

    CPage()
    {
        CCreatorRegistry& registry = CCreatorRegistry::global();
        discardError(registry.registerCreator("core:object", CObject::create, CObject::registerHandlers));
        discardError(registry.registerCreator("font", CFontObject::create, CObject::registerHandlers));
        discardError(registry.registerCreator("imageset", CImageSetObject::create, CImageSetObject::registerHandlers));
        CObject::registerHandlers(registry.baseTable());
        registerResources();
        shared = new CObject;
        CObject::makeRoot(*shared);
        if (CErrorChain* error = loadXMLData(*shared, "SharedData.xml", true))
            std::fprintf(stderr, "SharedData.xml: %s\n", takeErrorText(error).toUtf8().c_str());
        CObject::setSharedObject(shared);
        const auto* font = dynamic_cast<const CFontObject*>(shared->findObject("shared::font.base"));
        const std::size_t heapBefore = mallocBytesInUse();
        wrapper = std::make_unique<CTextWrapper>(owner);
        discardError(wrapper->setFontObject(font));
        wrapper->setTextWrapped(true);
        wrapper->setTextAlignment(CTextWrapper::kAlignJustify);
        wrapper->setAvailableWidth(kPageWidth);
        for (int index = 0; index < 20; ++index)
            wrapper->addParagraph(paragraphText(index, 0).c_str());
        wrapper->update();
        for (int index = 0; index < wrapper->getParagraphCount(); ++index)
            for (const CTextLine* line : wrapper->getParagraph(index).mLines)
                glyphCount += line->mItems.count();
        heapPerGlyph = (mallocBytesInUse() - heapBefore) / std::size_t(glyphCount);
    }
};

CPage& page()
{
    static CPage instance;
    return instance;
}

void BM_FullLayout(benchmark::State& state)
{
    CPage& p = page();
    for (auto _ : state) {
        p.wrapper->invalidateLayout();
        p.wrapper->update();
    }
    state.counters["glyphs"] = p.glyphCount;
    state.counters["Mglyphs/s"] = benchmark::Counter(double(p.glyphCount) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullLayout);

void BM_OneParagraphLayout(benchmark::State& state)
{
    CPage& p = page();
    int variant = 0;
    const std::string texts[2] = {paragraphText(7, 1), paragraphText(7, 0)};
    int glyphs = 0;
    for (auto _ : state) {
        p.wrapper->setParagraphText(7, texts[variant ^= 1].c_str());
        p.wrapper->update();
    }
    for (const CTextLine* line : p.wrapper->getParagraph(7).mLines)
        glyphs += line->mItems.count();
    state.counters["Mglyphs/s"] = benchmark::Counter(double(glyphs) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OneParagraphLayout);

struct CDrawFixture {
    CLinearBitmap bitmap;
    CColor color;
    std::int64_t pixelCount = 0; // of the placed glyphs' rectangles
    std::vector<std::uint8_t> copySource, copyTarget;
    CDrawFixture()
    {
        discardError(bitmap.resize(1920, 1080, true));
        color.buildGradient(20, 30, 40, 0.5, 1.0, 0.0);
    }
};

// A prepared page as a text view's prepare pass keeps it: a record per item and each line's
// placements of them.
struct SPreparedPage {
    std::vector<CPreparedLayer> records;
    std::vector<SLayerPlacement> placements;
    std::vector<std::size_t> lineEnds; // one past each line's last placement
};

// Prepares every item of the page in the colour at its pen position (what a view's prepare pass does).
void preparePage(CPage& p, CDrawFixture& f, SPreparedPage& prepared)
{
    prepared.records.clear();
    prepared.placements.clear();
    prepared.lineEnds.clear();
    prepared.records.reserve(std::size_t(p.glyphCount)); // the placements point into it
    for (int index = 0; index < p.wrapper->getParagraphCount(); ++index)
        for (const CTextLine* line : p.wrapper->getParagraph(index).mLines) {
            double x = line->mX;
            for (const CTextLineItem& item : line->mItems) {
                CImageLayer* layer = item.image->getLayer(0)->getScaled(1.0);
                const double left = x;
                x += item.advance + (item.isSpace ? line->mJustifyExtra : 0.0);
                if (const CCoverageMask* mask = layer->getCoverage(); mask && mask->isBlank())
                    continue; // a space draws nothing: the view places no layer for it
                CPreparedLayer& record = prepared.records.emplace_back();
                record.init(layer, f.color, 1.0, false, 1.0);
                prepared.placements.push_back({&record, std::int32_t(std::lround(left)),
                                               std::int32_t(std::lround(line->mY + line->mRaise + item.verticalShift))});
            }
            prepared.lineEnds.push_back(prepared.placements.size());
        }
}

// Draws the prepared page a line per call (what a text view's sector draw does).
void drawPage(const SPreparedPage& prepared, CDrawFixture& f)
{
    const CIntRect clip{0, 0, 1920, 1080};
    std::size_t start = 0;
    for (const std::size_t end : prepared.lineEnds) {
        f.bitmap.drawPreparedLayers(prepared.placements.data() + start, std::int32_t(end - start), 0, 0, clip);
        start = end;
    }
}

CDrawFixture& drawFixture()
{
    static CDrawFixture fixture;
    return fixture;
}

SPreparedPage& preparedPage()
{
    static SPreparedPage prepared;
    if (prepared.records.empty()) {
        preparePage(page(), drawFixture(), prepared);
        // Every item's rectangle, spaces among them, as the figures have always counted.
        for (int index = 0; index < page().wrapper->getParagraphCount(); ++index)
            for (const CTextLine* line : page().wrapper->getParagraph(index).mLines)
                for (const CTextLineItem& item : line->mItems) {
                    CPreparedLayer record;
                    record.init(item.image->getLayer(0)->getScaled(1.0), drawFixture().color, 1.0, false, 1.0);
                    drawFixture().pixelCount += std::int64_t(record.mWidth) * record.mHeight;
                }
    }
    return prepared;
}

void BM_Prepare(benchmark::State& state)
{
    CPage& p = page();
    SPreparedPage prepared;
    for (auto _ : state)
        preparePage(p, drawFixture(), prepared);
    state.counters["Mglyphs/s"] = benchmark::Counter(double(p.glyphCount) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Prepare);

void BM_Draw(benchmark::State& state)
{
    CDrawFixture& f = drawFixture();
    const SPreparedPage& prepared = preparedPage();
    for (auto _ : state)
        drawPage(prepared, f);
    state.counters["Mglyphs/s"] = benchmark::Counter(double(page().glyphCount) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["glyph pixels"] = double(f.pixelCount);
}
BENCHMARK(BM_Draw)->Repetitions(5);

// The peer: a memcpy of the bytes the glyphs drew (4 per pixel), counted in the same glyphs.
void BM_MemcpyOfTheGlyphBytes(benchmark::State& state)
{
    CPage& p = page();
    CDrawFixture& f = drawFixture();
    preparedPage();
    f.copySource.assign(std::size_t(f.pixelCount) * 4, 7);
    f.copyTarget.assign(std::size_t(f.pixelCount) * 4, 0);
    for (auto _ : state) {
        std::memcpy(f.copyTarget.data(), f.copySource.data(), f.copySource.size());
        benchmark::ClobberMemory();
    }
    state.counters["Mglyphs/s"] = benchmark::Counter(double(p.glyphCount) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemcpyOfTheGlyphBytes)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CPage& p = page();
    std::printf("text page: %d glyphs in %d paragraphs, width %.0f, justified and wrapped, display scale 1\n",
                p.glyphCount, p.wrapper->getParagraphCount(), kPageWidth);
#ifdef NDEBUG
    std::printf("build: optimised, assertions off\n");
#else
    std::printf("build: optimised, assertions on\n");
#endif
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto draw = reporter.medians.find("BM_Draw/");
    const auto copy = reporter.medians.find("BM_MemcpyOfTheGlyphBytes/");
    if (draw != reporter.medians.end() && copy != reporter.medians.end())
        std::printf("draw: %.1f %% of the memcpy rate (medians)\n", 100.0 * copy->second / draw->second);
    const std::size_t before = mallocBytesInUse();
    for (int round = 0; round < 100; ++round) {
        p.wrapper->invalidateLayout();
        p.wrapper->update();
    }
    std::printf("heap: %zu bytes per laid-out glyph; %zd bytes grown over 100 full re-layouts\n", p.heapPerGlyph,
                std::ptrdiff_t(mallocBytesInUse() - before));
    benchmark::Shutdown();
    return 0;
}
