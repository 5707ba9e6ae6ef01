// Embedded resources: the generated table, lookup by exact name, the reader over the embedded bytes
// themselves, the file fallback and the data sets loaded by name.
#include "support/StreamTestHelpers.h"
#include "support/TempFolder.h"

#include "Core/DataSets/CDataSet.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CPosInputStream.h"
#include "Core/Streams/CResourceReader.h"
#include "Core/Streams/ResourceMap.h"
#include "Core/DataSets/XMLDataLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qlx;
using streamtest::isLocationIn;
using streamtest::takeLines;

// The table row of a name (its block), or null.
const std::uint8_t* tableBlock(const char* name)
{
    // The table ends at a row with a null block, so the walk needs no count. strcmp makes the
    // match exact, case included.
    for (const CEmbeddedResource* row = embeddedResourceTable(); row->block; ++row)
        if (std::strcmp(row->name, name) == 0)
            return row->block;
    return nullptr;
}

std::string firstLine(CErrorChain* chain)
{
    // A null chain, which means success, gives no lines and so an empty string. The tests
    // therefore write success as a comparison with "".
    const std::vector<std::string> lines = takeLines(chain);
    return lines.empty() ? std::string() : lines.front();
}

TEST(Resources, EmbeddedReaderUsesTheBytesThemselves)
{
    registerResources();
    const std::uint8_t* block = tableBlock("UserInterface.xml");
    ASSERT_TRUE(block);
    std::uint32_t byteCount = 0;
    // The first four bytes of a block hold the count of the data bytes behind them, in the
    // machine's byte order. Copying them out avoids reading an integer through a pointer that may
    // not be aligned for it.
    std::memcpy(&byteCount, block, 4);
    ASSERT_GT(byteCount, 8u);

    CResourceReader reader;
    ASSERT_EQ(firstLine(reader.open("UserInterface.xml")), "");
    // Comparing addresses, not contents, shows that the reader works on the table's own bytes and
    // made no copy. The + 4 steps over the count.
    EXPECT_EQ(reader.getDataPtr(), block + 4);
    std::int64_t size = 0;
    ASSERT_EQ(firstLine(reader.getSize(size)), "");
    EXPECT_EQ(size, byteCount);
    std::vector<std::uint8_t> bytes(byteCount);
    ASSERT_EQ(firstLine(reader.read(bytes.data(), std::int32_t(byteCount))), "");
    EXPECT_EQ(std::memcmp(bytes.data(), block + 4, byteCount), 0);
    EXPECT_EQ(reader.getDataPtr(), nullptr) << "nothing left to hand out";
    // An error of the inner stream gains the reader's own location line.
    const std::vector<std::string> lines = takeLines(reader.read(bytes.data(), 1));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(isLocationIn(lines.back(), "Core/Streams/CResourceReader")) << lines.back();
}

// Runs in the test's working folder: the file fallback opens names relative to it.
class ResourceFiles : public ::testing::Test {
protected:
    // gtest runs this also after a failed ASSERT, so a broken test leaves no files in the working
    // folder to mislead the next open by name.
    void TearDown() override
    {
        for (const std::string& name : mMade)
            std::remove(name.c_str());
    }
    void makeFile(const std::string& name, const std::string& content)
    {
        // ASSERT leaves only this helper, not the test that called it. The name is noted after the
        // file was opened, so TearDown() removes just the files made here.
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
        mMade.push_back(name);
    }
    // Asks for the whole size in one read, so the reader must still stand at its start; a call
    // after a partial read would fail at the end.
    static std::string readAll(CResourceReader& reader)
    {
        std::int64_t size = 0;
        EXPECT_EQ(firstLine(reader.getSize(size)), "");
        std::string content(std::size_t(size), '\0');
        EXPECT_EQ(firstLine(reader.read(content.data(), std::int32_t(size))), "");
        return content;
    }

    std::vector<std::string> mMade;
};

