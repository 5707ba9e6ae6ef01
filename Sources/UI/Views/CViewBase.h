// CViewBase: the level between the control events and CView; it adds nothing of its own.
#pragma once

#include "UI/Views/CViewBaseCtlEvents.h"

namespace qlx {

class CViewBase : public CViewBaseCtlEvents {};

} // namespace qlx
