// Compiled data sets: the compiler's output against the format's rules (read back by an
// independent walker here), loading in place and from streams into identical trees, the tree
// builder's template and failure behaviour, and malformed sets refused without a stray read.
#include "support/CompiledXml.h"
#include "support/ObjectTestSupport.h"
#include "support/TempFolder.h"

#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/DataSets/CXMLData.h"
#include "Core/DataSets/CXMLNodeData.h"
#include "Core/Streams/ResourceMap.h"
#include "Core/DataSets/XMLDataLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace objecttest {
namespace {

using Bytes = testsupport::CompiledBytes;

using testsupport::compileXml;

Bytes compile(const std::string& xml) { return testsupport::compileXmlOrFail(xml); }

// --- An independent reader of the format: checks its rules and records the walk ---

std::uint32_t u32At(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

class FormatWalker {
public:
    explicit FormatWalker(const Bytes& bytes) : mBytes(bytes) {}

    // Pool rules: string 0 empty, texts gapless in strictly ascending byte order to the pool's
    // last byte; then the node stream: indices numbered by first use, every string used.
    void check()
    {
        ASSERT_GE(mBytes.size(), 8u);
        const std::uint32_t count = u32At(mBytes, 0);
        const std::uint32_t poolBytes = u32At(mBytes, 4);
        ASSERT_LE(8 + std::size_t(poolBytes), mBytes.size());
        ASSERT_GE(count, 1u);
        std::map<std::uint32_t, std::uint32_t> offsetToIndex;
        for (std::uint32_t index = 0; index < count; ++index) {
            const std::uint32_t offset = u32At(mBytes, 8 + 4 * std::size_t(index));
            strings.push_back(reinterpret_cast<const char*>(mBytes.data() + 8 + offset));
            offsetToIndex[offset] = index;
        }
        EXPECT_EQ(strings[0], "");
        std::uint32_t expectedOffset = 4 * count;
        std::string previous;
        bool first = true;
        for (const auto& [offset, index] : offsetToIndex) {
            EXPECT_EQ(offset, expectedOffset) << "gap before string " << index;
            const std::string& text = strings[index];
            if (!first) {
                EXPECT_LT(previous, text) << "not strictly ascending"; // std::string compares bytes unsigned
            }
            previous = text;
            first = false;
            expectedOffset += std::uint32_t(text.size()) + 1;
        }
        EXPECT_EQ(expectedOffset, poolBytes) << "the last NUL is not the pool's last byte";

        mAt = 8 + poolBytes;
        use(u32());
        walkNode(0);
        EXPECT_EQ(mAt, mBytes.size()) << "bytes after the root";
        EXPECT_EQ(mNextUse, count) << "strings never used";
    }

    std::vector<std::string> strings;
    int templateCount = 0;
    int contentCount = 0;

private:
    std::uint8_t u8() { return mBytes.at(mAt++); }
    std::uint16_t u16()
    {
        const std::uint16_t value = std::uint16_t(mBytes.at(mAt) | (mBytes.at(mAt + 1) << 8));
        mAt += 2;
        return value;
    }
    std::uint32_t u32()
    {
        const std::uint32_t value = u32At(mBytes, mAt);
        mAt += 4;
        return value;
    }
    // The first use of each index must come in ascending order.
    const std::string& use(std::uint32_t index)
    {
        EXPECT_LT(index, strings.size());
        if (index == mNextUse)
            ++mNextUse;
        else
            EXPECT_LT(index, mNextUse) << "index " << index << " used before " << mNextUse;
        return strings.at(index);
    }

    void walkNode(int depth)
    {
        ASSERT_LT(depth, 100);
        const std::uint8_t kind = u8();
        if (kind != 0) {
            EXPECT_EQ(kind, 1);
            const std::uint16_t tag = u16();
            use(tag);
            const std::uint32_t length = u32();
            const std::size_t bodyEnd = mAt + length;
            EXPECT_EQ(u32(), tag) << "the body's stored tag differs";
            walkNode(depth + 1);
            EXPECT_EQ(mAt, bodyEnd) << "body length";
            ++templateCount;
            return;
        }
        const std::uint16_t attributes = u16();
        for (int index = 0; index < attributes; ++index) {
            use(u16());
            use(u16());
        }
        const std::uint16_t children = u16();
        for (int index = 0; index < children; ++index) {
            const std::string& tag = use(u16());
            const std::string& name = use(u16());
            const std::size_t nodeAt = mAt;
            EXPECT_EQ(tag == "template", mBytes.at(nodeAt) != 0) << "a \"template\" child that is no definition";
            if (tag == "content") {
                EXPECT_EQ(name, "content");
                ++contentCount;
            }
            walkNode(depth + 1);
        }
    }

    const Bytes& mBytes;
    std::size_t mAt = 0;
    std::uint32_t mNextUse = 0;
};

// A data set with templates (one nested in another's body, two of one name), text content,
// duplicate names, defaults and characters beyond 8 bits.
const char kFixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root title="Root" empty="" off="false">
  <template name="row" tag="test:init-tracer" kind="row" width="40">
    <core:object name="label" text="{kind}"/>
    <template name="inner" tag="core:object" depth="2"/>
  </template>
  <template name="row" tag="core:object" second="yes"/>
  <core:object name="panel" a="1" b="False" c="0" d="" e="false" is-visible="false" wide="&#x3c6;&#x3c0;" latin="caf&#xe9;" emoji="a&#x1f3b5;">
    <core:object name="param"/>
    <core:object name="param"/>
    <core:object name="param#5"/>
    <core:object name="param#5"/>
    <core:object name="text">Some   text &amp; more</core:object>
    <core:object name="word" value="false">false</core:object>
    <test:unknown-tag name="stranger"/>
  </core:object>
  <template name="big" tag="core:object" a1="aaaaaaaaaaaaaaaa" a2="bbbbbbbbbbbbbbbb" a3="cccccccccccccccc" a4="dddddddddddddddd" a5="eeeeeeeeeeeeeeee">
    <core:object name="x1"/><core:object name="x2"/><core:object name="x3"/><core:object name="x4"/><core:object name="x5"/>
  </template>
</root>
)";

TEST(DataSetCompiler, OutputKeepsThePoolAndNodeRules)
{
    const Bytes compiled = compile(kFixture);
    FormatWalker walker(compiled);
    walker.check();
    EXPECT_EQ(walker.templateCount, 4);
    EXPECT_EQ(walker.contentCount, 2);
    // UTF-8 is stored as it came.
    EXPECT_NE(std::find(walker.strings.begin(), walker.strings.end(), "\xCF\x86\xCF\x80"), walker.strings.end());
}

TEST(DataSetCompiler, EmbeddedDataSetsKeepTheRules)
{
    registerResources();
    for (const char* name : {"SharedData.xml", "UserInterface.xml"}) {
        SCOPED_TRACE(name);
        const std::uint8_t* data = nullptr;
        std::int32_t byteCount = 0;
        ASSERT_TRUE(findResource(name, data, byteCount));
        FormatWalker(Bytes(data, data + byteCount)).check();
    }
}

TEST(DataSetCompiler, RefusesDocumentsItCannotRepresent)
{
    const struct {
        const char* what;
        const char* xml;
    } cases[] = {
        {"not well-formed", "<root><core:object name=\"a\"></root>"},
        {"child without a name", "<root><core:object/></root>"},
        {"name with a dot", "<root><core:object name=\"a.b\"/></root>"},
        {"template without a tag", "<root><template name=\"t\"/></root>"},
    };
    for (const auto& testCase : cases) {
        Bytes compiled;
        EXPECT_NE(compileXml(testCase.xml, compiled), 0) << testCase.what;
    }
}

// --- Loading ---

std::vector<std::string> gInitTrace;

// Records its init calls.
class CInitTracer : public CObject {
public:
    CErrorChain* init() override
    {
        gInitTrace.push_back("init " + text(getFullName()));
        return CObject::init();
    }
};

// Refuses every value of its attribute "mirror".
class CMirrorRefuser : public CObject {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addAttr<&CMirrorRefuser::attrMirror>("mirror");
    }
    CErrorChain* attrMirror(CAttrValue& value) { return QLX_ERROR("@qlxstr_Test_Refused Refused %1.", value.getText()); }
};

