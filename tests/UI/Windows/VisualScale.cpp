// The visual scale from a host's fixed scale, the user's settings and the primary monitor, on fake
// monitors and a settings store of the test's own.
#include "Core/App/CAppData.h"
#include "UI/Windows/CWindowRenderer.h"

#include "support/FakeMonitors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qlx {
namespace {

CMonitorInfo monitorOf(int32_t width, int32_t height, int32_t x = 0)
{
    // The second rectangle is 40 lower than the first, so the two can be told apart: 1920 x 1040
    // beside 1920 x 1080.
    return {{x, 0, width, height}, {x, 0, width, height - 40}, false};
}

class VisualScale : public ::testing::Test {
protected:
    VisualScale() { store->setBaseFolders("", (temp / "user/").c_str()); }

    // The scale with the settings given (null: absent) on one monitor of that size.
    double scaleWith(const char* followsMonitor, const char* relative, const char* absolute, int32_t width,
                     int32_t height, double fixedScale = 0)
    {
        // All three names are written on each call, with an empty string for null, so no value of
        // the previous row reaches the next one through the shared store.
        const struct {
            const char* name;
            const char* value;
        } settings[] = {{"ui-scale-usesr", followsMonitor}, {"ui-scale2", relative}, {"ui-scale", absolute}};
        for (const auto& setting : settings)
            store->writeString(setting.name, setting.value ? setting.value : "", nullptr);
        // The service is declared after the monitors and so goes before them; the scale is
        // computed while both still exist.
        CFakeMonitors monitors({monitorOf(width, height)});
        CScopedService<IMonitors> service(monitors);
        return CWindowRenderer::computeVisualScale(fixedScale, *store);
    }

    // Declared before the store, so the folder exists first and outlives it.
    testsupport::TempFolder temp{"visual-scale"};
    std::unique_ptr<CAppData> store = std::make_unique<CAppData>("Test/zentrova/", "", "AppDataLocal_");
};

TEST_F(VisualScale, FollowsThePrimaryMonitorInStepsOfAHundredth)
{
    // The results fit the shorter side over 1080, brought to a multiple of 0.05: 1440 / 1080 is
    // 1.333 and gives 1.35, 900 / 1080 is 0.833 and gives 0.85. 768 / 1080 is 0.711 but ends at
    // the lower bound 0.8, and the portrait 1080 x 1920 gives 1.0.
    const struct {
        int32_t width, height;
        double scale;
    } cases[] = {{1920, 1080, 1.0}, {3840, 2160, 2.0}, {2560, 1440, 1.35}, {1600, 900, 0.85}, {1366, 768, 0.8},
                 {1080, 1920, 1.0}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height));
        EXPECT_NEAR(scaleWith(nullptr, nullptr, nullptr, test.width, test.height), test.scale, 1e-12);
    }
}

TEST_F(VisualScale, SettingsAndTheFixedScale)
{
    // On 1920 x 1080 the monitor's share is 1.0, so each result shows the setting alone. Just
    // "false" and "0" choose the absolute form. A number with anything left over counts as invalid
    // as a whole: "1.25x" gives 1.0, not 1.25. A fixed scale of 0 means none, while a negative one
    // gives 1.0 without falling back to the relative 1.5.
    const struct {
        const char* name;
        const char* followsMonitor;
        const char* relative;
        const char* absolute;
        double fixedScale;
        double scale;
    } cases[] = {
        {"relative 1.25", nullptr, "1.25", nullptr, 0, 1.25},
        {"comma separator", nullptr, "1,25", nullptr, 0, 1.25},
        {"trailing letter", nullptr, "1.25x", nullptr, 0, 1.0},
        {"separator without digit", nullptr, "1.", nullptr, 0, 1.0},
        {"absolute, unrounded, no lower bound", "false", "3", "0.5", 0, 0.5},
        {"absolute with 0", "0", nullptr, "0.333", 0, 0.333},
        {"FALSE keeps the relative form", "FALSE", "1.1", "0.5", 0, 1.1},
        {"empty keeps the relative form", "", "1.1", "0.5", 0, 1.1},
        {"fixed scale wins, unrounded", "false", "2", "2", 1.33, 1.33},
        // A scale of 0 or below could only divide the layout by zero or turn it inside out.
        {"absolute 0", "false", nullptr, "0", 0, 1.0},
        {"absolute negative", "false", nullptr, "-2", 0, 1.0},
        {"negative fixed scale", nullptr, "1.5", nullptr, -1.5, 1.0},
        {"relative negative is raised", nullptr, "-3", nullptr, 0, 0.8},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_NEAR(scaleWith(test.followsMonitor, test.relative, test.absolute, 1920, 1080, test.fixedScale),
                    test.scale, 1e-12);
    }
}

TEST_F(VisualScale, WithoutAMonitorTheRelativeSettingStands)
{
    // The fixture is new for each test, so the other two settings were never written here.
    store->writeString("ui-scale2", "1.5", nullptr);
    CFakeMonitors none({});
    CScopedService<IMonitors> service(none);
    EXPECT_DOUBLE_EQ(CWindowRenderer::computeVisualScale(0, *store), 1.5);
}

} // namespace
} // namespace qlx
