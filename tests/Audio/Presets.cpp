// Presets and banks: their stream forms and edge cases, damaged forms, sorting, and files judged
// by an independent reader (preset_files.py, from the published layout).
#include "BuildPaths.h"
#include "ParamTestSupport.h"

#include "Audio/CAudioPresetBank.h"
#include "Core/Streams/CompressedRecord.h"

#include <cstdio>
#include <cstring>

using namespace paramtest;

namespace {

// Copies by size rather than up to a zero byte, because the hand-built forms contain zeros inside
// their counts.
CInlineBuf<std::uint8_t> bytesFrom(const std::string& text)
{
    CInlineBuf<std::uint8_t> bytes;
    bytes.allocate(int(text.size()));
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// The explicit length 4 keeps zero bytes: a count of 1 has three of them, and a string built from
// a plain char pointer would stop at the first. The bytes are taken in the host's own order.
std::string u32(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// A byte count followed by the characters, with no terminator, so "x" becomes five bytes. The
// damaged cases below rely on this when they state how many bytes are left in the stream.
std::string stringForm(const std::string& text)
{
    return u32(std::uint32_t(text.size())) + text;
}

// Uses EXPECT, not ASSERT, because an ASSERT can only return from a function without a result. A
// failed write is therefore reported and the bytes are still returned.
CInlineBuf<std::uint8_t> presetBytes(const CAudioPreset& preset)
{
    CWriteSeqBuffer out(2048);
    EXPECT_EQ(takeFirstLine(preset.write(out)), "");
    return bytesOf(out);
}

// Renders an entry as key=size, such as "x=2", so a whole preset can be compared with a list in
// one step. The contents of the entries are not compared here.
std::vector<std::string> entryNames(const CAudioPreset& preset)
{
    std::vector<std::string> names;
    for (const auto& entry : preset.getEntries())
        names.push_back(text(entry.key) + "=" + std::to_string(entry.value.size()));
    return names;
}

// Standard output of a command; exitCode receives its status.
std::string runCommand(const std::string& command, int& exitCode)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        exitCode = -1;
        return output;
    }
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, count);
    // pclose waits for the command to end and returns its wait status, not the bare exit code.
    // Zero still means success, which is the one value the tests compare with; -1 above stands for
    // a command that could not be started.
    exitCode = pclose(pipe);
    return output;
}

// Has no trailing space, so callers append " read " or " write-bank " with their own leading space
// and then the path.
const std::string kJudge = "python3 " + buildpaths::sourcePath("/tests/Audio/preset_files.py");

// The file form of a preset or bank, as writeFile writes it.
template <typename TPresetOrBank>
void writeFile(const std::string& path, const TPresetOrBank& written)
{
    CWriteSeqBuffer record(2048);
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on and
    // then meets a file that is absent or left from before.
    ASSERT_EQ(takeFirstLine(written.writeFile(record)), "");
    const CInlineBuf<std::uint8_t> bytes = bytesOf(record);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), file);
    std::fclose(file);
}

} // namespace