class DataSetFixture : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ensureCreator("test:init-tracer", createObject<CInitTracer>, CObject::registerHandlers);
        ensureCreator("test:mirror-refuser", createObject<CMirrorRefuser>, CMirrorRefuser::registerHandlers);
        gInitTrace.clear();
    }

    // A fresh root loaded from the bytes, in place (the bytes must outlive the tree, as embedded
    // ones do) or through a stream that is not in memory.
    CObject* load(const Bytes& bytes, bool inPlace, std::string* error = nullptr)
    {
        CObject* tree = new CObject;
        CObject::makeRoot(*tree);
        mTrees.push_back(tree);
        CErrorChain* chain;
        if (inPlace) {
            CMemoryReaderStatic reader(bytes.data(), std::int32_t(bytes.size()));
            chain = loadXMLDataFromStream(*tree, reader, true);
        } else {
            CMemoryReader reader(bytes.data(), std::int32_t(bytes.size()));
            chain = loadXMLDataFromStream(*tree, reader, true);
        }
        const std::string message = takeFirstLine(chain);
        if (error)
            *error = message;
        else
            EXPECT_EQ(message, "");
        return tree;
    }

    void TearDown() override
    {
        for (CObject* tree : mTrees)
            CObject::destroyObject(tree);
        ObjectFixture::TearDown();
    }

    std::vector<CObject*> mTrees;
};

