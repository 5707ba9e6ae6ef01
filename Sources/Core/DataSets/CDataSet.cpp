/*
 * Opens a resource by name and hands its reader to the subclass's load(stream); the reader lives
 * only for that call.
 */
#include "Core/DataSets/CDataSet.h"

#include "Core/Streams/CResourceReader.h"

namespace qlx {

CErrorChain* CDataSet::load(const CFlexString& name)
{
    CResourceReader reader;
    if (CErrorChain* error = reader.open(name))
        return QLX_PASS(error);
    if (CErrorChain* error = load(static_cast<CPosInputStream&>(reader)))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
