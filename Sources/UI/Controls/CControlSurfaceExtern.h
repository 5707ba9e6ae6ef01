// CControlSurfaceExtern: an external control surface that a parameter controller may be bound to
// through its attribute "control-surface". The program makes none; a host or a data set that names
// an object of a class derived from it brings its own. A bound surface sets the rate at which a
// drag's values are applied (its integer attribute "update-fps") and decides which elements a
// scale drag moves. User-interface thread.
#pragma once

#include "Core/Objects/CObject.h"

#include <cstdint>

namespace qlx {

class CUIParam;

class CControlSurfaceExtern : public CObject {
public:
    // Whether a scale drag of the controller of param moves its element (0-based).
    virtual bool isElementIncluded(CUIParam& param, std::int32_t element) = 0;
};

} // namespace qlx
