/*
 * Turns a tag into the pair of create function and class table that tree building needs. Each
 * registration makes its table first and enters the tag second, so the map can point at a table
 * the registry already owns.
 */
#include "Core/Objects/CCreatorRegistry.h"

namespace qlx {

CCreatorRegistry& CCreatorRegistry::global()
{
    static CCreatorRegistry registry;
    return registry;
}

CErrorChain* CCreatorRegistry::registerCreator(const char* tag, CCreateFunction create,
                                               CRegisterHandlersFunction registerHandlers)
{
    CClassEventTable* table = mClassTables.addNew();
    if (registerHandlers)
        registerHandlers(*table);
    // The first creator of a tag stays in force; the table just made gets no map entry.
    if (mCreators.find(tag))
        return QLX_ERROR("@qlxstr_CObject_registerCreator Creator for '%1' has already been registered.", tag);
    mCreators.findOrInsert(tag)->value = {create, table};
    return nullptr;
}

CErrorChain* CCreatorRegistry::registerCreators(const CCreatorEntry* firstRow)
{
    for (const CCreatorEntry* row = firstRow; row->create; ++row)
        if (CErrorChain* error = registerCreator(row->tag, row->create, row->registerHandlers))
            return QLX_PASS(error);
    return nullptr;
}

const CCreatorRegistry::Creator* CCreatorRegistry::find(const CFlexString& tag) const
{
    const auto* node = mCreators.find(tag);
    return node ? &node->value : nullptr;
}

} // namespace qlx
