/*
 * Opens the display, then registers the window classes, then sets up the file dialog's helpers
 * under kClassNamePrefix.
 */
#include "Apps/zentrova/NativeClasses.h"

#include "Core/Text/NumberText.h"
#include "Platform/DisplayConnection.h"
#include "UI/Dialogs/CFileDialog.h"
#include "UI/Windows/CWindowClass.h"

namespace qlx {

CErrorChain* initNativeClasses()
{
    // A null name leaves the choice of display to the environment; the init calls below run only
    // once this has succeeded.
    if (const CSystemError failure = CDisplayConnection::open(nullptr); failure.isFailure())
        return QLX_ERROR("@qlxstr_zentrova_initNativeClasses_NoDisplay Unable to open the display (%1, error %2).",
                         failure.call, formatInt(failure.code));
    if (CErrorChain* error = initWindowClasses())
        return QLX_PASS(error);
    if (CErrorChain* error = CFileDialog::init(CFlexString(kClassNamePrefix)))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
