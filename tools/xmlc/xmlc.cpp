// xmlc: compiles an XML data set into the binary form that the object model loads.
//
//     xmlc INPUT.xml OUTPUT
//
// Every element is an object: its tag is the creator tag, its attribute "name" the object's name
// (required below the root) and its other attributes are assignments in document order. The root
// element's tag is not stored (the tree it is loaded into is made by the program). An element
// <template name="N" tag="T"> defines the run-time template N whose objects get the tag T; its
// other attributes and its children form the template's body. Text that is not only white space
// becomes a child "content" (tag "content") with the attribute "value", trimmed.
//
// Output: the string pool (count, size, offsets, then the texts in ascending byte order, each
// once, "" first) and the node stream; string indices are numbered in the order of first use
// while the node stream is written, so the root's tag prefix takes index 0 for "".
#include <expat.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kTemplateTag[] = "template";
constexpr char kContentTag[] = "content";
constexpr char kNameAttribute[] = "name";
constexpr char kTemplateTagAttribute[] = "tag";
constexpr char kContentValueAttribute[] = "value";
constexpr std::uint8_t kKindElement = 0;
constexpr std::uint8_t kKindTemplate = 1;
constexpr std::size_t kMaxStrings = 65536;
constexpr std::size_t kMaxPerElement = 65535;

struct Element {
    std::string tag;
    std::string name;
    std::string templateTag; // set for a template definition
    bool isTemplate = false;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Element>> children;
    int line = 0;
};

// Turns the expat events into a tree of Elements.
class TreeBuilder {
public:
    explicit TreeBuilder(XML_Parser parser) : mParser(parser) {}

    std::unique_ptr<Element> root;
    std::string error;

    void start(const char* tag, const char** attributes)
    {
        flushText();
        auto element = std::make_unique<Element>();
        element->tag = tag;
        element->line = int(XML_GetCurrentLineNumber(mParser));
        element->isTemplate = element->tag == kTemplateTag && !mOpen.empty();
        bool hasName = false;
        for (const char** pair = attributes; *pair; pair += 2) {
            const std::string attribute = pair[0];
            if (attribute == kNameAttribute && !mOpen.empty()) {
                element->name = pair[1];
                hasName = true;
            } else if (attribute == kTemplateTagAttribute && element->isTemplate) {
                element->templateTag = pair[1];
            } else {
                element->attributes.emplace_back(attribute, pair[1]);
            }
        }
        if (!mOpen.empty() && !hasName)
            fail(element->line, "element <" + element->tag + "> has no \"name\"");
        else if (!mOpen.empty() && element->name.find('.') != std::string::npos)
            fail(element->line, "name \"" + element->name + "\" holds a \".\"");
        else if (element->isTemplate && element->templateTag.empty())
            fail(element->line, "template \"" + element->name + "\" has no \"tag\"");
        Element* raw = element.get();
        if (mOpen.empty())
            root = std::move(element);
        else
            mOpen.back()->children.push_back(std::move(element));
        mOpen.push_back(raw);
    }

    void end()
    {
        flushText();
        mOpen.pop_back();
    }

    void text(const char* chars, int length) { mText.append(chars, std::size_t(length)); }

private:
    void flushText()
    {
        const std::string trimmed = trim(mText);
        mText.clear();
        if (trimmed.empty() || mOpen.empty())
            return;
        auto content = std::make_unique<Element>();
        content->tag = kContentTag;
        content->name = kContentTag;
        content->attributes.emplace_back(kContentValueAttribute, trimmed);
        mOpen.back()->children.push_back(std::move(content));
    }

    static std::string trim(const std::string& text)
    {
        const char* blanks = " \t\r\n";
        const std::size_t first = text.find_first_not_of(blanks);
        if (first == std::string::npos)
            return {};
        return text.substr(first, text.find_last_not_of(blanks) - first + 1);
    }

    void fail(int line, const std::string& message)
    {
        if (error.empty())
            error = "line " + std::to_string(line) + ": " + message;
        XML_StopParser(mParser, XML_FALSE);
    }

    XML_Parser mParser;
    std::vector<Element*> mOpen;
    std::string mText;
};

// Writes the node stream and numbers the strings in the order of first use.
class NodeWriter {
public:
    std::vector<std::uint8_t> bytes;
    std::map<std::string, std::uint32_t> indices;
    std::string error;

    void writeStoredNode(const std::string& tag, const Element& element)
    {
        put32(intern(tag));
        writeElement(element);
    }

private:
    std::uint32_t intern(const std::string& text)
    {
        const auto found = indices.find(text);
        if (found != indices.end())
            return found->second;
        const auto index = std::uint32_t(indices.size());
        indices.emplace(text, index);
        return index;
    }

