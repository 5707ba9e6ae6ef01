// Building object trees from compiled data sets: loadXMLData fills a root from a data set found by
// resource name, parseXMLNode applies one node of a data set to an object (and replays run-time
// templates). Every check of the format applies alike to embedded sets used in place and to sets
// read from a stream: a set that breaks it fails with the Malformed error and is never read
// outside its bytes. Runs on the thread that owns the tree.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CObject;
class CPosInputStream;
class CXMLData;

// The unread node bytes [position, end).
struct CXMLCursor {
    const std::uint8_t* position;
    const std::uint8_t* end;
};

struct CXMLParseOptions {
    bool runInit = false; // init and postInit after the attributes, initChilds and state 4 at the end
    bool skipTagPrefix = false; // the node is a stored node: step over its u32 tag index
    bool skipAttributes = false; // step over the attribute pairs without applying them
    bool noChildren = false; // stop before the child count
};

// Opens the resource (or development file) of that name and loads it into root; writes the timing
// line "loadXMLData ... init time" to the debug log on success. Objects created before a failure
// stay in the tree.
[[nodiscard]] CErrorChain* loadXMLData(CObject& root, const CFlexString& name, bool runInit);
// The same from an open stream at the data set's first byte: in place when the stream lies in
// memory (getDataPtr), else read into buffers of its own. No timing line.
[[nodiscard]] CErrorChain* loadXMLDataFromStream(CObject& root, CPosInputStream& stream, bool runInit);

// Applies the node at cursor to object and advances cursor past what it read. data names the
// strings; inPlace tells that the bytes live as long as data (template bodies are then kept by
// pointer). A template definition ignores runInit, skipAttributes and noChildren. A child whose
// parse fails is destroyed; the error gains a location line with each ancestor's full name.
[[nodiscard]] CErrorChain* parseXMLNode(CObject& object, CXMLCursor& cursor, CXMLData& data, bool inPlace,
                                        const CXMLParseOptions& options);

// True for an assignment that data sets and templates leave out: an empty value, or "false", which
// every boolean attribute reads as when absent. "is-visible" reads as true when absent, so its
// "false" is applied (else a view its data set hides would show); so is a "value", the text that
// content and parameter objects hand on as it stands (a command's parameter "false" is no empty text).
bool isDefaultAssignment(const CFlexString& name, const CFlexString& value);

} // namespace qlx
