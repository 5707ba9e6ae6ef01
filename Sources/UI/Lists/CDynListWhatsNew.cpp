/*
 * Builds the release notes from the children of the shared object each time titles are asked for,
 * as one flat run of marked-up lines, and lists nothing when there is no shared object.
 */
#include "UI/Lists/CDynListWhatsNew.h"

namespace qlx {

void CDynListWhatsNew::getItemTitles(std::int32_t, COwnedArray<CFlexString>& titles)
{
    titles.clear();
    const CObject* shared = getSharedObject();
    if (!shared)
        return;
    const CInlineArray<CObject*>& entries = shared->getChildren();
    for (int index = 0; index < entries.count(); ++index) {
        const CObject& entry = *entries[index];
        CFlexString name;
        entry.getShortName(name);
        if (!name.matchesMask("whatsnew*"))
            continue;
        // The index counts every child, whether its name matches or not, so only a release that is
        // the very first child goes without a separator above it.
        if (index > 0)
            titles.addNew(kListSeparatorTitle);
        CFlexString* heading = titles.addNew("[B]Version ");
        heading->append(entry.getAttrString("version"));
        heading->appendChars(", ");
        heading->append(entry.getAttrString("date"));
        heading->appendChars("[/B]");
        for (const CObject* group : entry.getChildren())
            for (const CObject* note : group->getChildren()) {
                CFlexString* line = titles.addNew("[IMG=is.button#DynListCircle:ListItemMarker] ");
                line->append(note->getAttrString("value"));
            }
    }
}

} // namespace qlx
