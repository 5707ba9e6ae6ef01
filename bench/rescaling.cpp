// Every layer of the embedded image sets and fonts rescaled from its scale 2.0 to 1.0, 1.25 and
// 1.5: our Lanczos rescaler against vips_reduce (lanczos3, one thread) and stb_image_resize (its
// default filter, not Lanczos: a speed reference only), all on the same packed source rectangles.
// After the run a table gives the medians' ratios and the bytes of the scaled copies per scale.
#include "MedianReporter.h"

#include "Core/Text/CFlexString.h"
#include "Core/Streams/ResourceMap.h"
#include "Other/Font/CFont.h"
#include "Other/Image/CImage.h"
#include "Other/Image/CImageLayer.h"
#include "Other/Image/CImageSet.h"
#include "Other/Image/CImageTexture.h"
#include "Other/Image/CLanczosScaler.h"
#include "Other/Image/ScaledGeometry.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// File names only; allLayers() puts the image set directory in front of them, and a name that
// fails to load is reported and left out of every total and timing.
const char* const kResources[] = {
    "button.is", "checkbox.is", "colorpicker.is", "csurface.is", "editbox.is", "frame.is", "framedecor.is",
    "framex1.is", "framex2.is", "groupcaption.is", "popup.is", "popup2.is", "screenshots.is", "scroller.is",
    "shadow.is", "shadowhard.is", "statusbar.is", "texture.is", "quenlar.is"};
const char* const kFonts[] = {"base.fnt", "base_b.fnt", "small.fnt", "compact.fnt", "compact-small.fnt", "micro.fnt",
                              "title.fnt"};
// The benchmarks receive an index into this array, not the scale itself, because a benchmark
// argument is an integer. The loops in main run to a literal 3, so they must change together with
// the number of entries.
constexpr double kScales[] = {1.0, 1.25, 1.5};

// One layer cut out of its texture, so that the rescalers all read the same bytes. Rows follow
// each other without padding, width * channels bytes apart. The layer pointer is borrowed from a
// set held in CLayers::sets.
struct SLayer {
    std::vector<std::uint8_t> pixels; // packed source rectangle
    int width, height, channels;
    qlx::SScaledSpan columns, rows;   // at each scale, set per run
    qlx::CImageLayer* layer;
};

// The sets own the images that SLayer::layer points into, so they must live as long as the
// entries. Moving a CLayers keeps those pointers good: the sets stay where they are on the heap
// and only the unique_ptrs move.
struct CLayers {
    std::vector<std::unique_ptr<qlx::CImageSet>> sets;
    std::vector<SLayer> layers;
    // Takes ownership of the set, fonts included, and copies out the pixels of each usable layer.
    // Empty image slots are passed over by the null test in the inner loop's condition.
    void add(std::unique_ptr<qlx::CImageSet> set)
    {
        for (int slot = 0; slot < set->getImageCount(); ++slot) {
            qlx::CImage* image = set->getImage(slot);
            for (int i = 0; image && i < image->getLayerCount(); ++i) {
                qlx::CImageLayer* layer = image->getLayer(i);
                qlx::CImageTexture* texture = set->getTexture(layer->mTextureIndex);
                // Guarantees that each stored entry has at least one row and one column.
                if (!texture || layer->mWidth <= 0 || layer->mHeight <= 0)
                    continue;
                SLayer entry{{}, layer->mWidth, layer->mHeight, layer->mBytesPerPixel, {}, {}, layer};
                const int rowBytes = layer->mWidth * layer->mBytesPerPixel;
                for (int y = 0; y < layer->mHeight; ++y) {
                    // The layer is a rectangle inside a wider texture, so each row is found by the
                    // texture's width. With a texture 256 wide, a layer at (10, 20) and 4 bytes
                    // per pixel, row 0 starts at (20 * 256 + 10) * 4 = 20520. The product is
                    // widened to 64 bits before it can overflow an int.
                    const std::uint8_t* row = texture->getPixels() +
                                              (std::int64_t(layer->mTextureY + y) * texture->getWidth() + layer->mTextureX) *
                                                  layer->mBytesPerPixel;
                    entry.pixels.insert(entry.pixels.end(), row, row + rowBytes);
                }
                layers.push_back(std::move(entry));
            }
        }
        sets.push_back(std::move(set));
    }
};

CLayers& allLayers()
{
    // Filled on the first call and kept until exit. main makes that call before the benchmarks
    // run, so loading is never timed.
    static CLayers all = [] {
        CLayers layers;
        qlx::registerResources();
        for (const char* name : kResources) {
            auto set = std::make_unique<qlx::CImageSet>();
            if (qlx::CErrorChain* error = set->load(qlx::CFlexString(("../../../Gfx/Imagesets/" + std::string(name)).c_str())))
                std::printf("cannot load %s: %s\n", name, qlx::takeErrorText(error).toUtf8().c_str());
            else
                layers.add(std::move(set));
        }
        for (const char* name : kFonts) {
            auto font = std::make_unique<qlx::CFont>();
            if (qlx::CErrorChain* error = font->load(qlx::CFlexString(("../../../Gfx/Fonts/" + std::string(name)).c_str())))
                std::printf("cannot load %s: %s\n", name, qlx::takeErrorText(error).toUtf8().c_str());
            else
                layers.add(std::move(font));
        }
        return layers;
    }();
    return all;
}

