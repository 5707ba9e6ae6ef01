// One conversion as a user makes it, with the real program on a display of the test's own and no
// window manager: started with a file, the rate and the bit depth picked from the main window's
// drop-down lists, Perform clicked, and the output judged by libsndfile and sox. At scale 2 (the
// embedded fonts' own) the probed rate and depth are compared with FreeType and pixman's drawing of
// the same texts.
#include "BuildPaths.h"
#include "RoadFixture.h"

#include "support/GlyphReference.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace zentrova_test;

namespace {

constexpr double kFrequency = 997;
constexpr int kInputFrames = 2 * kInputRate;

const ViewName kProbedRate{"", ".c.view1.frame.input-caption.in-sample-rate"};
const ViewName kProbedDepth{"", ".c.view1.frame.input-caption.in-sample-depth"};

// 44100 Hz stereo float: a 997 Hz sine of amplitude 0.5, in phase on both channels.
void writeFloatInput(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = kInputRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(2 * kInputFrames);
    for (int frame = 0; frame < kInputFrames; ++frame)
        frames[2 * frame] = frames[2 * frame + 1] = float(0.5 * std::sin(2 * M_PI * kFrequency * frame / kInputRate));
    EXPECT_EQ(sf_writef_float(file, frames.data(), kInputFrames), kInputFrames);
    sf_close(file);
}

// The power of what a least-squares fit of a 997 Hz sine (amplitude and phase) leaves over, relative
// to the fitted sine's, in dB; 50 ms at each end are left out.
double residualDb(const std::vector<double>& samples, int channels, int channel, double rate)
{
    const int margin = int(0.05 * rate);
    const int frames = int(samples.size()) / channels;
    double cc = 0, cs = 0, ss = 0, xc = 0, xs = 0;
    for (int n = margin; n < frames - margin; ++n) {
        const double phase = 2 * M_PI * kFrequency * n / rate;
        const double c = std::cos(phase), s = std::sin(phase), x = samples[std::size_t(n * channels + channel)];
        cc += c * c, cs += c * s, ss += s * s, xc += x * c, xs += x * s;
    }
    const double determinant = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / determinant, b = (xs * cc - xc * cs) / determinant;
    double signal = 0, residual = 0;
    for (int n = margin; n < frames - margin; ++n) {
        const double phase = 2 * M_PI * kFrequency * n / rate;
        const double fit = a * std::cos(phase) + b * std::sin(phase);
        const double error = samples[std::size_t(n * channels + channel)] - fit;
        signal += fit * fit;
        residual += error * error;
    }
    return 10 * std::log10(residual / signal);
}

} // namespace