TEST(Presets, StreamFormEdgeCases)
{
    CAudioPreset empty;
    empty.setName("cz:Empty");
    CAudioPreset loaded;
    // The target starts with an entry of its own, so the check for an empty list below fails if
    // read merely adds to what is already there.
    loaded.getOrAddEntry("stale").allocate(5);
    const CInlineBuf<std::uint8_t> emptyBytes = presetBytes(empty);
    // Four bytes of name length, the eight characters of "cz:Empty", and four bytes of entry
    // count, which is zero.
    EXPECT_EQ(emptyBytes.size(), 4 + 8 + 4);
    CMemoryReader emptyReader(emptyBytes);
    ASSERT_EQ(takeFirstLine(loaded.read(emptyReader)), "");
    EXPECT_EQ(text(loaded.getName()), "cz:Empty");
    EXPECT_TRUE(loaded.getEntries().isEmpty()) << "reading replaces the entries";

    // The forms are spelled out by hand: preset name, entry count, then for each entry its key,
    // byte count and bytes. The repeated key "x" comes first with one byte and then with two, so
    // "x=2" shows both that one entry remains and that the later one won.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries;
    } cases[] = {
        {"a name given twice keeps the later bytes",
         stringForm("p") + u32(2) + stringForm("x") + u32(1) + "a" + stringForm("x") + u32(2) + "bc", {"x=2"}},
        {"an entry of no bytes", stringForm("p") + u32(1) + stringForm("x") + u32(0), {"x=0"}},
    };
    for (const auto& testCase : cases) {
        CAudioPreset preset;
        const CInlineBuf<std::uint8_t> bytes = bytesFrom(testCase.bytes);
        CMemoryReader reader(bytes);
        ASSERT_EQ(takeFirstLine(preset.read(reader)), "") << testCase.name;
        EXPECT_EQ(entryNames(preset), testCase.entries) << testCase.name;
    }
    // A count with the top bit set reads as negative: damage, where it once read as no entries.
    for (const std::uint32_t count : {0x80000001u, 0xFFFFFFFFu}) {
        CAudioPreset preset;
        const CInlineBuf<std::uint8_t> bytes = bytesFrom(stringForm("p") + u32(count) + "whatever follows");
        CMemoryReader reader(bytes);
        // As signed 32-bit numbers the counts are -2147483647 and -1. Any error text passes; the
        // exact messages for bad counts are compared in the next test.
        EXPECT_NE(takeFirstLine(preset.read(reader)), "") << count;
    }

    CAudioPresetBank bank, sorted;
    for (const char* name : {"b", "A", "a", "\xC9t\xE9", "aa"})
        bank.appendPreset()->setName(name);
    bank.setName("Mine");
    bank.copySorted(sorted);
    ASSERT_EQ(sorted.getPresetCount(), 5);
    // "A" and "a" rank as equal when case is ignored, so either order is accepted for the first
    // two places. The accented name is not looked up: with the other four names found at 0 to 3,
    // it can only be the last.
    const std::string first = text(sorted.getPreset(0)->getName()) + text(sorted.getPreset(1)->getName());
    EXPECT_TRUE(first == "Aa" || first == "aA") << first;
    EXPECT_EQ(text(sorted.getPreset(2)->getName()), "aa");
    EXPECT_EQ(text(sorted.getPreset(3)->getName()), "b");
    EXPECT_EQ(text(sorted.getName()), "Mine");
    EXPECT_EQ(text(bank.getPreset(0)->getName()), "b") << "the source keeps its order";

    CFlexString before, after;
    splitAtColon("uicolor:Warm:er", before, after);
    EXPECT_EQ(text(before) + "|" + text(after), "uicolor|Warm:er");
    // The split is made at the first colon, so later ones stay in the second part. Without a colon
    // the whole text goes to the second part, and the first is emptied although it still held
    // "uicolor" from the call before.
    splitAtColon("no colon", before, after);
    EXPECT_EQ(text(before) + "|" + text(after), "|no colon");
}

