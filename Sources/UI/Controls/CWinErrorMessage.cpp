/*
 * Adds one event to the handlers the frame class registers; its handler reads the message from the
 * window's attributes when it runs.
 */
#include "UI/Controls/CWinErrorMessage.h"

#include "Core/Objects/CClassEventTable.h"

namespace qlx {

void CWinErrorMessage::registerHandlers(CClassEventTable& table)
{
    CFrame::registerHandlers(table);
    table.addEvent<&CWinErrorMessage::onCopyToClipboard>("copy-to-clipboard");
}

CErrorChain* CWinErrorMessage::onCopyToClipboard()
{
    getAttrString("title-message").copyToClipboard();
    return nullptr;
}

} // namespace qlx