// Every object with its tag, state, attributes and template map, one line each.
void dump(const CObject* object, std::string& out)
{
    out += "[" + text(object->getFullName()) + "] " + text(object->getTag()) + " state " +
           std::to_string(object->getLoadState()) + (object->getNodeData() ? " definition" : "");
    for (const auto& entry : object->getAttributes())
        out += " " + text(entry.key) + "=" + text(const_cast<CAttrValue&>(entry.value).getText());
    out += "\n";
    for (const CObject* child : object->getChildren())
        dump(child, out);
}

TEST_F(DataSetFixture, InPlaceAndStreamedLoadsGiveTheSameTree)
{
    const Bytes compiled = compile(kFixture);
    std::string inPlace;
    std::string streamed;
    CObject* first = load(compiled, true);
    dump(first, inPlace);
    dump(load(compiled, false), streamed);
    EXPECT_EQ(inPlace, streamed);

    // Through a file: the development path of loadXMLData reads a stream as well.
    testsupport::TempFolder folder("dataset");
    const std::string path = folder.makeFile("set.bin", std::string(compiled.begin(), compiled.end()));
    CObject* fromFile = new CObject;
    CObject::makeRoot(*fromFile);
    mTrees.push_back(fromFile);
    EXPECT_EQ(takeFirstLine(loadXMLData(*fromFile, path.c_str(), true)), "");
    std::string viaFile;
    dump(fromFile, viaFile);
    EXPECT_EQ(viaFile, inPlace);

    // Objects made from each set's templates agree too.
    std::string madeInPlace;
    std::string madeStreamed;
    for (CObject* tree : {first, fromFile}) {
        CObject* row = nullptr;
        EXPECT_EQ(takeFirstLine(tree->createChild(row, "row", "made", true, nullptr, nullptr)), "");
        dump(row, tree == first ? madeInPlace : madeStreamed);
    }
    EXPECT_EQ(madeInPlace, madeStreamed);
}

