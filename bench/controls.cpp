// The drawing controls over a 1920 x 1080 sector on one thread, each beside its peer on the same
// bytes: the spotlight (its centre on a pixel, and off the grid, where no row or column has a
// twin to share its strengths) against pixman's radial gradient composited OVER, the gradient multiplier
// against pixman's linear gradient composited MULTIPLY, and both against memcpy of the sector.
// Five repetitions interleaved; after the run a table gives the medians' ratios and the heap bytes
// that 1000 draws of each took. Then the colour editor as the program's data sets make it
// ("ui:uicolor-editor" below the main window, with a stand-in renderer that opens no window): the
// median of 200 full render passes at scale 1 (every sector prepared, drawn and composed).
#include "HeapUsage.h"
#include "MedianReporter.h"
#include "support/HeadlessCreators.h"
#include "support/RenderPass.h"

#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "UI/Controls/CGradientBase.h"
#include "UI/Controls/CSpotlightBase.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CViewArea.h"
#include "UI/UICreators.h"
#include "UI/Windows/CSector.h"
#include "UI/Windows/CSectorMap.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qlx;

// Measures two drawing controls against pixman and a plain copy, then reports ratios, heap growth
// and the render time of a whole editor window. The editor is measured first, inside a complete
// application run that hands its samples back through globals. The timed cases then share one
// lazily built fixture, whose target bitmap is drawn into by the controls and, through a wrapper,
// by pixman. Each drawing case restores that bitmap from a noise source with the clock stopped.
// After the run, main works out the ratios from the collected medians and uses the same fixture
// once more to measure heap growth.
constexpr int kWidth = 1920, kHeight = 1080;

// One attribute as text. The pointers are not owned; callers here pass string literals.
struct CAttribute {
    const char* name;
    const char* value;
};

// Takes a new child through its loading steps in order: add, set attributes, init, postInit, then
// initChilds. The first error stops the later steps, is printed, and gives null. With isOpen the
// child is returned before initChilds and markLoaded, so the caller can add children of its own
// and must then finish the job.
CObject* buildObject(CObject& parent, const char* tag, const char* name, const std::vector<CAttribute>& attributes,
                     bool isOpen = false)
{
    CObject* child = nullptr;
    CErrorChain* error = parent.addChild(child, tag, name, false);
    // Testing the error before each use also protects child, which may still be null when addChild
    // has failed.
    for (const CAttribute& attribute : attributes)
        if (!error)
            error = child->setAttrText(attribute.name, attribute.value, false);
    if (!error)
        error = child->init();
    if (!error)
        error = child->postInit();
    if (!error && !isOpen)
        error = child->initChilds();
    if (error) {
        std::fprintf(stderr, "%s\n", takeErrorText(error).toUtf8().c_str());
        return nullptr;
    }
    if (!isOpen)
        child->markLoaded();
    return child;
}

// A window of both controls over the whole 1920 x 1080 area, laid out, and one sector of that
// size whose bitmap holds seeded noise; pixman images over the same bytes.
struct CFixture {
    // Root of the object tree. The three control pointers below point into it, and each stays null
    // if its control could not be built.
    CObject* tree = nullptr;
    CSpotlightBase* spotlight = nullptr;
    CSpotlightBase* offCentre = nullptr;
    CGradientBase* gradient = nullptr;
    // The source keeps the noise unchanged; the target is the bitmap that gets drawn on.
    CLinearBitmap source, target;
    CSector sector{kWidth, kHeight};
    pixman_image_t* pixmanTarget = nullptr;
    pixman_image_t* radial = nullptr;
    pixman_image_t* linear = nullptr;

