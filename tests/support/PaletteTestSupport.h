// The palette of test data sets: dynamic colours of one tone, the palette "ui.palette" around
// them with its colour list, and the default palette value that computes every colour.
#pragma once

#include "BuildPaths.h"
#include "support/ErrorText.h"

#include "Core/Memory/CInlineBuf.h"
#include "Core/Objects/CObject.h"
#include "UI/Binding/CDynamicPalette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace testsupport {

// A plain colour of palette "ui.palette": the tone as it is (contrast 0.5, opacity 1).
inline std::string paletteColor(const std::string& name, const std::string& tone, const std::string& extra = "")
{
    return "<ui:dynamic-color name=\"" + name + "\" palette=\"ui.palette\" gradient-size=\"1\" tone=\"" + tone +
           "\" contrast=\"0.5\" opacity=\"1\" " + extra + "/>";
}

// The palette element "palette" (its parent must be "ui") holding the colours' XML.
inline std::string paletteXml(const std::string& colors, const std::string& attributes = "")
{
    return "<ui:dynamic-palette name=\"palette\" color-list=\"ui.palette.color-list\" " + attributes +
           "><ui:value-list-manual name=\"color-list\"/>" + colors + "</ui:dynamic-palette>";
}

// A version-1 palette value without entries: every colour takes its defaults.
inline qlx::CInlineBuf<std::uint8_t> emptyPaletteValue()
{
    const std::int32_t words[2] = {qlx::CDynamicPalette::kValueVersion, 0};
    qlx::CInlineBuf<std::uint8_t> value;
    value.resize(sizeof words);
    std::memcpy(value.data(), words, sizeof words);
    return value;
}

// Computes the colours of the tree's "ui.palette" (when it has one) from their defaults.
inline void applyDefaultPalette(qlx::CObject& tree)
{
    if (auto* palette = dynamic_cast<qlx::CDynamicPalette*>(tree.findObject("ui.palette"))) {
        EXPECT_EQ(takeFirstLine(palette->applyValue(emptyPaletteValue())), "");
    }
}

// The user-interface data set's source.
inline std::string userInterfaceSource()
{
    std::ifstream in(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The palette's colours as the data set's source has them.
inline std::string shippedPaletteColors()
{
    const std::string xml = userInterfaceSource();
    std::string colors;
    for (std::size_t at = 0; (at = xml.find("<ui:dynamic-color ", at)) != std::string::npos;) {
        const std::size_t end = xml.find("/>", at) + 2;
        colors += xml.substr(at, end - at);
        at = end;
    }
    return colors;
}

// The palette element of the data set with its headings and colour list, without its UI parameter
// (the parameter link is not part of the tests that use it).
inline std::string shippedPaletteBlock()
{
    const std::string xml = userInterfaceSource();
    const size_t begin = xml.find("<ui:dynamic-palette name=\"palette\"");
    const std::string end = "</ui:dynamic-palette>";
    const size_t stop = xml.find(end, begin);
    EXPECT_NE(stop, std::string::npos) << "no palette in Gfx/UserInterface.xml";
    if (stop == std::string::npos)
        return "";
    return std::regex_replace(xml.substr(begin, stop + end.size() - begin), std::regex("<ui:ui-param [^>]*/>"), "");
}

} // namespace testsupport