TEST_F(DataSetFixture, TreeHoldsTheDocument)
{
    LogRecorder log;
    const Bytes compiled = compile(kFixture); // in place: the bytes outlive the tree
    CObject* tree = load(compiled, true);
    EXPECT_EQ(tree->getLoadState(), CObject::kStateLoaded);
    EXPECT_EQ(text(tree->getAttrString("title")), "Root");
    EXPECT_FALSE(tree->findAttr("empty"));
    EXPECT_FALSE(tree->findAttr("off"));

    const CObject* panel = tree->findChild("panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getLoadState(), CObject::kStateLoaded);
    // Only "" and exactly "false" are defaults.
    EXPECT_EQ(text(panel->getAttrString("b")), "False");
    EXPECT_EQ(text(panel->getAttrString("c")), "0");
    EXPECT_FALSE(panel->findAttr("d"));
    EXPECT_FALSE(panel->findAttr("e"));
    // Absent, "is-visible" reads as true: its "false" is no default.
    EXPECT_EQ(text(panel->getAttrString("is-visible")), "false");
    // Nor is a "value", a text handed on as it stands: the text content "false" too.
    const CObject* word = panel->findChild("word");
    ASSERT_TRUE(word);
    EXPECT_EQ(text(word->getAttrString("value")), "false");
    ASSERT_TRUE(word->findChild("content"));
    EXPECT_EQ(text(word->findChild("content")->getAttrString("value")), "false");
    EXPECT_TRUE(panel->getAttrString("wide").isWide());
    EXPECT_EQ(panel->getAttrString("wide").unitAt(0), 0x3C6u);
    EXPECT_FALSE(panel->getAttrString("latin").isWide());
    EXPECT_EQ(panel->getAttrString("latin").unitAt(3), 0xE9u);
    // Beyond 16 bits as a surrogate pair, which the stores and streams write back as it came.
    EXPECT_EQ(panel->getAttrString("emoji").toUtf8(), "a\xF0\x9F\x8E\xB5");

    std::vector<std::string> names;
    for (const CObject* child : panel->getChildren())
        names.push_back(text(child->getFullName()));
    EXPECT_EQ(names, (std::vector<std::string>{"panel.param", "panel.param#1", "panel.param#5", "panel.param#6",
                                               "panel.text", "panel.word", "panel.stranger"}));
    const CObject* content = panel->findChild("text")->findChild("content");
    ASSERT_TRUE(content);
    EXPECT_EQ(text(content->getAttrString("value")), "Some   text & more");
    // Only the unknown tag is logged; "template" and "content" are silent.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Creating CObject 'stranger' (tag 'test:unknown-tag') // panel"}));
}

TEST_F(DataSetFixture, TemplateDefinitionsAreLoadedButNeverInitialised)
{
    const Bytes compiled = compile(kFixture); // in place: the bytes outlive the tree
    CObject* tree = load(compiled, true);
    // Two definitions of "row": the second is numbered, both are entered.
    CObject* first = tree->findChild("row");
    CObject* second = tree->findChild("row#1");
    ASSERT_TRUE(first && second);
    for (CObject* definition : {first, second}) {
        EXPECT_TRUE(definition->getNodeData());
        EXPECT_EQ(definition->getLoadState(), CObject::kStateLoaded);
        EXPECT_FALSE(definition->findAttr("kind")) << "a definition keeps its attributes for its objects";
        EXPECT_TRUE(definition->getChildren().isEmpty());
    }
    EXPECT_EQ(tree->findTemplate("row"), first);
    EXPECT_EQ(tree->findTemplate("row#1"), second);
    EXPECT_EQ(text(first->getNodeData()->getTag()), "test:init-tracer");
    EXPECT_FALSE(tree->hasTemplate("inner")) << "a nested template waits for its outer template's objects";

    // An object made from it: the template's class, attributes, pending attributes on top, then
    // its children; the nested template is now in the new object's map.
    CAttrMap pending;
    pending.valueFor("width").setText("55");
    CObject* row = nullptr;
    ASSERT_EQ(takeFirstLine(tree->createChild(row, "row", "made", true, &pending, nullptr)), "");
    EXPECT_TRUE(dynamic_cast<CInitTracer*>(row));
    EXPECT_EQ(gInitTrace, (std::vector<std::string>{"init made"}));
    EXPECT_EQ(text(row->getAttrString("kind")), "row");
    EXPECT_EQ(row->getAttrInt("width"), 55);
    const CObject* label = row->findChild("label");
    ASSERT_TRUE(label);
    EXPECT_EQ(text(label->getAttrString("text")), "row");
    EXPECT_TRUE(row->findTemplate("inner"));
    CObject* inner = nullptr;
    ASSERT_EQ(takeFirstLine(row->createChild(inner, "inner", "deep", true, nullptr, nullptr)), "");
    EXPECT_EQ(inner->getAttrInt("depth"), 2);
}

TEST_F(DataSetFixture, TemplateBodiesInPlaceOrCopiedBySize)
{
    const Bytes compiled = compile(kFixture);
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "streamed");
        CObject* tree = load(compiled, inPlace);
        const auto* small = dynamic_cast<const CXMLNodeData*>(tree->findChild("row#1")->getNodeData());
        const auto* big = dynamic_cast<const CXMLNodeData*>(tree->findChild("big")->getNodeData());
        ASSERT_TRUE(small && big);
        ASSERT_LE(small->getBodyByteCount(), 64);
        ASSERT_GT(big->getBodyByteCount(), 64);
        for (const CXMLNodeData* record : {small, big}) {
            const bool pointsIntoSet = record->getBody() >= compiled.data() &&
                                       record->getBody() < compiled.data() + compiled.size();
            EXPECT_EQ(pointsIntoSet, inPlace);
            EXPECT_EQ(record->isInPlace(), inPlace);
        }
        EXPECT_EQ(small->isBodyInside(), !inPlace);
        EXPECT_FALSE(big->isBodyInside());
    }
    // The records outlive the loader's buffer: the bodies still replay.
    CObject* made = nullptr;
    ASSERT_EQ(takeFirstLine(mTrees.back()->createChild(made, "big", "made", true, nullptr, nullptr)), "");
    EXPECT_EQ(made->getChildren().count(), 5);
}

