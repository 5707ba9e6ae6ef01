// The program's data sets: every window's root view says where its window goes.
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

// Reads each .xml file directly in the Gfx folder, without subfolders, as raw text and checks the
// opening tags that carry is-root-view="true".
TEST(WindowDataSets, EveryRootViewSetsAValidWindowAlignment)
{
    const std::set<std::string> alignments = {"bottom", "bottom-center", "bottom-local-center", "center",
                                              "center-overlay", "left", "right", "cursor"};
    // Since [^>] also matches line breaks, a tag spread over several lines is still found, but the
    // match can't run past its closing bracket into the next element.
    const std::regex element(R"(<[a-z:-]+\s[^>]*\bis-root-view="true"[^>]*>)");
    // The pattern itself contains )" and would end a plain raw string early, hence the re
    // delimiter.
    const std::regex alignment(R"re(\bwindow-alignment="([^"]*)")re");
    const std::regex mainWindow(R"(\bname="main-window")");
    int rootViews = 0;
    for (const auto& entry : std::filesystem::directory_iterator(buildpaths::sourcePath("/Gfx"))) {
        if (entry.path().extension() != ".xml")
            continue;
        std::ifstream file(entry.path());
        const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator match(xml.begin(), xml.end(), element), end; match != end; ++match) {
            const std::string tag = match->str();
            SCOPED_TRACE(entry.path().filename().string() + ": " + tag);
            ++rootViews;
            std::smatch value;
            ASSERT_TRUE(std::regex_search(tag, value, alignment));
            EXPECT_EQ(alignments.count(value[1].str()), 1u) << value[1].str();
            if (std::regex_search(tag, mainWindow)) {
                EXPECT_EQ(value[1].str(), "center");
            }
        }
    }
    // Without this, an empty folder or an element pattern that matches nothing would pass
    // unnoticed.
    EXPECT_GE(rootViews, 1) << "the main window is a root view";
}

} // namespace