    void writeElement(const Element& element)
    {
        put8(kKindElement);
        if (!checkCount(element, element.attributes.size(), "attributes"))
            return;
        put16(element.attributes.size());
        for (const auto& [name, value] : element.attributes) {
            put16(intern(name));
            put16(intern(value));
        }
        if (!checkCount(element, element.children.size(), "children"))
            return;
        put16(element.children.size());
        for (const auto& child : element.children) {
            put16(intern(child->tag));
            put16(intern(child->name));
            if (child->isTemplate)
                writeTemplate(*child);
            else
                writeElement(*child);
        }
    }

    void writeTemplate(const Element& definition)
    {
        put8(kKindTemplate);
        const std::uint32_t tagIndex = intern(definition.templateTag);
        put16(tagIndex);
        const std::size_t lengthAt = bytes.size();
        put32(0);
        const std::size_t bodyAt = bytes.size();
        put32(tagIndex);
        writeElement(definition);
        const std::uint32_t length = std::uint32_t(bytes.size() - bodyAt);
        for (int shift = 0; shift < 4; ++shift)
            bytes[lengthAt + std::size_t(shift)] = std::uint8_t(length >> (8 * shift));
    }

    bool checkCount(const Element& element, std::size_t count, const char* what)
    {
        if (count <= kMaxPerElement)
            return true;
        if (error.empty())
            error = "line " + std::to_string(element.line) + ": more than 65535 " + what;
        return false;
    }

    // The widths of the format; a string index beyond 16 bits is caught by the pool's limit.
    void put8(std::size_t value) { bytes.push_back(std::uint8_t(value)); }
    void put16(std::size_t value)
    {
        put8(value & 0xFF);
        put8((value >> 8) & 0xFF);
    }
    void put32(std::size_t value)
    {
        put16(value & 0xFFFF);
        put16((value >> 16) & 0xFFFF);
    }
};

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}

// The pool: texts in ascending byte order (std::map's order of std::string), offsets by index.
std::vector<std::uint8_t> buildPool(const std::map<std::string, std::uint32_t>& indices)
{
    const std::size_t count = indices.size();
    std::vector<std::uint32_t> offsets(count);
    std::vector<std::uint8_t> texts;
    for (const auto& [text, index] : indices) {
        offsets[index] = std::uint32_t(4 * count + texts.size());
        texts.insert(texts.end(), text.begin(), text.end());
        texts.push_back(0);
    }
    std::vector<std::uint8_t> pool;
    appendU32(pool, std::uint32_t(count));
    appendU32(pool, std::uint32_t(4 * count + texts.size()));
    for (std::uint32_t offset : offsets)
        appendU32(pool, offset);
    pool.insert(pool.end(), texts.begin(), texts.end());
    return pool;
}

bool readFile(const char* path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int fail(const char* input, const std::string& message)
{
    std::cerr << input << ": " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: xmlc INPUT.xml OUTPUT\n";
        return 2;
    }
    const char* input = argv[1];
    std::string source;
    if (!readFile(input, source))
        return fail(input, "cannot be read");

    XML_Parser parser = XML_ParserCreate("UTF-8");
    TreeBuilder builder(parser);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(
        parser,
        [](void* user, const XML_Char* tag, const XML_Char** attributes) {
            static_cast<TreeBuilder*>(user)->start(tag, attributes);
        },
        [](void* user, const XML_Char*) { static_cast<TreeBuilder*>(user)->end(); });
    XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* chars, int length) {
        static_cast<TreeBuilder*>(user)->text(chars, length);
    });
    const bool parsed = XML_Parse(parser, source.data(), int(source.size()), XML_TRUE) == XML_STATUS_OK;
    std::string parseError;
    if (!parsed && builder.error.empty())
        parseError = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                     XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (!builder.error.empty())
        return fail(input, builder.error);
    if (!parseError.empty())
        return fail(input, parseError);

    NodeWriter writer;
    writer.writeStoredNode("", *builder.root);
    if (!writer.error.empty())
        return fail(input, writer.error);
    if (writer.indices.size() > kMaxStrings)
        return fail(input, "more than 65536 distinct strings");

    std::vector<std::uint8_t> output = buildPool(writer.indices);
    output.insert(output.end(), writer.bytes.begin(), writer.bytes.end());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(output.data()), std::streamsize(output.size()));
    out.close();
    if (!out)
        return fail(argv[2], "cannot be written");
    return 0;
}
