#include "UI/Controls/CLastCheckDate.h"

#include "Core/App/CAppData.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "Platform/WallClock.h"
#include "UI/Shell/CURLOpener.h"

namespace qlx {

namespace {

constexpr const char* kDateItem = "last-check-date";

// "Jan 2, 2027" from the asctime form of the local time; empty when the text has not its five
// pieces.
CFlexString dateFromLocalTime(const std::string& asctime)
{
    COwnedArray<CFlexString> pieces;
    CFlexString::fromUtf8(asctime.c_str(), -1).split(' ', pieces, true, true);
    if (pieces.count() != 5)
        return CFlexString();
    bool isValid = false;
    const int32_t day = parseIntFlex(*pieces[2], &isValid);
    CFlexString date = *pieces[1];
    date.appendChars(" ");
    date.append(formatInt(isValid ? day : 0));
    date.appendChars(", ");
    date.append(pieces[4]->trim());
    return date;
}

} // namespace

void CLastCheckDate::registerHandlers(CClassEventTable& table)
{
    CTextView::registerHandlers(table);
    table.addEvent<&CLastCheckDate::onCheck>("check");
}

CErrorChain* CLastCheckDate::initChilds()
{
    if (CErrorChain* error = CTextView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mUrlOpener.init(*this, ".url-opener", CFlexString(), nullptr, CFlexString());
    mUrlOpener.setRequired(true);
    mTitleTemplate = getAttrString("title");
    CAppDataLocal::instance().readString(mDateText, kDateItem, CFlexString());
    if (CErrorChain* error = showTitle())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CLastCheckDate::showTitle()
{
    CFlexString title;
    if (!mDateText.isEmpty()) {
        // Left to right, never into an inserted date.
        constexpr const char kMarker[] = "%date%";
        constexpr int kMarkerLength = sizeof kMarker - 1;
        int start = 0;
        for (int at; (at = mTitleTemplate.find(kMarker, kMarkerLength, start)) >= 0; start = at + kMarkerLength) {
            title.append(mTitleTemplate.substring(start, at - start));
            title.append(mDateText);
        }
        title.append(mTitleTemplate.substring(start));
    }
    // The date comes from the store: shown as it is, never expanded.
    if (CErrorChain* error = setAttrLiteral("title", title, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CLastCheckDate::onCheck()
{
    // A missing opener is logged by the reference; the date is stored all the same.
    if (CURLOpener* opener = mUrlOpener.getChecked())
        opener->postEvent(getFullName(), "open-url");
    const CFlexString date = dateFromLocalTime(formatLocalTimeNow());
    if (!date.isEmpty()) {
        mDateText = date;
        CAppDataLocal::instance().writeString(kDateItem, mDateText, this);
    }
    if (CErrorChain* error = showTitle())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