// The scaled size of a layer, as its scaled copy has it.
void scaledSize(const SLayer& layer, double scale, int& width, int& height)
{
    // The source pixels are at scale 2.0, so scale 1.25 gives a ratio of 0.625.
    const double ratio = scale / 2.0;
    width = qlx::scaleSpan(layer.layer->mX, layer.width, ratio).extent;
    height = qlx::scaleSpan(layer.layer->mY, layer.height, ratio).extent;
}

// Shared output for our rescaler and stb, each layer overwriting the last. Nothing checks the
// size: 16777216 bytes hold, for example, 2048 x 2048 pixels of 4 channels.
std::vector<std::uint8_t>& scratch()
{
    static std::vector<std::uint8_t> buffer(1 << 24);
    return buffer;
}

// One iteration rescales every layer once at one scale, with a single scaler kept across layers
// and iterations.
void rescaleOurs(benchmark::State& state)
{
    const double scale = kScales[state.range(0)];
    qlx::CLanczosScaler scaler;
    for (auto _ : state)
        for (const SLayer& layer : allLayers().layers) {
            int width, height;
            scaledSize(layer, scale, width, height);
            // Source pixels per output pixel, taken from the scale and not from the rounded output
            // size. At 1.25 it is 1.6, and the offset (1.6 - 1) / 2 = 0.3 lines up pixel centres:
            // the first output centre lies at 0.8 in the source, 0.3 past the centre of source
            // pixel 0.
            const double step = 2.0 / scale;
            scaler.rescale(layer.pixels.data(), layer.width, layer.height, 0, scratch().data(), width, height, 0,
                           layer.channels, -step, -step, (step - 1) / 2, (step - 1) / 2);
            benchmark::ClobberMemory();
        }
}

// vips chooses its own output size and allocates its own buffer, so scaledSize() and scratch()
// play no part, and the time includes creating and freeing the image objects.
void rescaleVips(benchmark::State& state)
{
    const double scale = kScales[state.range(0)];
    for (auto _ : state)
        for (const SLayer& layer : allLayers().layers) {
            // Wraps the layer's pixels without copying them, so they must outlive the image.
            VipsImage* in = vips_image_new_from_memory(layer.pixels.data(), layer.pixels.size(), layer.width,
                                                       layer.height, layer.channels, VIPS_FORMAT_UCHAR);
            VipsImage* out = nullptr;
            if (vips_reduce(in, &out, 2.0 / scale, 2.0 / scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0) {
                std::size_t size = 0;
                // vips_reduce only sets up the operation; the pixels are computed when the result
                // is written out, so this has to stay inside the timed loop.
                g_free(vips_image_write_to_memory(out, &size));
                g_object_unref(out);
            }
            g_object_unref(in);
        }
}

void rescaleStb(benchmark::State& state)
{
    const double scale = kScales[state.range(0)];
    for (auto _ : state)
        for (const SLayer& layer : allLayers().layers) {
            int width, height;
            scaledSize(layer, scale, width, height);
            // Empty outputs are skipped. The zero strides in the call tell stb that rows are
            // packed.
            if (width > 0 && height > 0)
                stbir_resize_uint8(layer.pixels.data(), layer.width, layer.height, 0, scratch().data(), width, height, 0,
                                   layer.channels);
            benchmark::ClobberMemory();
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    vips_concurrency_set(1);
    // Without this, vips could answer a repeated operation from its cache instead of computing it.
    vips_cache_set_max(0);
    std::int64_t sourceBytes = 0;
    for (const SLayer& layer : allLayers().layers)
        sourceBytes += std::int64_t(layer.pixels.size());
    std::printf("%zu layers of %zu embedded sets and fonts, %lld unpacked source bytes at scale 2.0\n",
                allLayers().layers.size(), allLayers().sets.size(), static_cast<long long>(sourceBytes));
    std::printf("peers: vips %s (vips_reduce lanczos3, concurrency 1, no cache), stb_image_resize (default filter)\n",
                vips_version_string());
    const struct {
        const char* name;
        void (*function)(benchmark::State&);
    } cases[] = {{"rescale/ours", rescaleOurs}, {"rescale/vips", rescaleVips}, {"rescale/stb", rescaleStb}};
    // Each scale runs its three rescalers one after another. The argument is appended to the name,
    // so Arg(1) turns rescale/ours into rescale/ours/1, the form of key the table below looks up.
    for (int i = 0; i < 3; ++i)
        for (const auto& c : cases)
            benchmark::RegisterBenchmark(c.name, c.function)->Arg(i)->Repetitions(5)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-8s %12s %12s %22s\n", "scale", "vips / ours", "stb / ours", "scaled-copy bytes");
    for (int i = 0; i < 3; ++i) {
        const std::string arg = std::to_string(i);
        // Divisor of both ratios: 10 ms here against 25 ms for vips prints 2.50, so a value above
        // 1 means ours is faster.
        const double ours = reporter.medians["rescale/ours/" + arg];
        std::int64_t copyBytes = 0;
        // Asked of the layers themselves and only after the run, so its cost stays out of the
        // timings.
        for (const SLayer& layer : allLayers().layers)
            copyBytes += layer.layer->getScaled(kScales[i])->getPixelBlockByteCount();
        std::printf("%-8.2f %12.2f %12.2f %22lld\n", kScales[i], reporter.medians["rescale/vips/" + arg] / ours,
                    reporter.medians["rescale/stb/" + arg] / ours, static_cast<long long>(copyBytes));
    }
    return 0;
}