TEST_F(ConversionRoad, AFileGivenOnTheCommandLineIsConvertedToTheRateAndDepthPicked)
{
    const std::string input = mHome / "music/in.wav";
    std::filesystem::create_directories(mHome.path() / "music");
    writeFloatInput(input);
    mBoxes = layOutViews(mServer.displayName(), {{"", ""}, kRateList, kDepths, kPerform});
    ASSERT_EQ(mBoxes.size(), 4u);

    launchProgram({}, {input});
    EXPECT_EQ(mMainBox.width, mBoxes.at({"", ""}).width);
    EXPECT_EQ(mMainBox.height, mBoxes.at({"", ""}).height);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    saveScreenshot(mDisplay, mMainWindow, roadShot("conversion", "probed"));

    // 48000 is the seventh of the thirteen standard rates, which the window copies into the output
    // rate; "32 bit float" the fifth of the six depths.
    pickFromDropDown(mBoxes.at(kRateList), 6, 13, roadShot("conversion", "rates"));
    pickFromDropDown(mBoxes.at(kDepths), 4, 6, roadShot("conversion", "depths"));
    saveScreenshot(mDisplay, mMainWindow, roadShot("conversion", "picked"));
    clickView(mMainWindow, kPerform);
    const std::string output = mHome / "music/in_ztv.wav";
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(output) && windowsNamed(mDisplay, "Processing").empty(); },
                        std::chrono::seconds(60)));
    saveScreenshot(mDisplay, mMainWindow, roadShot("conversion", "done"));
    closeProgram();

    for (const auto& entry : std::filesystem::directory_iterator(mHome.path() / "music"))
        EXPECT_EQ(entry.path().filename().string().find(".temporary_"), std::string::npos) << entry.path();
    SF_INFO info{};
    SNDFILE* file = sf_open(output.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(info.frames, std::llround(48000.0 * kInputFrames / kInputRate));
    std::vector<double> samples(std::size_t(info.frames * info.channels));
    EXPECT_EQ(sf_readf_double(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    for (int channel = 0; channel < 2; ++channel) {
        const double residual = residualDb(samples, 2, channel, 48000);
        std::printf("channel %d: residual %.1f dB\n", channel, residual);
        EXPECT_LE(residual, -140) << channel;
    }
    const ChildResult soxi = runProgram({"/usr/bin/soxi", "-r", output}, std::chrono::seconds(10));
    EXPECT_EQ(soxi.output, "48000\n") << soxi.errors;
}

// At scale 2, the rate and depth the window probed from its file, as FreeType and pixman draw them
// in the captions' rectangles: right-aligned on FreeType's own width, centred on the base font's line
// height, in the caption's colour (the brightest pixel the text shows) over the panel's ground (its
// corner), within 2 per channel.
TEST_F(ConversionRoad, TheProbedRateAndDepthShowAsFreeTypeDrawsThem)
{
    const std::string input = mHome / "music/in.wav";
    std::filesystem::create_directories(mHome.path() / "music");
    writeFloatInput(input);
    storeLocalSetting(mHome.path() / ".config", "ui-scale2", "2.0");
    FontMetrics font;
    mBoxes = layOutViews(mServer.displayName(), {{"", ""}, kProbedRate, kProbedDepth}, "2.0", &font);
    ASSERT_EQ(mBoxes.size(), 3u);
    ASSERT_GT(font.ascent, 0);

    launchProgram({}, {input});
    EXPECT_EQ(mMainBox.width, mBoxes.at({"", ""}).width);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::vector<uint32_t> shown = windowPixels(mDisplay, mMainWindow);
    ASSERT_EQ(shown.size(), size_t(mMainBox.width) * size_t(mMainBox.height));
    EXPECT_TRUE(testsupport::writePng(buildpaths::binaryPath("/probed-texts.png"), int(mMainBox.width),
                                      int(mMainBox.height), shown));
    const int width = int(mMainBox.width);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_FALSE(FT_Init_FreeType(&library));
    ASSERT_FALSE(FT_New_Face(library, ZENTROVA_DEJAVU_DIR "/DejaVuSans.ttf", 0, &face));
    ASSERT_FALSE(FT_Set_Char_Size(face, 0, gfxgen::glyphCharSize(14.4), 72, 72)); // "base"
    constexpr double kScale = 2;
    std::vector<uint32_t> reference = shown;
    for (const auto& [view, text] : {std::pair{kProbedRate, "44100"}, {kProbedDepth, "32 bit"}}) {
        const Rect& box = mBoxes.at(view);
        const int left = int(box.x), top = int(box.y), right = int(box.x + box.width), bottom = int(box.y + box.height);
        uint32_t ground = shown[size_t(top) * width + left], ink = ground;
        const auto brightness = [](uint32_t pixel) { return (pixel >> 16) + (pixel >> 8 & 255) + (pixel & 255); };
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (brightness(shown[size_t(y) * width + x]) > brightness(ink))
                    ink = shown[size_t(y) * width + x];
        EXPECT_GT(brightness(ink), brightness(ground) + 300) << text << ": the caption shows no text";
        std::vector<uint32_t> pixels(size_t(box.width) * size_t(box.height), 0xFF000000 | ground);
        pixman_image_t* picture =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, int(box.width), int(box.height), pixels.data(), int(box.width) * 4);
        const double lineHeight = (font.ascent + font.descent) * kScale;
        const double pen = box.width - testsupport::glyphLineWidth(face, text);
        EXPECT_GE(testsupport::drawGlyphLine(picture, face, std::round(pen),
                                             int(std::round((box.height - lineHeight) / 2 + font.ascent * kScale)),
                                             text, ink),
                  0);
        pixman_image_unref(picture);
        int differing = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t a = shown[size_t(y) * width + x], b = pixels[size_t(y - top) * size_t(box.width) + (x - left)];
                reference[size_t(y) * width + x] = b & 0xFFFFFF;
                for (int shift : {0, 8, 16})
                    if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 2) {
                        if (++differing <= 5)
                            ADD_FAILURE() << text << " at " << x << "," << y << std::hex << ": shown " << a
                                          << ", reference " << (b & 0xFFFFFF);
                        break;
                    }
            }
        EXPECT_EQ(differing, 0) << text;
    }
    EXPECT_TRUE(testsupport::writePng(buildpaths::binaryPath("/probed-texts-reference.png"), width,
                                      int(mMainBox.height), reference));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    closeProgram();
}
