/*
 * Copies the entries of a child data set into an owned list and exposes one of them at a time
 * through three attributes. Initialisation and both step events go through the same stepping
 * method, which moves a shared index, wraps it and publishes the entry found there.
 */
#include "UI/Controls/CPluginInfoList.h"

#include "Core/Objects/CClassEventTable.h"

namespace qlx {

void CPluginInfoList::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addEvent<&CPluginInfoList::onSelNext>("sel-next");
    table.addEvent<&CPluginInfoList::onSelPrev>("sel-prev");
}

CErrorChain* CPluginInfoList::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    CObject* plugins = nullptr;
    if (CErrorChain* error = findObjectChecked(plugins, ".plugins"))
        return QLX_PASS_OBJ(error, getFullName());
    for (const CObject* item : plugins->getChildren()) {
        SEntry* entry = mEntries.addNew();
        entry->text = item->getAttrString("text");
        entry->title = item->getAttrString("title");
        entry->url = item->getAttrString("url");
    }
    if (mEntries.count() == 0)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CPluginInfoList_initChilds_NoPlugins No plugins on the plugin info list.");
    // The index starts at -1, so this first step lands on entry 0.
    if (CErrorChain* error = select(+1))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPluginInfoList::select(int32_t step)
{
    // Without this test an empty list would step from -1 to 0 and read an entry that does not
    // exist.
    if (mEntries.count() == 0)
        return nullptr;
    // With three entries, a step of +1 from 2 gives 3 and wraps to 0, and a step of -1 from 0
    // gives -1 and wraps to 2.
    mCurrentIndex += step;
    if (mCurrentIndex < 0)
        mCurrentIndex = mEntries.count() - 1;
    else if (mCurrentIndex >= mEntries.count())
        mCurrentIndex = 0;
    const SEntry& entry = *mEntries[mCurrentIndex];
    // The entries' texts were expanded when the data set was loaded: stored as they are.
    if (CErrorChain* error = setAttrLiteral("current-text", entry.text, true))
        return QLX_PASS_OBJ(error, getFullName());
    // The writes follow one another. If one fails, the index and the attributes already written
    // stay on the new entry.
    if (CErrorChain* error = setAttrLiteral("current-title", entry.title, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrLiteral("current-url", entry.url, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPluginInfoList::onSelNext()
{
    if (CErrorChain* error = select(+1))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPluginInfoList::onSelPrev()
{
    if (CErrorChain* error = select(-1))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
