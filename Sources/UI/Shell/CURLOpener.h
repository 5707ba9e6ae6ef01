// CURLOpener ("ui:url-opener"): opens the web address in its attribute "url" in the user's
// browser when its event "open-url" runs. Blanks are sent as "%20", nothing else is escaped; the
// event succeeds whatever the desktop makes of the address. User-interface thread, which never
// waits for the browser.
#pragma once

#include "Core/Objects/CObject.h"

namespace qlx {

class CURLOpener : public CObject {
public:
    CURLOpener() = default;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] virtual CErrorChain* onOpenUrl();

    // The address handed on for a "url" text.
    static CFlexString makeAddress(const CFlexString& url);
};

} // namespace qlx