    CFixture()
    {
        // This registry is shared by the whole process, and the entries added here stay in it.
        // That is why the fixture must not be built before the colour editor has been measured.
        CCreatorRegistry& registry = CCreatorRegistry::global();
        CObject::registerHandlers(registry.baseTable());
        discardError(registry.registerCreator("core:object", CObject::create, CObject::registerHandlers));
        discardError(registry.registerCreators(kUiViewCreators));
        CObject* shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        tree = new CObject;
        CObject::makeRoot(*tree);
        // Left open, so that its three children exist before its initChilds runs below.
        CObject* ui = buildObject(*tree, "core:object", "ui", {}, true);
        // The || chain builds the children in the order written and stops at the first failure.
        // The palette names ui.colors, so the list has to come before it.
        if (!ui || !buildObject(*ui, "ui:window-shared-data", "window-shared-data", {}) ||
            !buildObject(*ui, "ui:value-list-manual", "colors", {}) ||
            !buildObject(*ui, "ui:dynamic-palette", "palette", {{"color-list", "ui.colors"}}))
            return;
        discardError(ui->initChilds());
        auto* root = dynamic_cast<CView*>(buildObject(
            *tree, "ui:view", "main", {{"is-root-view", "true"}, {"width", "1920"}, {"height", "1080"}}, true));
        // The cast turns a failed build and an object of the wrong type alike into null, so one
        // test covers both.
        if (!root)
            return;
        root->mSectorMap->resize(root, kWidth, kHeight, 1.0);
        // The centre falls on whole pixels: 40% of 1920 is 768 and 45% of 1080 is 486. The second
        // light below has its centre at about 768.25 and 486.18.
        spotlight = dynamic_cast<CSpotlightBase*>(buildObject(
            *root, "ui:spotlight-base", "spot",
            {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"brightness", "0.8"},
             {"center-x", "40%"}, {"center-y", "45%"}, {"radius", "35%"}}));
        // The same light with its centre off the pixel grid: no row or column has a twin.
        offCentre = dynamic_cast<CSpotlightBase*>(buildObject(
            *root, "ui:spotlight-base", "spot-off",
            {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"brightness", "0.8"},
             {"center-x", "40.013%"}, {"center-y", "45.017%"}, {"radius", "35%"}}));
        gradient = dynamic_cast<CGradientBase*>(buildObject(
            *root, "ui:gradient-base", "grad",
            {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"mult-top", "1.0"},
             {"mult-center", "1.2"}, {"mult-bottom", "1.0"}}));
        // The root was built open, so its last loading steps are done here, once all three
        // controls are in place.
        discardError(root->initChilds());
        root->markLoaded();
        // The timed cases call draw alone, so the preparation happens once here and is not part of
        // their figures.
        for (CSpotlightBase* light : {spotlight, offCentre})
            if (light)
                light->prepareForPass();
        if (gradient)
            gradient->prepareForPass();

        (void)source.resize(kWidth, kHeight, false);
        (void)target.resize(kWidth, kHeight, false);
        std::mt19937 random(1);
        // Fills stride times height bytes, the same count that refill copies, so any padding at
        // the row ends is defined too.
        for (int i = 0; i < source.getStride() * source.getHeight(); ++i)
            source.getPixels()[i] = std::uint8_t(random());
        sector.mTarget = &target;
        sector.mDrawRect = {0, 0, kWidth, kHeight};
        sector.mGridRect = {0, 0, kWidth, kHeight};
        // pixman works directly on the target's pixels and makes no copy. The target must
        // therefore already have its final size, and resizing it later would leave this image with
        // a stale pointer.
        pixmanTarget = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                reinterpret_cast<std::uint32_t*>(target.getPixels()), target.getStride());
        // 0xcccc out of 0xffff is 0.8, the brightness given to the spotlights, and it fades to
        // nothing at the outer circle.
        const pixman_gradient_stop_t radialStops[] = {{0, {0xcccc, 0xcccc, 0xcccc, 0xcccc}},
                                                      {pixman_double_to_fixed(1), {0, 0, 0, 0}}};
        const pixman_point_fixed_t centre = {pixman_double_to_fixed(0.4 * kWidth), pixman_double_to_fixed(0.45 * kHeight)};
        // Both circles share the centre and the inner radius is 0, so the fade starts at the
        // centre itself. The outer radius is 0.35 * 1920 * 1.764, about 1185.4 pixels.
        radial = pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_double_to_fixed(0.35 * kWidth * 1.764),
                                                     radialStops, 2);
        // Stop colours cannot exceed 1, so the middle stop is 0.8 where the control multiplies by
        // 1.2. The two are comparable in work done, not in the resulting pixels.
        const pixman_gradient_stop_t linearStops[] = {{0, {0xffff, 0xffff, 0xffff, 0xffff}},
                                                      {pixman_double_to_fixed(0.5), {0xcccc, 0xcccc, 0xcccc, 0xffff}},
                                                      {pixman_double_to_fixed(1), {0xffff, 0xffff, 0xffff, 0xffff}}};
        const pixman_point_fixed_t top = {0, 0}, bottom = {0, pixman_double_to_fixed(kHeight)};
        linear = pixman_image_create_linear_gradient(&top, &bottom, linearStops, 3);
    }
    ~CFixture()
    {
        // The images go first: pixmanTarget refers to the target's pixels, which are freed only
        // after this body, when the members are destroyed. The null test covers a constructor that
        // returned early.
        for (pixman_image_t* image : {pixmanTarget, radial, linear})
            if (image)
                pixman_image_unref(image);
        // The controls belong to the tree and go with it, so they are not destroyed one by one.
        if (tree)
            CObject::destroyObject(tree);
    }
    // Every case starts from the same pixels.
    void refill() { std::memcpy(target.getPixels(), source.getPixels(), std::size_t(target.getStride()) * kHeight); }
};