TEST(Presets, DamagedFormsFailAtEveryTruncationAndOnHugeCounts)
{
    CAudioPresetBank bank;
    bank.setName("Bank");
    for (int index = 0; index < 3; ++index) {
        CAudioPreset* preset = bank.appendPreset();
        preset->setName(("cz:" + std::to_string(index)).c_str());
        preset->getOrAddEntry("level").allocate(70);
        // Fills the 70 bytes with the preset's own index, so the check of byte 69 in preset 2
        // proves that the last byte of the right entry came through.
        std::memset(preset->getOrAddEntry("level").data(), index, 70);
        preset->getOrAddEntry("name").allocate(3);
    }
    CWriteSeqBuffer out(2048);
    ASSERT_EQ(takeFirstLine(bank.write(out)), "");
    const CInlineBuf<std::uint8_t> bytes = bytesOf(out);
    CAudioPresetBank whole;
    CMemoryReader wholeReader(bytes);
    ASSERT_EQ(takeFirstLine(whole.read(wholeReader)), "");
    ASSERT_EQ(whole.getPresetCount(), 3);
    EXPECT_EQ(whole.getPreset(2)->getEntries().find("level")->value[69], 2);
    // Starts at zero bytes and stops one short of the full length, because the complete form has
    // just been shown to load. Wherever the cut falls, in a name, a count or an entry's bytes, the
    // read has to report an error.
    for (int length = 0; length < bytes.size(); ++length) {
        CAudioPresetBank partial;
        CMemoryReader truncated(bytes.data(), length);
        CErrorChain* error = partial.read(truncated);
        EXPECT_NE(error, nullptr) << "truncated to " << length;
        discardError(error);
    }
    // Each form is sound up to one count, and the expected message names that count and the bytes
    // after it: eight for "xxxxxxxx", none, or three for "abc". The bank count is reported
    // unsigned, so 0xFFFFFFF0 appears as 4294967280, while an entry's byte count is signed and
    // 0xFFFFFFFF appears as -1.
    const struct {
        const char* name;
        std::string bytes;
        const char* firstLine;
    } cases[] = {
        {"bank count", stringForm("b") + u32(0xFFFFFFF0) + "xxxxxxxx", "Count 4294967280 exceeds the 8 bytes left in the stream."},
        {"preset entry count", stringForm("b") + u32(1) + stringForm("p") + u32(0x7FFFFFFF),
         "Count 2147483647 exceeds the 0 bytes left in the stream."},
        {"entry byte count", stringForm("b") + u32(1) + stringForm("p") + u32(1) + stringForm("e") + u32(0x7FFFFFFF) + "abc",
         "Count 2147483647 exceeds the 3 bytes left in the stream."},
        {"negative entry byte count", stringForm("b") + u32(1) + stringForm("p") + u32(1) + stringForm("e") + u32(0xFFFFFFFF),
         "Invalid count -1 in stream."},
    };
    for (const auto& testCase : cases) {
        CAudioPresetBank damaged;
        const CInlineBuf<std::uint8_t> damagedBytes = bytesFrom(testCase.bytes);
        CMemoryReader reader(damagedBytes);
        EXPECT_EQ(takeFirstLine(damaged.read(reader)), testCase.firstLine) << testCase.name;
    }
}

