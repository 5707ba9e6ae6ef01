/*
 * Brings up the object model in a fixed order and builds its trees. Start-up fills the creator
 * tables, gives the settings stores their embedded defaults and then builds the one shared tree,
 * without which initRootObject refuses to run. Both kinds of tree go through buildTree, and a
 * failure travels up as a returned error chain, null meaning success.
 */
#include "Core/App/CApplication.h"

#include "Core/App/CAppData.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Streams/ResourceMap.h"
#include "Core/DataSets/XMLDataLoader.h"

namespace qlx {

namespace {

// Loads the named data set into root and initialises the tree; an empty name initialises root alone.
[[nodiscard]] CErrorChain* buildTree(CObject& root, const CFlexString& dataSetName)
{
    if (!dataSetName.isEmpty()) {
        if (CErrorChain* error = loadXMLData(root, dataSetName, true))
            return QLX_PASS(error);
        return nullptr;
    }
    // With no data set the initialisation steps are run here one by one; a failure skips the rest,
    // so after a failed init neither postInit nor initChilds runs.
    if (CErrorChain* error = root.init())
        return QLX_PASS(error);
    if (CErrorChain* error = root.postInit())
        return QLX_PASS(error);
    if (CErrorChain* error = root.initChilds())
        return QLX_PASS(error);
    return nullptr;
}

} // namespace

CApplication::~CApplication()
{
    writeDebugLog("Finalizing application...");
}

CErrorChain* CApplication::init(std::span<const CCreatorEntry* const> creatorTables,
                                const CFlexString& sharedDataSetName)
{
    writeDebugLog("Initializing application...");
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    for (const CCreatorEntry* table : creatorTables) {
        // Nothing is rolled back: if the second of three tables fails, the first stays registered,
        // and the third, the resources and the shared tree are never reached.
        if (CErrorChain* error = registerCreators(table))
            return QLX_PASS(error);
    }
    registerResources();
    // The embedded items stand in for application-data files the user's folders lack.
    CAppData::setEmbeddedDefaults(findResource);
    if (CErrorChain* error = initSharedObject(sharedDataSetName))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CApplication::registerCreators(const CCreatorEntry* firstRow)
{
    if (CErrorChain* error = CCreatorRegistry::global().registerCreators(firstRow))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CApplication::initSharedObject(const CFlexString& dataSetName)
{
    if (CObject::getSharedObject())
        return QLX_ERROR("@qlxstr_CApplication_initSharedObject Shared object already exists.");
    CObject* sharedObject = new CObject;
    CObject::makeRoot(*sharedObject);
    // Published only once built: a tree completed while no shared object exists ends read-only,
    // which is what the shared tree must be.
    CErrorChain* error = buildTree(*sharedObject, dataSetName);
    // Published even after an error, so that destroySharedObject can still find and free the
    // partial tree; until then another call is refused.
    CObject::setSharedObject(sharedObject);
    if (error)
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CApplication::initRootObject(CObject*& root, const CFlexString& dataSetName)
{
    if (!CObject::getSharedObject())
        return QLX_ERROR("@qlxstr_CApplication_initRootObject No shared object created.");
    CObject* object = new CObject;
    CObject::makeRoot(*object, new CListenerRegistry);
    // The caller has not been given the pointer yet, so a half-built tree must be destroyed here.
    if (CErrorChain* error = buildTree(*object, dataSetName)) {
        CObject::destroyObject(object);
        return QLX_PASS(error);
    }
    root = object;
    return nullptr;
}

void CApplication::destroySharedObject()
{
    CObject* sharedObject = CObject::getSharedObject();
    // Unpublished first, so getSharedObject no longer hands out the tree while it is being
    // destroyed.
    CObject::setSharedObject(nullptr);
    CObject::destroyObject(sharedObject);
}

} // namespace qlx