TEST_F(ResourceFiles, EmbeddedNamesWinAndOnlyTheExactNameMatches)
{
    registerResources();
    // The two names differ only in case and must be two files, so the test relies on a
    // case-sensitive file system.
    makeFile("SharedData.xml", "file, not the resource");
    makeFile("shareddata.xml", "a file of another case");

    CResourceReader reader;
    ASSERT_EQ(firstLine(reader.open("SharedData.xml")), "");
    // A pointer means embedded bytes; null, right after an open, means the file fallback.
    EXPECT_NE(reader.getDataPtr(), nullptr);
    EXPECT_NE(readAll(reader), "file, not the resource");

    ASSERT_EQ(firstLine(reader.open("shareddata.xml")), "");
    EXPECT_EQ(reader.getDataPtr(), nullptr) << "read from the file";
    EXPECT_EQ(readAll(reader), "a file of another case");

    // Neither a resource nor a file: the file open's error with the reader's line; the reader
    // stays usable for the next open.
    const std::vector<std::string> lines = takeLines(reader.open("SHAREDDATA.XML"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(isLocationIn(lines.back(), "Core/Streams/CResourceReader")) << lines.back();
    ASSERT_EQ(firstLine(reader.open("UserInterface.xml")), "");
    EXPECT_NE(reader.getDataPtr(), nullptr);
}

TEST(Resources, UnopenedReaderFails)
{
    CResourceReader reader;
    std::uint8_t byte = 0;
    EXPECT_EQ(firstLine(reader.read(&byte, 1)), "No resource is open.");
    std::int64_t size = 0;
    EXPECT_EQ(firstLine(reader.getSize(size)), "No resource is open.");
    EXPECT_EQ(reader.getDataPtr(), nullptr);
}

// Keeps the bytes it was loaded from.
class CBytesDataSet : public CDataSet {
public:
    using CDataSet::load;
    std::uint32_t getDataSetType() const override { return 0x74736574; } // "test"
    // Declaring one load() hides the base's others; the using-declaration above keeps the load by
    // name callable, which ends up in this override.
    CErrorChain* load(CPosInputStream& stream) override
    {
        std::int64_t size = 0;
        if (CErrorChain* error = stream.getSize(size))
            return QLX_PASS(error);
        bytes.resize(std::size_t(size));
        if (CErrorChain* error = stream.read(bytes.data(), std::int32_t(size)))
            return QLX_PASS(error);
        return nullptr;
    }
    CErrorChain* save(COutputStream&) override { return nullptr; }

    std::string bytes;
};

TEST(Resources, DataSetLoadsByName)
{
    registerResources();
    CBytesDataSet dataSet;
    ASSERT_EQ(firstLine(dataSet.load("SharedData.xml")), "");
    const std::uint8_t* block = tableBlock("SharedData.xml");
    std::uint32_t byteCount = 0;
    std::memcpy(&byteCount, block, 4);
    EXPECT_EQ(dataSet.bytes, std::string(reinterpret_cast<const char*>(block + 4), byteCount));

    const std::vector<std::string> lines = takeLines(dataSet.load("missing/set.is"));
    // Locations run from the inside out: the file error's own lines, then the resource reader's,
    // then that of the data set which passed it on.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(isLocationIn(lines[lines.size() - 2], "Core/Streams/CResourceReader")) << lines[lines.size() - 2];
    EXPECT_TRUE(isLocationIn(lines.back(), "Core/DataSets/CDataSet")) << lines.back();
}

TEST(Resources, ProgramDataSetsLoad)
{
    registerResources();
    for (const char* name : {"SharedData.xml", "UserInterface.xml"}) {
        SCOPED_TRACE(name);
        CObject* shared = new CObject; // trees stay writable while a shared object exists
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        CObject* root = new CObject;
        CObject::makeRoot(*root);
        EXPECT_EQ(firstLine(loadXMLData(*root, name, true)), "");
        EXPECT_EQ(root->getLoadState(), CObject::kStateLoaded);
        EXPECT_FALSE(root->getChildren().isEmpty());
        // The root goes first, while the shared object is still set. Then the pointer is cleared
        // before its object is destroyed, so it never refers to a dead one.
        CObject::destroyObject(root);
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
    }
}

} // namespace
