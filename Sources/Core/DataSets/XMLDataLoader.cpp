/*
 * Turns the bytes of a compiled data set into an object tree by one recursive descent over a
 * bounded cursor. loadXMLData opens the resource, loadXMLDataFromStream decodes the string pool
 * and sets the cursor behind it, and NodeParser applies attributes and creates children from
 * there. The pool must come first, because nodes name their strings by index. A template
 * definition is not descended into: its body goes into a CXMLNodeData, whose two methods at the
 * end run the same parser over it later, once for the attributes and once for the children.
 */
#include "Core/DataSets/XMLDataLoader.h"

#include "Core/Objects/CObject.h"
#include "Core/Streams/CPosInputStream.h"
#include "Core/Streams/CResourceReader.h"
#include "Core/DataSets/CXMLData.h"
#include "Core/DataSets/CXMLNodeData.h"
#include "Core/Errors/DebugLog.h"
#include "Core/System/ProcessValues.h"
#include "Platform/SystemClock.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace qlx {
namespace {

constexpr std::uint8_t kKindElement = 0;
constexpr std::int32_t kPoolHeaderBytes = 8; // string count, pool size
constexpr int kTagPrefixBytes = 4;
// Far beyond the 14 levels of the program's own data sets, and low enough that a hostile set
// cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// The destructor of CXMLData is private, so the smart pointer gives its reference back instead of
// deleting.
struct ReleaseData {
    void operator()(CXMLData* data) const { data->releaseReference(); }
};
using CXMLDataRef = std::unique_ptr<CXMLData, ReleaseData>;

// Bounded reads of the little-endian fields; false when the bytes run out.
template <class T>
bool take(CXMLCursor& cursor, T& value)
{
    // Compares the bytes left; forming position + sizeof(T) first could already point past the
    // buffer.
    if (cursor.end - cursor.position < std::ptrdiff_t(sizeof(T)))
        return false;
    // Fields lie at any offset, so they are copied rather than read through a cast pointer. The
    // bytes keep their order, which needs a little-endian host.
    std::memcpy(&value, cursor.position, sizeof(T));
    cursor.position += sizeof(T);
    return true;
}

// byteCount must not be negative: that would pass the test and move the cursor back. The callers
// pass 4 or a multiple of a 16-bit count.
bool skipBytes(CXMLCursor& cursor, std::int64_t byteCount)
{
    if (cursor.end - cursor.position < byteCount)
        return false;
    cursor.position += byteCount;
    return true;
}

// Holds what stays the same during a descent; cursor, options and depth travel as arguments. The
// recursion shares one cursor by reference, so a child's parse must leave it exactly where the
// next sibling begins.
class NodeParser {
public:
    NodeParser(CXMLData& data, bool inPlace) : mData(data), mInPlace(inPlace) {}