CFixture& fixture()
{
    // Built on the first call, which comes from a benchmark case and so after the colour editor's
    // run.
    static CFixture instance;
    return instance;
}

void BM_Memcpy(benchmark::State& state)
{
    CFixture& f = fixture();
    for (auto _ : state) {
        // Here the copy itself is what is timed; the other cases make the same copy with the clock
        // stopped.
        f.refill();
        // Makes the compiler treat the written pixels as observed, so the copy cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
}

// Shared by the two spotlight cases, so they differ only in where the light's centre lies.
void drawSpotlight(benchmark::State& state, CSpotlightBase* spotlight)
{
    CFixture& f = fixture();
    if (!spotlight) {
        state.SkipWithError("no spotlight");
        return;
    }
    for (auto _ : state) {
        // Without the refill each draw would start from the previous result, and the pixels would
        // drift further from the noise with every iteration.
        state.PauseTiming();
        f.refill();
        state.ResumeTiming();
        spotlight->draw(f.sector);
        benchmark::ClobberMemory();
    }
}

void BM_Spotlight(benchmark::State& state) { drawSpotlight(state, fixture().spotlight); }
void BM_SpotlightOffCentre(benchmark::State& state) { drawSpotlight(state, fixture().offCentre); }

void BM_PixmanRadialOver(benchmark::State& state)
{
    CFixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.refill();
        state.ResumeTiming();
        // No mask is given, and all offsets are 0, so the gradient covers the whole target that
        // the spotlight also draws on.
        pixman_image_composite32(PIXMAN_OP_OVER, f.radial, nullptr, f.pixmanTarget, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
}

void BM_GradientMultiplier(benchmark::State& state)
{
    CFixture& f = fixture();
    if (!f.gradient) {
        state.SkipWithError("no gradient");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.refill();
        state.ResumeTiming();
        f.gradient->draw(f.sector);
        benchmark::ClobberMemory();
    }
}

void BM_PixmanLinearMultiply(benchmark::State& state)
{
    CFixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.refill();
        state.ResumeTiming();
        // The gradient is opaque and the target format has no alpha, so the blend comes down to a
        // product per channel: 200 under the 0.8 stop becomes 160.
        pixman_image_composite32(PIXMAN_OP_MULTIPLY, f.linear, nullptr, f.pixmanTarget, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
}

// Heap bytes that 1000 draws of the view took, after one draw to warm up.
long heapGrowthOf1000Draws(CView& view, CSector& sector)
{
    // Keeps allocations made only on the first draw out of the count.
    view.draw(sector);
    const std::size_t before = mallocBytesInUse();
    for (int i = 0; i < 1000; ++i)
        view.draw(sector);
    // Both values are made signed before subtracting, so a shrinking heap gives a negative number
    // instead of a huge one.
    return long(mallocBytesInUse()) - long(before);
}

// The colour editor's full render passes, in ms (empty when the editor was not made), and the
// sectors each drew.
std::vector<double> gEditorPasses;
// Set by the callback below, which can return only an error, and read by main after the
// application has ended.
size_t gEditorSectors = 0;

// Runs as the body of the application. A missing main window is not an error here: nothing is
// created, no samples are stored, and the caller notices the empty list.
CErrorChain* renderColorEditor(CCommandLine&)
{
    CObject* root = nullptr;
    if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    CObject* window = root->findObject("ui.main-window");
    CObject* made = nullptr;
    CErrorChain* error = window ? window->createChild(made, "ui:uicolor-editor", "editor", true, nullptr, nullptr) : nullptr;
    if (auto* editor = dynamic_cast<CView*>(made); editor && !error) {
        constexpr int kEditorWidth = 700, kEditorHeight = 332; // the template's size
        testsupport::CRenderPass pass(*editor, kEditorWidth, kEditorHeight);
        // An untimed first pass, so work done only once does not reach the samples.
        pass.run();
        for (int i = 0; i < 200; ++i) {
            // Marks the editor for redrawing so that each pass has full work to do; it comes
            // before the clock starts and is not timed.
            editor->invalidate();
            const auto start = std::chrono::steady_clock::now();
            pass.run();
            gEditorPasses.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        gEditorSectors = pass.drawnSectors().size();
        for (const std::string& line : pass.takeErrors())
            std::fprintf(stderr, "colour editor: %s\n", line.c_str());
    }
    // The render pass ended with the block above, so it is gone before the editor it was given.
    // The editor in turn is destroyed before the root that holds its window.
    if (made)
        CObject::destroyObject(made);
    CObject::destroyObject(root);
    return error;
}

// The colour editor's median full render in ms, made in a run of the program's start-up with its
// own temporary settings folders; negative when it failed.
double colorEditorRenderMs()
{
    // Static because the table below keeps a bare pointer into this vector, which must stay valid
    // and must not be resized while the application may use it.
    static std::vector<CCreatorEntry> rows = testsupport::headlessCreators();
    static const CCreatorEntry* const tables[] = {rows.data()};
    // The random suffix keeps simultaneous runs out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-controls-" + std::to_string(std::random_device()()));
    CAppData* const stores[] = {&CAppDataLocal::instance(), &CAppDataGlobal::instance(), &CAppDataGroup::instance()};
    // Done before the application starts, so that its settings stores use the temporary folders
    // from the outset.
    for (CAppData* store : stores)
        store->setBaseFolders((folder / "program/").c_str(), (folder / "user/").c_str());
    const char* const arguments[] = {"zentrova"};
    const int exitCode = runApplication(1, arguments, CApplicationSetup{tables}, renderColorEditor);
    std::filesystem::remove_all(folder);
    // The second test catches a run that ended normally without making the editor.
    if (exitCode != 0 || gEditorPasses.empty())
        return -1;
    std::sort(gEditorPasses.begin(), gEditorPasses.end());
    // With 200 samples this is index 100 after sorting, the upper of the two middle values.
    return gEditorPasses[gEditorPasses.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
#ifdef NDEBUG
    const char* asserts = "off";
#else
    const char* asserts = "on";
#endif
    std::printf("controls: %d x %d, one sector, one thread; asserts %s\n", kWidth, kHeight, asserts);
    // First, while the creator registry holds the program's tables alone.
    const double editorMs = colorEditorRenderMs();
    using Case = std::pair<const char*, void (*)(benchmark::State&)>;
    // Registered at run time instead of by macro, which lets the editor's measurement come first.
    for (const auto& [name, function] :
         {Case{"memcpy", BM_Memcpy}, Case{"spotlight", BM_Spotlight}, Case{"spotlight_off_centre", BM_SpotlightOffCentre},
          Case{"pixman_radial_over", BM_PixmanRadialOver},
          Case{"gradient_multiplier", BM_GradientMultiplier}, Case{"pixman_linear_multiply", BM_PixmanLinearMultiply}})
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);
    benchmark::Initialize(&argc, argv);
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter's keys carry a slash after the case name, so it is added here.
    const auto median = [&](const char* name) { return reporter.medians[std::string(name) + "/"]; };
    const double copy = median("memcpy");
    std::printf("\nmedians (ms): memcpy %.3f, spotlight %.3f, pixman radial OVER %.3f, multiplier %.3f, pixman linear "
                "MULTIPLY %.3f\n",
                copy, median("spotlight"), median("pixman_radial_over"), median("gradient_multiplier"),
                median("pixman_linear_multiply"));
    // The first ratio is cost relative to a copy, where lower is better; the second is the gain
    // over pixman, where higher is better. With medians of 0.5 for memcpy, 2.5 for the spotlight
    // and 10 for pixman they print 5.00 and 4.00.
    std::printf("spotlight / memcpy %.2f (target <= 6), pixman / spotlight %.2f (target >= 2); centre off the "
                "pixel grid %.3f ms, %.2f x memcpy\n",
                median("spotlight") / copy, median("pixman_radial_over") / median("spotlight"),
                median("spotlight_off_centre"), median("spotlight_off_centre") / copy);
    std::printf("multiplier / memcpy %.2f (target <= 3), pixman / multiplier %.2f\n",
                median("gradient_multiplier") / copy, median("pixman_linear_multiply") / median("gradient_multiplier"));
    // Counted after the timed runs, and only if both controls exist. The order in which the two
    // calls are evaluated is unspecified, but each warms up and takes its own starting value, so
    // neither depends on the other.
    CFixture& f = fixture();
    if (f.spotlight && f.gradient)
        std::printf("heap growth of 1000 draws: spotlight %ld bytes, multiplier %ld bytes (target 0)\n",
                    heapGrowthOf1000Draws(*f.spotlight, f.sector), heapGrowthOf1000Draws(*f.gradient, f.sector));
    // A time of -1.000 here means that the editor's run failed or stored no samples.
    std::printf("colour editor, full render at scale 1: %.3f ms (median of 200, %zu sectors a pass; target <= 4)\n",
                editorMs, gEditorSectors);
    benchmark::Shutdown();
    return 0;
}
