// CApplication: the home of the start-up operations that fill the object model: the creator tables,
// the embedded resources, the shared tree ("shared::" paths) and the root trees built from data sets.
// Holds nothing itself; lives from initApplication to finalizeApplication on the user-interface
// thread.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

#include <span>

namespace qlx {

class CObject;

class CApplication : public CPooled {
public:
    CApplication() = default;
    // Writes "Finalizing application..." to the debug log.
    ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // Fills the base class table, registers every creator table in order, the embedded resources,
    // and loads the shared tree from the named data set. The first failure ends it and is returned:
    // a program whose creators clash or whose shared data is broken must not run on as if whole.
    [[nodiscard]] CErrorChain* init(std::span<const CCreatorEntry* const> creatorTables,
                                    const CFlexString& sharedDataSetName);
    // One creator table, up to its row with a null create function; a duplicate tag stops it.
    [[nodiscard]] static CErrorChain* registerCreators(const CCreatorEntry* firstRow);

    // Builds the shared tree from the data set (an empty name: the bare shared object) and then
    // publishes it; on error it is published as far as it got. Once only.
    [[nodiscard]] CErrorChain* initSharedObject(const CFlexString& dataSetName);
    // Builds a new tree with its own listener registry from the data set (an empty name: the bare
    // root). On success the caller owns root (CObject::destroyObject); on error root is untouched.
    [[nodiscard]] CErrorChain* initRootObject(CObject*& root, const CFlexString& dataSetName);

    // Unpublishes and destroys the shared tree, when there is one: the end of the process's trees.
    static void destroySharedObject();
};

} // namespace qlx
