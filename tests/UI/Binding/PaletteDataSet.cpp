// The program's palette "ui.palette" from Gfx/UserInterface.xml: every colour name that the data
// sets of Gfx/ use resolves to one of its colours, and its colour list is filled.
#include "../Views/ViewTestSupport.h"

#include "BuildPaths.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Lists/CValueList.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

using namespace qlx;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The palette element of the program's data set, without its UI parameter (the parameter link is
// not part of this test).
std::string paletteBlock()
{
    const std::string xml = readFile(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
    const size_t begin = xml.find("<ui:dynamic-palette name=\"palette\"");
    const std::string end = "</ui:dynamic-palette>";
    const size_t stop = xml.find(end, begin);
    EXPECT_NE(stop, std::string::npos) << "no palette in Gfx/UserInterface.xml";
    if (stop == std::string::npos)
        return "";
    return std::regex_replace(xml.substr(begin, stop + end.size() - begin), std::regex("<ui:ui-param [^>]*/>"), "");
}

// The colour names of a data set: the values of attributes whose names end in "color" (a shared
// colour is a path, not a name; a leading "/" only says the name is taken whatever the prefix) and
// the colours of image tags ("[IMG=set#image:Color]"), leaving out references in braces.
std::set<std::string> colorNames(const std::string& xml)
{
    std::set<std::string> names;
    const std::regex attribute(R"(([a-z-]*color)=\"([^\"]*)\")");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != "shared-color" && !(*it)[2].str().empty() && (*it)[2].str()[0] != '{')
            names.insert((*it)[2].str()[0] == '/' ? (*it)[2].str().substr(1) : (*it)[2].str());
    const std::regex imageTag(R"(\[IMG=[^\]#]*#[^\]:]*:([A-Za-z0-9_]+)\])");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), imageTag); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

class PaletteDataSet : public viewtest::ViewFixture {};

TEST_F(PaletteDataSet, EveryColourNameOfTheDataSetsIsInThePalette)
{
    ASSERT_TRUE(loadXml("<root><core:object name=\"ui\">" + paletteBlock() + "</core:object></root>"));
    auto* palette = dynamic_cast<CDynamicPalette*>(lastTree()->findObject("ui.palette"));
    ASSERT_TRUE(palette);
    // The style's switches and the colours the views of the Parts name, then every data set's.
    std::set<std::string> names{"FlatPanels", "LargerPanelBorder", "MeterInnerBorder", "Panel", "PanelGradient",
                                "RealisticPanel", "RealisticPanelGradient", "ListItemMarker", "Invisible",
                                "DisabledText", "DisabledTransparent"};
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(buildpaths::sourcePath("/Gfx")))
        if (entry.path().extension() == ".xml") {
            ++files;
            names.merge(colorNames(readFile(entry.path())));
        }
    EXPECT_GE(files, 2);
    for (const std::string& name : names)
        EXPECT_NE(palette->findColor(CFlexString(name.c_str()), 0), palette->getDefaultColor()) << name;
    EXPECT_TRUE(palette->findDynamicColor("FlatPanels")->isOn());
    EXPECT_FALSE(palette->findDynamicColor("LargerPanelBorder")->isOn());

    // Headings and editable colours make the colour list; the first entry is a heading.
    auto* list = dynamic_cast<CValueList*>(lastTree()->findObject("ui.palette.color-list"));
    ASSERT_TRUE(list);
    ASSERT_GT(list->getTitles().count(), 10);
    EXPECT_EQ(list->getTitles()[0]->toUtf8().rfind("[N/A]", 0), 0u);
}

} // namespace
