// The program's palette "ui.palette" from Gfx/UserInterface.xml: every colour name that the data
// sets of Gfx/ use resolves to one of its colours, and its colour list is filled.
#include "../Views/ViewTestSupport.h"

#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/Streams/CMemoryReader.h"
#include "BuildPaths.h"
#include "Core/App/CAppData.h"
#include "Core/Streams/ResourceMap.h"
#include "Other/Colour/CColor.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Drawing/PixelKernelsScalar.h"
#include "UI/Lists/CValueList.h"
#include "UI/Presets/CPresetBankList.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qlx;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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

// An element of a data set as the colour states see it: its tag, its attributes and the colour
// states of its own view states.
struct SElement {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::set<std::string> states;
};

// The names that colour states compose on the views of a data set: the view's prefix ("color",
// from its template when it has none, "Panel" without either), "_" and the state, for every
// "color-state" of the view, of its view states and of those of the templates it is made from.
// A state of an absolute name ("/Hover") names that colour alone.
std::set<std::string> stateColorNames(const std::string& xml)
{
    const std::regex attributePattern(R"(([a-z-]+)=\"([^\"]*)\")");
    std::vector<SElement> elements;
    std::vector<size_t> open; // the elements whose end tag is still to come
    std::map<std::string, size_t> templates;
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        if (xml.compare(at, 4, "<!--") == 0) {
            at = xml.find("-->", at);
            if (at == std::string::npos)
                break;
            continue;
        }
        size_t end = at + 1;
        for (bool isQuoted = false; end < xml.size() && (isQuoted || xml[end] != '>'); ++end)
            isQuoted ^= xml[end] == '"';
        const std::string tag = xml.substr(at + 1, end - at - 1);
        if (tag.empty() || tag[0] == '?' || tag[0] == '!')
            continue;
        if (tag[0] == '/') {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        const bool isEmpty = tag.back() == '/';
        SElement element{tag.substr(0, tag.find_first_of(" \t\r\n/")), {}, {}};
        for (auto a = std::sregex_iterator(tag.begin(), tag.end(), attributePattern); a != std::sregex_iterator(); ++a)
            element.attributes[(*a)[1]] = (*a)[2];
        if (element.tag == "ui:view-state") {
            if (!open.empty() && element.attributes.count("color-state"))
                elements[open.back()].states.insert(element.attributes["color-state"]);
            if (!isEmpty)
                open.push_back(open.empty() ? 0 : open.back());
            continue;
        }
        if (element.tag == "template")
            templates[element.attributes["name"]] = elements.size();
        if (element.attributes.count("color-state"))
            element.states.insert(element.attributes["color-state"]);
        elements.push_back(element);
        if (!isEmpty)
            open.push_back(elements.size() - 1);
    }
    // The template an element is made from: its tag, or for a template the tag it names.
    const auto base = [&](const SElement& element) -> const SElement* {
        const auto tag = element.attributes.find("tag");
        const auto found = templates.find(element.tag != "template"            ? element.tag
                                          : tag != element.attributes.end() ? tag->second
                                                                            : std::string());
        return found == templates.end() || &elements[found->second] == &element ? nullptr : &elements[found->second];
    };
    std::set<std::string> names;
    for (const SElement& element : elements) {
        std::set<std::string> states;
        std::string prefix;
        int depth = 0; // a chain of templates that comes back to itself ends
        for (const SElement* from = &element; from && depth < 16; from = base(*from), ++depth) {
            states.insert(from->states.begin(), from->states.end());
            if (prefix.empty() && from->attributes.count("color"))
                prefix = from->attributes.at("color");
        }
        if (prefix.empty())
            prefix = "Panel";
        if (prefix[0] == '{')
            continue;
        for (const std::string& state : states)
            names.insert(state[0] == '/' ? state.substr(1) : prefix + "_" + state);
    }
    return names;
}

class PaletteDataSet : public viewtest::ViewFixture {};

