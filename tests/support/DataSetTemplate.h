// Blocks of the user-interface data set's source, for tests that build trees of their own around the
// program's templates.
#pragma once

#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

namespace detail {

inline std::string userInterfaceSource()
{
    std::ifstream in(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The '<' of the next start or end tag from at on, past comments; npos when there is none.
inline std::size_t nextTag(const std::string& xml, std::size_t at)
{
    for (at = xml.find('<', at); at != std::string::npos && xml.compare(at, 4, "<!--") == 0; at = xml.find('<', at))
        at = xml.find("-->", at);
    return at;
}

// Past the end of the element whose start tag begins at start, or npos. The source has no '<' or
// '>' inside attribute values.
inline std::size_t elementEnd(const std::string& xml, std::size_t start)
{
    std::size_t at = xml.find('>', start);
    if (at == std::string::npos || xml[at - 1] == '/')
        return at == std::string::npos ? at : at + 1;
    for (at = nextTag(xml, at); at != std::string::npos && xml.compare(at, 2, "</") != 0;
         at = nextTag(xml, elementEnd(xml, at)))
        ;
    at = at == std::string::npos ? at : xml.find('>', at);
    return at == std::string::npos ? at : at + 1;
}

// The start of the child element named name of the element that starts at parent, or npos.
inline std::size_t childNamed(const std::string& xml, std::size_t parent, const std::string& name)
{
    for (std::size_t at = nextTag(xml, xml.find('>', parent)); at != std::string::npos && xml.compare(at, 2, "</") != 0;
         at = nextTag(xml, elementEnd(xml, at))) {
        const std::size_t close = xml.find('>', at);
        if (xml.substr(at, close - at).find(" name=\"" + name + "\"") != std::string::npos)
            return at;
    }
    return std::string::npos;
}

// The block with its fonts and image sets made the fixture's one font and set, unless the test loads
// the real ones.
inline std::string withResources(std::string block, bool isKeepingResources)
{
    for (const char* resource : {"font", "is"}) {
        if (isKeepingResources)
            break;
        const std::string prefix = std::string("\"shared::") + resource;
        for (std::size_t at; (at = block.find(prefix + ".")) != std::string::npos;)
            block.replace(at, block.find('"', at + 1) + 1 - at, prefix + "\"");
    }
    return block;
}

} // namespace detail

// The block of the run-time template of that name, as the user-interface data set's source has it;
// empty (and a failed test) when it is not there. Its fonts and image sets become the fixture's one
// font and set unless the test loads the real ones (isKeepingResources).
inline std::string dataSetTemplate(const std::string& name, bool isKeepingResources = false)
{
    const std::string xml = detail::userInterfaceSource();
    const std::size_t start = xml.find("<template name=\"" + name + "\"");
    EXPECT_NE(start, std::string::npos) << name;
    const std::size_t end = start == std::string::npos ? start : detail::elementEnd(xml, start);
    if (end == std::string::npos)
        return "";
    return detail::withResources(xml.substr(start, end - start), isKeepingResources);
}

// A control as a window of the data set ships it, written as a run-time template of templateName,
// so that a test makes the control the program shows and no copy of it: the element at path (the
// names below the window's root view, "scale.selector") of the window template named window. Empty
// (and a failed test) when it is not there; resources as dataSetTemplate.
inline std::string shippedControl(const std::string& window, const std::string& path, const std::string& templateName,
                                  bool isKeepingResources = false)
{
    const std::string xml = detail::userInterfaceSource();
    std::size_t at = xml.find("<template name=\"" + window + "\"");
    std::string name;
    for (std::stringstream names(path); at != std::string::npos && std::getline(names, name, '.');)
        at = detail::childNamed(xml, at, name);
    const std::size_t end = at == std::string::npos ? at : detail::elementEnd(xml, at);
    EXPECT_NE(end, std::string::npos) << window << " " << path;
    if (end == std::string::npos)
        return "";
    std::string block = xml.substr(at, end - at);
    const std::size_t tagEnd = block.find_first_of(" \n");
    const std::string tag = block.substr(1, tagEnd - 1);
    const std::string ownName = " name=\"" + name + "\"";
    block.erase(block.find(ownName), ownName.size()); // the path's last name is found in the start tag
    block.replace(0, tagEnd, "<template name=\"" + templateName + "\" tag=\"" + tag + "\"");
    if (block.compare(block.size() - 2, 2, "/>") != 0)
        block.replace(block.rfind("</"), std::string::npos, "</template>");
    return detail::withResources(block, isKeepingResources);
}

// A window template's block without its renderer, which would open a native window as soon as the
// view is laid out.
inline std::string withoutRenderer(std::string block)
{
    const std::size_t start = block.find("<ui:window-renderer");
    const std::string close = "</ui:window-renderer>";
    const std::size_t end = block.find(close, start);
    EXPECT_NE(end, std::string::npos) << "the block has a renderer";
    if (start != std::string::npos && end != std::string::npos)
        block.erase(start, end + close.size() - start);
    return block;
}

} // namespace testsupport