TEST_F(DataSetFixture, FailingChildIsDestroyedAndEveryAncestorAddsALine)
{
    const Bytes compiled = compile(R"(<root>
      <core:object name="first"/>
      <core:object name="a">
        <core:object name="kept"/>
        <core:object name="b">
          <core:object name="early"/>
          <test:mirror-refuser name="c" mirror="no"/>
          <core:object name="never"/>
        </core:object>
      </core:object>
      <core:object name="after"/>
    </root>)");
    CObject* tree = new CObject;
    CObject::makeRoot(*tree);
    mTrees.push_back(tree);
    CMemoryReaderStatic reader(compiled.data(), std::int32_t(compiled.size()));
    const std::vector<std::string> lines = takeLines(loadXMLDataFromStream(*tree, reader, true));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Refused no.");
    // The lines of the builder's own levels name each object on the way up, innermost first.
    std::vector<std::string> named;
    for (const std::string& line : lines) {
        const std::size_t mark = line.find(" ) // ");
        if (line.rfind("Core/DataSets/XMLDataLoader", 0) == 0 && mark != std::string::npos)
            if (named.empty() || named.back() != line.substr(mark + 6))
                named.push_back(line.substr(mark + 6));
    }
    EXPECT_EQ(named, (std::vector<std::string>{"a.b.c", "a.b", "a"}));

    // Each level destroys the child whose parse failed, so the root's child "a" goes with its
    // whole subtree; the earlier sibling and the partly built root stay.
    std::vector<std::string> left;
    for (const CObject* child : tree->getChildren())
        left.push_back(text(child->getFullName()));
    EXPECT_EQ(left, (std::vector<std::string>{"first"}));
    EXPECT_EQ(tree->findChild("first")->getLoadState(), CObject::kStateLoaded);
    EXPECT_EQ(tree->getLoadState(), CObject::kStatePostInitialised);
}