TEST_F(PaletteDataSet, EveryColourNameOfTheDataSetsIsInThePalette)
{
    ASSERT_TRUE(loadXml("<root><core:object name=\"ui\">" + testsupport::shippedPaletteBlock() + "</core:object></root>"));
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
            const std::string xml = readFile(entry.path());
            names.merge(colorNames(xml));
            names.merge(stateColorNames(xml));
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

// The style's switches are colours the user turns on and off: the colour list offers them, and the
// palette value keeps what was chosen.
TEST_F(PaletteDataSet, TheStylesSwitchesAreListedAndKeptInThePaletteValue)
{
    ASSERT_TRUE(loadXml("<root><core:object name=\"ui\">" + testsupport::shippedPaletteBlock() + "</core:object></root>"));
    auto* palette = dynamic_cast<CDynamicPalette*>(lastTree()->findObject("ui.palette"));
    auto* list = dynamic_cast<CValueList*>(lastTree()->findObject("ui.palette.color-list"));
    ASSERT_TRUE(palette && list);
    for (const char* name : {"FlatPanels", "LargerPanelBorder", "MeterInnerBorder"}) {
        SCOPED_TRACE(name);
        CDynamicColor* color = palette->findDynamicColor(name);
        ASSERT_TRUE(color);
        int listed = 0;
        for (const CFlexString* title : list->getTitles())
            listed += title->toUtf8().find(std::string(";") + name) != std::string::npos ? 1 : 0;
        EXPECT_EQ(listed, 1) << "the colour list offers the switch once";

        const bool wasOn = color->isOn();
        ASSERT_EQ(objecttest::takeFirstLine(color->setAttrDouble("brightness", wasOn ? 0.0 : 1.0, true)), "");
        CInlineBuf<std::uint8_t> value;
        ASSERT_EQ(objecttest::takeFirstLine(palette->formatValue(value)), "");
        ASSERT_EQ(objecttest::takeFirstLine(color->setAttrDouble("brightness", wasOn ? 1.0 : 0.0, true)), "");
        ASSERT_EQ(objecttest::takeFirstLine(palette->applyValue(value)), "");
        EXPECT_EQ(palette->findDynamicColor(name)->isOn(), !wasOn) << "the palette value keeps the switch";
    }
}

// The contrast ratio of two colours as drawn opaque (their tables' white entries): the lighter's
// relative luminance plus 0.05 over the darker's, from 1 (alike) to 21 (black and white).
double contrastRatio(const CColor& first, const CColor& second)
{
    const auto luminance = [](const CColor& color) {
        const std::uint8_t* bgra = color.getTable() + pixels::scalar::kWhiteEntry;
        const auto linear = [](std::uint8_t channel) {
            const double value = channel / 255.0;
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(bgra[2]) + 0.7152 * linear(bgra[1]) + 0.0722 * linear(bgra[0]);
    };
    const double a = luminance(first) + 0.05, b = luminance(second) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// The palette value a scheme's preset entry holds: the parameter's saved form (its definition's
// name, then its storage: one raw item in group 0).
CInlineBuf<std::uint8_t> paletteValueOf(const CInlineBuf<std::uint8_t>& entry)
{
    CMemoryReader reader(entry);
    CFlexString definitionName;
    CAudioParamStorage storage;
    CAudioParamFormat format;
    format.elementSize = 1;
    format.dataType = CAudioParamFormat::kTypeRaw;
    storage.setFormat(format);
    CInlineBuf<std::uint8_t> value;
    EXPECT_EQ(objecttest::takeFirstLine(reader.readString(definitionName)), "");
    EXPECT_EQ(objecttest::takeFirstLine(storage.load(reader)), "");
    if (storage.getElementCount(0) == 1)
        value = storage.getData().getRaw(std::int32_t(storage.getGroupValues(0)[0]));
    return value;
}

// Each shipped colour scheme, applied to the palette as a user picks it, keeps the looks of a
// button at rest apart: the selected segment of a row (its "Active" colour) from the others, and
// a pushed one from both.
TEST_F(PaletteDataSet, EveryShippedSchemeTellsASelectedButtonFromTheOthers)
{
    registerResources();
    CAppData::setEmbeddedDefaults(findResource);
    CAppDataGlobal::instance().setBaseFolders("", "");
    CPresetBankList schemes;
    const std::string loadError = objecttest::takeFirstLine(schemes.load(CAppDataGlobal::instance(), "uicolor-presets", true));
    CAppData::setEmbeddedDefaults(nullptr);
    ASSERT_EQ(loadError, "");
    ASSERT_EQ(schemes.getCount(), 1);
    ASSERT_TRUE(loadXml("<root><core:object name=\"ui\">" + testsupport::shippedPaletteBlock() + "</core:object></root>"));
    auto* palette = dynamic_cast<CDynamicPalette*>(lastTree()->findObject("ui.palette"));
    ASSERT_TRUE(palette);
    // A ratio of 1.3 is about the step between neighbouring greys of a panel that the eye tells apart
    // at a glance; the defaults' selected button stands at 1.5 from the others.
    constexpr double kLeastRatio = 1.3;
    const struct {
        const char* first;
        const char* second;
    } pairs[] = {{"Button", "Button_Active"}, {"Button", "Button_Pushed"}, {"Button_Active", "Button_Pushed"}};
    int count = 0;
    for (const CAudioPreset* scheme : schemes.getBank(0)->getPresets()) {
        SCOPED_TRACE(scheme->getName().toUtf8());
        const auto* value = scheme->getEntries().find("palette");
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(objecttest::takeFirstLine(palette->applyValue(paletteValueOf(value->value))), "");
        for (const auto& pair : pairs) {
            const CColor* first = palette->findColor(pair.first, 0);
            const CColor* second = palette->findColor(pair.second, 0);
            ASSERT_TRUE(first != palette->getDefaultColor() && second != palette->getDefaultColor());
            EXPECT_GE(contrastRatio(*first, *second), kLeastRatio) << pair.first << " and " << pair.second;
        }
        ++count;
    }
    EXPECT_EQ(count, 5);
}

} // namespace
