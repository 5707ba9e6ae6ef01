// The creator registry: from a creator tag ("core:timer", "ui:window-renderer", "font", ...) to the
// function that makes an object of its class and the class table of that tag. The application fills
// it once at start-up, before any other thread exists; it is only read afterwards, without a lock.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"

namespace qlx {

class CObject;

// Makes a new object of one class from the pooled allocator.
using CCreateFunction = CObject* (*)();
// Fills a class table: the base class's entries first, then the class's own names.
using CRegisterHandlersFunction = void (*)(CClassEventTable& table);

// The create function of class T, for creator tables: createObject<CTimerQueued>.
template <class T>
CObject* createObject()
{
    return new T;
}

// One row of a static creator table; a row whose create function is null ends the table.
struct CCreatorEntry {
    const char* tag;
    CCreateFunction create;
    CRegisterHandlersFunction registerHandlers;
};

// Owns every class table it ever made (also those of tags that turned out to be duplicates) and
// the base class table of CObject alone, which roots and objects of unknown tags get.
class CCreatorRegistry : public CPooled {
public:
    struct Creator {
        CCreateFunction create;
        const CClassEventTable* table;
    };

    CCreatorRegistry() = default;
    CCreatorRegistry(const CCreatorRegistry&) = delete;
    CCreatorRegistry& operator=(const CCreatorRegistry&) = delete;

    // The process-wide registry that tree building uses; freed at process exit.
    static CCreatorRegistry& global();

    // The table of CObject's own entries; the application fills it with CObject::registerHandlers
    // before the creator tables.
    CClassEventTable& baseTable() { return mBaseTable; }
    const CClassEventTable& baseTable() const { return mBaseTable; }

    // Makes the tag's class table with registerHandlers and enters the tag; a tag registered
    // before fails with the duplicate-creator error (its new table stays owned here).
    [[nodiscard]] CErrorChain* registerCreator(const char* tag, CCreateFunction create,
                                               CRegisterHandlersFunction registerHandlers);
    // registerCreator for each row up to the ending row; a duplicate stops the table there.
    [[nodiscard]] CErrorChain* registerCreators(const CCreatorEntry* firstRow);

    // The creator of a tag (8-bit and UTF-16 forms of one text are one tag), or null.
    const Creator* find(const CFlexString& tag) const;
    int creatorCount() const { return mCreators.count(); }
    int classTableCount() const { return mClassTables.count(); }

private:
    CTreeMap<CFlexString, Creator> mCreators;
    COwnedArray<CClassEventTable> mClassTables;
    CClassEventTable mBaseTable;
};

} // namespace qlx