TEST_F(DataSetFixture, EmptyRootLoadsAndWritesItsTimingLine)
{
    const Bytes compiled = compile("<root/>");
    ASSERT_EQ(compiled.size(), 8u + 4 + 1 + 4 + 1 + 2 + 2); // one string, "", and an empty element
    testsupport::TempFolder folder("dataset");
    const std::string path = folder.makeFile("empty.bin", std::string(compiled.begin(), compiled.end()));
    LogRecorder log;
    CObject* tree = new CObject;
    CObject::makeRoot(*tree);
    mTrees.push_back(tree);
    ASSERT_EQ(takeFirstLine(loadXMLData(*tree, path.c_str(), true)), "");
    EXPECT_EQ(tree->getLoadState(), CObject::kStateLoaded);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(log.lines[0], std::regex("loadXMLData \"" + path +
                                                          "\" init time: [0-9]+\\.[0-9]{4} s @ [0-9]+\\.[0-9]{4} s")))
        << log.lines[0];
}

// --- Malformed sets ---

void putU16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes.at(at) = std::uint8_t(value);
    bytes.at(at + 1) = std::uint8_t(value >> 8);
}

void putU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int shift = 0; shift < 4; ++shift)
        bytes.at(at + std::size_t(shift)) = std::uint8_t(value >> (8 * shift));
}

TEST_F(DataSetFixture, BrokenSetsFailAlikeInPlaceAndStreamed)
{
    // <root a="x"><template name="t" tag="core:object"/></root>, laid out by hand below.
    const Bytes good = compile(R"(<root a="x"><template name="t" tag="core:object"/></root>)");
    const std::uint32_t poolBytes = u32At(good, 4);
    const std::size_t nodes = 8 + poolBytes;
    // nodes: tag u32, kind, A, (name, value), C, (tag, name), kind 1, tag u16, length i32, body
    const std::size_t firstValue = nodes + 4 + 1 + 2 + 2;
    const std::size_t bodyLength = nodes + 4 + 1 + 2 + 4 + 2 + 4 + 1 + 2;
    const struct {
        const char* what;
        std::size_t at;
        int width;
        std::uint32_t value;
    } cases[] = {
        {"string count beyond the pool", 0, 4, 0x40000000},
        {"pool beyond the set", 4, 4, 0x7FFFFFF0},
        {"offset beyond the pool", 8, 4, poolBytes},
        {"attribute value index beyond the strings", firstValue, 2, 0xFFFF},
        {"body longer than the set", bodyLength, 4, 1000},
        {"negative body length", bodyLength, 4, 0xFFFFFFFF},
        {"body kind not an element", bodyLength + 4 + 4, 1, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        Bytes broken = good;
        if (testCase.width == 1)
            broken.at(testCase.at) = std::uint8_t(testCase.value);
        else if (testCase.width == 2)
            putU16(broken, testCase.at, std::uint16_t(testCase.value));
        else
            putU32(broken, testCase.at, testCase.value);
        std::string inPlace;
        std::string streamed;
        load(broken, true, &inPlace);
        load(broken, false, &streamed);
        EXPECT_EQ(inPlace.rfind("Malformed data set: ", 0), 0u) << inPlace;
        EXPECT_EQ(inPlace, streamed);
    }

    // Every cut of a larger set fails cleanly, the same way in both forms (a stray read shows
    // under the sanitizer build).
    const Bytes compiled = compile(kFixture);
    for (std::size_t length = 0; length < compiled.size(); ++length) {
        const Bytes cut(compiled.begin(), compiled.begin() + std::ptrdiff_t(length));
        std::string inPlace;
        std::string streamed;
        load(cut, true, &inPlace);
        load(cut, false, &streamed);
        ASSERT_NE(inPlace, "") << "cut at " << length;
        if (length >= 8 + u32At(compiled, 4)) { // the pool is whole: both forms read the same nodes
            ASSERT_EQ(inPlace, streamed) << "cut at " << length;
        }
        for (CObject* tree : mTrees)
            CObject::destroyObject(tree);
        mTrees.clear();
    }
}

TEST_F(DataSetFixture, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    std::string xml = "<root>";
    for (int level = 0; level < 300; ++level)
        xml += "<core:object name=\"n\">";
    for (int level = 0; level < 300; ++level)
        xml += "</core:object>";
    xml += "</root>";
    std::string error;
    const Bytes compiled = compile(xml);
    load(compiled, true, &error);
    EXPECT_EQ(error, "Malformed data set: nesting deeper than 256 levels.");
}

} // namespace
} // namespace objecttest
