// CWinErrorMessage ("ui:win-error-message"): the draggable error window that showErrorMessage
// opens; "copy-to-clipboard" puts its "title-message" on the clipboard as text. User-interface
// thread.
#pragma once

#include "UI/Controls/CWinDrag.h"

namespace qlx {

class CWinErrorMessage : public CWinDrag {
public:
    static void registerHandlers(CClassEventTable& table);

    // The message alone, without the title; clipboard failures are not reported.
    [[nodiscard]] virtual CErrorChain* onCopyToClipboard();
};

} // namespace qlx
