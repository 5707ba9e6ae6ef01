/*
 * Builds, extends and ends the chains by which operations report failure. makeError starts a chain
 * or grows the one it is given, adding an optional message line and then a location line, so the
 * lines read from the fault outwards. The taking functions turn a chain into text or drop it, and
 * delete it; logError only reads it. locationLine and isLocationLine share the same separators, so
 * writing and recognising a location cannot drift apart.
 */
#include "Core/Errors/CErrorChain.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Text/NumberText.h"
#include "Platform/SystemError.h"

#include <algorithm>
#include <cstdlib>

namespace qlx {
namespace {

// Must match the number of CErrorArg parameters of makeError.
constexpr int kMessageArgumentCount = 5;

// The text after the identifier ("@qlxstr_Class_method_Name text"); a message that is not of that
// form is used whole.
CFlexString messageText(const CFlexString& message)
{
    // Cuts at the first blank: "@id Bad %1." becomes "Bad %1.", while an identifier without a
    // blank stays whole.
    if (message.unitAt(0) == '@') {
        const int blank = message.findChar(' ');
        if (blank >= 0)
            return message.substring(blank + 1);
    }
    return message;
}

// "Core/Streams/CInputStream.cpp" names the source "Core/Streams/CInputStream".
CFlexString sourceName(const CFlexString& sourcePath)
{
    // A dot counts only behind the last slash, so the one in "a.b/file" cuts nothing.
    const int dot = sourcePath.findLast('.');
    return dot > sourcePath.findLast('/') ? sourcePath.substring(0, dot) : sourcePath;
}

// The pieces of a location line around its line number and object name.
constexpr char kLineOpen[] = "( ";
constexpr char kLineClose[] = " )";
constexpr char kObjectMark[] = " // ";

// "Core/Foo.cpp", 45 and the object "a" give "Core/Foo( 45 ) // a"; without an object name the
// line ends at the bracket.
CFlexString locationLine(const CFlexString& sourcePath, int32_t line, const CFlexString& objectFullName)
{
    CFlexString text = sourceName(sourcePath);
    text.appendChars(kLineOpen);
    text.append(formatInt(line));
    text.appendChars(kLineClose);
    if (!objectFullName.isEmpty()) {
        text.appendChars(kObjectMark);
        text.append(objectFullName);
    }
    return text;
}

} // namespace

// mText points into this same object, so a copy would point at the original's text; hence copying
// is deleted.
CErrorArg::CErrorArg(const char* chars) : mOwned(chars), mText(&mOwned) {}
CErrorArg::CErrorArg(int value) : mOwned(formatInt(value)), mText(&mOwned) {}
CErrorArg::CErrorArg(unsigned value) : mOwned(formatUInt(value)), mText(&mOwned) {}
CErrorArg::CErrorArg(long value) : mOwned(formatInt64(value)), mText(&mOwned) {}
CErrorArg::CErrorArg(long long value) : mOwned(formatInt64(value)), mText(&mOwned) {}
// mText is set before mOwned has its words; that works because it holds the address, not the text.
CErrorArg::CErrorArg(CSystemErrorCode systemError) : mText(&mOwned)
{
    const std::string words = describeSystemError(systemError.code);
    mOwned = CFlexString::fromUtf8(words.data(), int(words.size()));
}

CErrorChain* makeError(CErrorChain* previous, const CFlexString& sourcePath, int32_t line,
                       const CFlexString& objectFullName, const CFlexString& message,
                       const CErrorArg& argument1, const CErrorArg& argument2, const CErrorArg& argument3,
                       const CErrorArg& argument4, const CErrorArg& argument5)
{
    // A given chain is extended in place and returned, so there is still one chain with one owner.
    CErrorChain* chain = previous ? previous : new CErrorChain;
    if (!message.isEmpty()) {
        COwnedArray<CFlexString> arguments;
        // All five arguments go in, unused ones as empty texts, so each of "%1" to "%5" has an
        // entry.
        arguments.ensureCapacity(kMessageArgumentCount);
        for (const CErrorArg* argument : {&argument1, &argument2, &argument3, &argument4, &argument5})
            arguments.addCopy(argument->text());
        // The identifier is removed before the arguments go in, so an "@" or blank inside an
        // argument is never taken for part of it.
        chain->mLines.addNew(messageText(message).format(arguments));
    } else if (chain->mLines.isEmpty()) {
        // Keeps the first line a message line; takeErrorMessage without allLines returns just that
        // one and would otherwise show a location.
        chain->mLines.addNew();
    }
    chain->mLines.addNew(locationLine(sourcePath, line, objectFullName));
    return chain;
}

CFlexString CErrorChain::getText() const
{
    CFlexString text;
    for (const CFlexString* line : mLines) {
        text.append(*line);
        text.appendChar('\n');
    }
    return text;
}

CFlexString takeErrorText(CErrorChain* chain)
{
    if (!chain)
        return CFlexString();
    // The text must be built before the chain and its lines are deleted.
    CFlexString text = chain->getText();
    delete chain;
    return text;
}

bool takeErrorMessage(CErrorChain* chain, CFlexString& text, bool allLines)
{
    text = CFlexString();
    if (!chain)
        return false;
    const int lineCount = allLines ? chain->lines().count() : std::min(chain->lines().count(), 1);
    for (int index = 0; index < lineCount; ++index) {
        text.append(*chain->lines()[index]);
        text.appendChars("\r\n");
    }
    delete chain;
    return true;
}

bool discardError(CErrorChain* chain)
{
    if (!chain)
        return false;
    delete chain;
    return true;
}

void logError(const CErrorChain* chain)
{
    if (!chain)
        return;
    for (const CFlexString* line : chain->lines())
        writeDebugLog(*line);
}

void logAndDiscardError(CErrorChain* chain)
{
    // Logging comes first, since discarding deletes the lines.
    logError(chain);
    discardError(chain);
}

bool isLocationLine(const std::string& line)
{
    // Split where the formatter joins, then format the parts again: only a line it wrote comes back.
    const std::size_t open = line.find(kLineOpen);
    // For "Core/Foo( 45 )" open is 8 and close 12; the number is the 2 characters from 10, and
    // rest is 14, the line's end, so there is no object name.
    const std::size_t close = open == std::string::npos ? open : line.find(kLineClose, open);
    if (open == 0 || close == std::string::npos)
        return false;
    const std::size_t numberStart = open + sizeof kLineOpen - 1;
    const std::string number = line.substr(numberStart, close - numberStart);
    char* numberEnd = nullptr;
    const long value = std::strtol(number.c_str(), &numberEnd, 10);
    // Refuses trailing characters and values that do not fit 32 bits. strtol also takes leading
    // blanks, signs and zeros; the comparison at the end catches those, as "045" comes back as
    // "45".
    if (number.empty() || *numberEnd != '\0' || value != long(int32_t(value)))
        return false;
    const std::size_t rest = close + sizeof kLineClose - 1;
    std::string objectName;
    if (rest < line.size()) {
        if (line.compare(rest, sizeof kObjectMark - 1, kObjectMark) != 0)
            return false;
        objectName = line.substr(rest + sizeof kObjectMark - 1);
    }
    // A source that still has its extension fails too: "Core/Foo.cpp( 45 )" comes back without
    // ".cpp".
    const CFlexString formatted = locationLine(CFlexString(line.substr(0, open).c_str()), int32_t(value),
                                               CFlexString(objectName.c_str()));
    return formatted.toLowBytes() == line;
}

std::string narrowForDebugLog(const CFlexString& text, int maxByteCount)
{
    std::string bytes = text.toLowBytes();
    // A negative maxByteCount is raised to 0 and gives an empty result.
    if (int(bytes.size()) > maxByteCount)
        bytes.resize(std::size_t(std::max(maxByteCount, 0)));
    return bytes;
}

} // namespace qlx