    CErrorChain* parse(CObject& object, CXMLCursor& cursor, const CXMLParseOptions& options, int depth)
    {
        // The first node has depth 0, so depth 256 still parses and 257 fails. Replaying a
        // template body starts again at 0.
        if (depth > kMaxDepth)
            return QLX_XML_MALFORMED(object.getFullName(), "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        if (options.skipTagPrefix && !skipBytes(cursor, kTagPrefixBytes))
            return truncated(object);
        std::uint8_t kind = 0;
        if (!take(cursor, kind))
            return truncated(object);
        // Every kind but 0 counts as a definition and leaves before the remaining options are
        // looked at.
        if (kind != kKindElement)
            return parseTemplateDefinition(object, cursor);

        std::uint16_t attributeCount = 0;
        if (!take(cursor, attributeCount))
            return truncated(object);
        if (options.skipAttributes) {
            // A pair is two 16-bit string indices, so 3 attributes skip 12 bytes. The indices are
            // not looked up on this path.
            if (!skipBytes(cursor, 4 * std::int64_t(attributeCount)))
                return truncated(object);
        } else {
            for (int index = 0; index < attributeCount; ++index)
                if (CErrorChain* error = applyAttribute(object, cursor))
                    return error;
        }
        // The attributes are already set when init runs, and postInit runs before the stored
        // children are added.
        if (options.runInit) {
            if (CErrorChain* error = object.init())
                return QLX_PASS_OBJ(error, object.getFullName());
            if (CErrorChain* error = object.postInit())
                return QLX_PASS_OBJ(error, object.getFullName());
        } else if (options.noChildren) {
            // The child count stays unread; the cursor ends behind the attributes.
            return nullptr;
        }
        if (!options.noChildren)
            if (CErrorChain* error = parseChildren(object, cursor, depth))
                return error;
        if (!options.runInit)
            return nullptr;
        // Stored children have been through their own sequence by now, so loading completes from
        // the leaves up to this object.
        if (CErrorChain* error = object.initChilds())
            return QLX_PASS_OBJ(error, object.getFullName());
        object.markLoaded();
        return nullptr;
    }

private:
    CErrorChain* truncated(const CObject& object) const
    {
        return QLX_XML_MALFORMED(object.getFullName(), "the node bytes end inside a node");
    }

    // text is borrowed from the data set and must not outlive it. The 16-bit index reaches strings
    // 0 to 65535 at most; an index equal to the string count already fails.
    CErrorChain* readString(const CObject& object, CXMLCursor& cursor, const CFlexString*& text) const
    {
        std::uint16_t index = 0;
        if (!take(cursor, index))
            return truncated(object);
        text = mData.findString(index);
        if (!text)
            return QLX_XML_MALFORMED(object.getFullName(), "string index " + std::to_string(index) + " beyond the " +
                                                               std::to_string(mData.getStringCount()) + " strings");
        return nullptr;
    }

    // Both indices are read before the default test, so a dropped assignment still moves the
    // cursor past its 4 bytes.
    CErrorChain* applyAttribute(CObject& object, CXMLCursor& cursor) const
    {
        const CFlexString* name = nullptr;
        const CFlexString* value = nullptr;
        if (CErrorChain* error = readString(object, cursor, name))
            return error;
        if (CErrorChain* error = readString(object, cursor, value))
            return error;
        // Defaults: two thirds of the program's assignments, never applied.
        if (isDefaultAssignment(*name, *value))
            return nullptr;
        if (CErrorChain* error = object.setAttrText(*name, *value, false))
            return QLX_PASS_OBJ(error, object.getFullName());
        return nullptr;
    }

    CErrorChain* parseChildren(CObject& object, CXMLCursor& cursor, int depth)
    {
        std::uint16_t childCount = 0;
        if (!take(cursor, childCount))
            return truncated(object);
        for (int index = 0; index < childCount; ++index) {
            const CFlexString* tag = nullptr;
            const CFlexString* name = nullptr;
            if (CErrorChain* error = readString(object, cursor, tag))
                return error;
            if (CErrorChain* error = readString(object, cursor, name))
                return error;
            CObject* child = nullptr;
            if (CErrorChain* error = object.addChild(child, *tag, *name, false))
                return QLX_PASS_OBJ(error, object.getFullName());
            // Tag and name were read above, so the child's node starts at its kind byte and needs
            // no skipTagPrefix. runInit is set whatever the parent's options say: a root loaded
            // without init still gets initialised children.
            if (CErrorChain* error = parse(*child, cursor, {.runInit = true}, depth + 1)) {
                // Only the failing child goes; siblings finished earlier stay with the object.
                CObject::destroyObject(child);
                return QLX_PASS_OBJ(error, object.getFullName());
            }
            // Node data shows that the child turned out to be a template definition, which is
            // known only after its parse.
            if (child->getNodeData())
                object.enterTemplate(*child);
        }
        return nullptr;
    }

    // The object becomes a template definition: never initialised, its body kept for the objects
    // made from it.
    CErrorChain* parseTemplateDefinition(CObject& object, CXMLCursor& cursor) const
    {
        const CFlexString* tag = nullptr;
        if (CErrorChain* error = readString(object, cursor, tag))
            return error;
        // The size is signed, and the first test below refuses negative ones too. At least 5 bytes
        // are needed, the 4-byte tag index and the kind byte; both size tests must precede the
        // look at position[4], which could otherwise lie outside the buffer.
        std::int32_t bodyByteCount = 0;
        if (!take(cursor, bodyByteCount))
            return truncated(object);
        // The body is a stored element; replaying anything else would turn its objects into
        // definitions themselves.
        if (bodyByteCount < kTagPrefixBytes + 1 || cursor.end - cursor.position < bodyByteCount ||
            cursor.position[kTagPrefixBytes] != kKindElement)
            return QLX_XML_MALFORMED(object.getFullName(), "a template body of " + std::to_string(bodyByteCount) +
                                                               " bytes that holds no element");
        // Must come before the cursor moves, as the body starts at its position. The record takes
        // its own reference to the data set, which thus outlives the load.
        object.setNodeData(new CXMLNodeData(mData, *tag, cursor.position, bodyByteCount, mInPlace));
        cursor.position += bodyByteCount;
        if (CErrorChain* error = object.postInit())
            return QLX_PASS_OBJ(error, object.getFullName());
        if (CErrorChain* error = object.initChilds())
            return QLX_PASS_OBJ(error, object.getFullName());
        object.markLoaded();
        return nullptr;
    }

    CXMLData& mData;
    bool mInPlace;
};

std::uint32_t readPoolHeaderU32(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

} // namespace

// An empty value is dropped for every name, "is-visible" and "value" included; the two exceptions
// concern "false" only.
bool isDefaultAssignment(const CFlexString& name, const CFlexString& value)
{
    return value.isEmpty() || (value == "false" && name != "is-visible" && name != "value");
}

CErrorChain* parseXMLNode(CObject& object, CXMLCursor& cursor, CXMLData& data, bool inPlace,
                          const CXMLParseOptions& options)
{
    return NodeParser(data, inPlace).parse(object, cursor, options, 0);
}

CErrorChain* loadXMLDataFromStream(CObject& root, CPosInputStream& stream, bool runInit)
{
    // The creator's reference is given back on every return. The data set lives on only if a
    // template record took one of its own.
    CXMLDataRef data(new CXMLData);
    std::int32_t position = 0;
    std::int32_t byteCount = 0;
    CXMLCursor cursor{};
    // Freed when this function returns, which is why this branch parses with inPlace false and
    // template bodies are copied.
    CInlineBuf<std::uint8_t> nodeBytes;
    const std::uint8_t* inMemory = stream.getDataPtr();
    if (inMemory) {
        if (CErrorChain* error = stream.getPositionInt(position))
            return QLX_PASS_OBJ(error, root.getFullName());
        if (CErrorChain* error = stream.getSizeInt(byteCount))
            return QLX_PASS_OBJ(error, root.getFullName());
        // Worked out in 64 bits, so the subtraction cannot overflow.
        const std::int64_t available = std::int64_t(byteCount) - position;
        if (available < kPoolHeaderBytes)
            return QLX_XML_MALFORMED(root.getFullName(), "no string pool");
        const std::uint32_t poolByteCount = readPoolHeaderU32(inMemory + 4);
        // Checked before the pool is touched or the cursor formed. With 100 bytes available a pool
        // may take 92; one of 60 leaves the node bytes from offset 68 to 100.
        if (poolByteCount > available - kPoolHeaderBytes)
            return QLX_XML_MALFORMED(root.getFullName(), "a pool of " + std::to_string(poolByteCount) +
                                                             " bytes exceeds the " +
                                                             std::to_string(available - kPoolHeaderBytes) + " bytes left");
        if (CErrorChain* error = data->usePoolInPlace(inMemory + kPoolHeaderBytes, readPoolHeaderU32(inMemory), poolByteCount))
            return QLX_PASS_OBJ(error, root.getFullName());
        cursor = {inMemory + kPoolHeaderBytes + poolByteCount, inMemory + available};
    } else {
        // Must run before the position is asked for: the node bytes begin where the pool ends.
        if (CErrorChain* error = readXMLStringPool(*data, stream))
            return QLX_PASS_OBJ(error, root.getFullName());
        if (CErrorChain* error = stream.getPositionInt(position))
            return QLX_PASS_OBJ(error, root.getFullName());
        if (CErrorChain* error = stream.getSizeInt(byteCount))
            return QLX_PASS_OBJ(error, root.getFullName());
        // A position at or past the end gives an empty buffer, and the parse then fails at the tag
        // prefix.
        nodeBytes.allocate(byteCount > position ? byteCount - position : 0);
        if (CErrorChain* error = stream.read(nodeBytes.data(), nodeBytes.size()))
            return QLX_PASS_OBJ(error, root.getFullName());
        cursor = {nodeBytes.data(), nodeBytes.data() + nodeBytes.size()};
    }
    // The root is a stored node with its tag index in front; the tag is skipped because the root
    // object already exists.
    if (CErrorChain* error =
            parseXMLNode(root, cursor, *data, inMemory != nullptr, {.runInit = runInit, .skipTagPrefix = true}))
        return QLX_PASS_OBJ(error, root.getFullName());
    return nullptr;
}

CErrorChain* loadXMLData(CObject& root, const CFlexString& name, bool runInit)
{
    const std::int64_t start = readPerformanceCounter();
    {
        // The scope closes the reader before the time is taken, so closing counts as load time.
        // Template records used in place still point at the stream's memory afterwards.
        CResourceReader reader;
        if (CErrorChain* error = reader.open(name))
            return QLX_PASS_OBJ(error, root.getFullName());
        if (CErrorChain* error = loadXMLDataFromStream(root, reader, runInit))
            return QLX_PASS_OBJ(error, root.getFullName());
    }
    const double seconds = double(readPerformanceCounter() - start) / counterFrequency();
    char figures[96];
    std::snprintf(figures, sizeof(figures), "%.4f s @ %.4f s", seconds, secondsSinceStart());
    std::string text = "loadXMLData \"" + name.toLowBytes() + "\" init time: " + figures;
    if (!root.getFullName().isEmpty())
        text += " // " + root.getFullName().toLowBytes();
    writeDebugLog(text.c_str());
    return nullptr;
}

// A stored node replays through the parser; the node data itself knows nothing of it.

CErrorChain* CXMLNodeData::applyAttributes(CObject& target) const
{
    // Each replay starts a cursor of its own, so one record can serve many objects. mInPlace is
    // handed on: definitions nested in a copied body copy their part again and do not depend on
    // this record.
    CXMLCursor cursor{mBody, mBody + mBodyByteCount};
    return parseXMLNode(target, cursor, *mData, mInPlace, {.skipTagPrefix = true, .noChildren = true});
}

// Leaves init of the target to the caller, as runInit is off, while the children made here run
// their whole sequence.
CErrorChain* CXMLNodeData::buildChildren(CObject& target) const
{
    CXMLCursor cursor{mBody, mBody + mBodyByteCount};
    return parseXMLNode(target, cursor, *mData, mInPlace, {.skipTagPrefix = true, .skipAttributes = true});
}

} // namespace qlx