TEST(PresetFiles, OurFilesReadByAnIndependentParser)
{
    testsupport::TempFolder folder("presets");
    CAudioPresetBank bank;
    bank.setName("Session Bank");
    CAudioPreset* first = bank.appendPreset();
    first->setName("uicolor:Warm");
    // A saved number parameter: its definition name, version 1, element size 1, type 0, one group of two.
    CAudioParamStorage storage;
    storage.setFormat({1, CAudioParamFormat::kTypeNumber, false, false});
    const double values[] = {60, -0.25};
    CAudioParamUpdate update;
    update.format = storage.getFormat();
    update.elementCount = 2;
    update.values = values;
    storage.applyUpdate(update);
    CWriteSeqBuffer blob(2048);
    ASSERT_EQ(takeFirstLine(blob.writeString("audio.defs.level")), "");
    ASSERT_EQ(takeFirstLine(storage.save(blob, -1)), "");
    // The length-prefixed name "audio.defs.level" takes 4 + 16 bytes and the saved storage 36,
    // which gives the 56 bytes expected from the reader below. The name must be written first,
    // since loading reads it before the storage.
    first->getOrAddEntry("level") = bytesOf(blob);
    // Added after "level" but expected before it in the listings below, so the order of the
    // entries does not follow the order of insertion.
    first->getOrAddEntry("a-raw").allocate(2);
    first->getOrAddEntry("a-raw")[0] = 0xAB;
    first->getOrAddEntry("a-raw")[1] = 0xCD;
    bank.appendPreset()->setName("uicolor:\xC9t\xE9");

    const std::string bankPath = folder / "colours.cbf";
    writeFile(bankPath, bank);
    // The record is deflated straight from the form, as the record writer deflates the whole form.
    CWriteSeqBuffer form(2048), whole(2048), direct(2048);
    ASSERT_EQ(takeFirstLine(bank.write(form)), "");
    ASSERT_EQ(takeFirstLine(whole.writeCompressedData(bytesOf(form), recordIdBank)), "");
    ASSERT_EQ(takeFirstLine(bank.writeFile(direct)), "");
    const auto asText = [](CWriteSeqBuffer& buffer) {
        const CInlineBuf<std::uint8_t> bytes = bytesOf(buffer);
        return std::string(reinterpret_cast<const char*>(bytes.data()), std::size_t(bytes.size()));
    };
    EXPECT_EQ(asText(direct), asText(whole));
    int exitCode = 0;
    EXPECT_EQ(runCommand(kJudge + " read " + bankPath, exitCode),
              "bank Session Bank\n"
              "preset uicolor:Warm entries 2\n"
              "  entry a-raw 2 bytes: opaque\n"
              "  entry level 56 bytes: param audio.defs.level v1 esize 1 dtype 0 groups [[60.0, -0.25]]\n"
              "preset uicolor:\xC3\x89t\xC3\xA9 entries 0\n");
    EXPECT_EQ(exitCode, 0);

    const std::string presetPath = folder / "warm.cpf";
    writeFile(presetPath, *first);
    // The first 30 characters are exactly the heading line with its line break. The entries were
    // compared in full through the bank above.
    EXPECT_EQ(runCommand(kJudge + " read " + presetPath, exitCode).substr(0, 30), "preset uicolor:Warm entries 2\n");
    EXPECT_EQ(exitCode, 0);
    CAudioPreset fromFile;
    ASSERT_EQ(takeFirstLine(fromFile.loadFile(presetPath.c_str())), "");
    EXPECT_EQ(entryNames(fromFile), (std::vector<std::string>{"a-raw=2", "level=56"}));
    CAudioPreset wrongKind;
    // rfind with position 0 tests whether the message starts with this text. A bank file carries
    // another record ID than a preset file, so a preset must refuse it instead of reading the
    // bank's name and count as its own.
    EXPECT_EQ(takeFirstLine(wrongKind.loadFile(bankPath.c_str())).rfind("Invalid ID encountered when reading compressed data", 0), 0u);
}

TEST(PresetFiles, ABankWrittenByTheIndependentWriterLoadsEqual)
{
    testsupport::TempFolder folder("presets");
    const std::string path = folder / "python.cbf";
    int exitCode = 0;
    runCommand(kJudge + " write-bank " + path, exitCode);
    // Stops here if the script failed; otherwise the load below would report a missing or partial
    // file and hide the real cause.
    ASSERT_EQ(exitCode, 0);
    CAudioPresetBank bank;
    ASSERT_EQ(takeFirstLine(bank.loadFile(path.c_str())), "");
    EXPECT_EQ(text(bank.getName()), "From Python");
    ASSERT_EQ(bank.getPresetCount(), 2);
    EXPECT_EQ(text(bank.getPreset(0)->getName()), "uicolor:Python");
    EXPECT_EQ(text(bank.getPreset(1)->getName()), "uicolor:Zweite \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(entryNames(*bank.getPreset(0)), (std::vector<std::string>{"empty=0", "level=48"}));
    // The entry is a parameter blob our loader reads: definition name, then the storage.
    const CInlineBuf<std::uint8_t>& blob = bank.getPreset(1)->getEntries().find("level")->value;
    CMemoryReader reader(blob);
    CFlexString definition;
    ASSERT_EQ(takeFirstLine(reader.readString(definition)), "");
    CAudioParamStorage storage;
    storage.setFormat({1, CAudioParamFormat::kTypeNumber, false, false});
    ASSERT_EQ(takeFirstLine(storage.load(reader)), "");
    EXPECT_EQ(groupValues(storage, 0), (std::vector<double>{99.0}));
    // Written again, the bank is what the independent writer made.
    const std::string again = folder / "again.cbf";
    writeFile(again, bank);
    // Compares what the judge reads from both files, not the files' bytes, because two deflate
    // implementations may pack the same data differently.
    EXPECT_EQ(runCommand(kJudge + " read " + again, exitCode), runCommand(kJudge + " read " + path, exitCode));
}
