#include "UI/Shell/CURLOpener.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Platform/UrlOpener.h"

#include <string>

namespace qlx {

void CURLOpener::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CURLOpener::onOpenUrl>("open-url");
}

CFlexString CURLOpener::makeAddress(const CFlexString& url)
{
    CFlexString address = url;
    address.replaceAll(" ", "%20");
    return address;
}

CErrorChain* CURLOpener::onOpenUrl()
{
    const std::string address = makeAddress(getAttrString("url")).toUtf8();
    // Nothing is reported to the user: a failed start only leaves a line in the debug log.
    if (const int error = CServiceSlot<IUrlOpener>::current().openUrl(address))
        writeDebugLog(("Unable to open a web address (error " + std::to_string(error) + ").").c_str());
    return nullptr;
}

} // namespace qlx
