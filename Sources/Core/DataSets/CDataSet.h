// CDataSet: the base of the resources that are loaded whole by name (image sets and fonts). A
// subclass reads and writes its own format through a stream; loading by name opens the resource
// (embedded first, else a file) and hands the stream over. Nothing is cached here.
#pragma once

#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class COutputStream;
class CPosInputStream;

class CDataSet : public CCheckedObject {
public:
    // The kind of data set as a four-character code whose little-endian bytes spell it ("imgs").
    virtual std::uint32_t getDataSetType() const = 0;
    // Reads the whole data set from the stream.
    [[nodiscard]] virtual CErrorChain* load(CPosInputStream& stream) = 0;
    // Writes it in the form load reads.
    [[nodiscard]] virtual CErrorChain* save(COutputStream& stream) = 0;

    // Opens the resource of that name and loads from it. A subclass that overrides load(stream)
    // brings this form back into scope with "using CDataSet::load;".
    [[nodiscard]] CErrorChain* load(const CFlexString& name);
};

} // namespace qlx
