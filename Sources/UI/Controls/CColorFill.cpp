#include "UI/Controls/CColorFill.h"

namespace qlx {

void CColorFill::draw(CSector& sector)
{
    constexpr int32_t kEntry = 255; // the colour itself, the top of its table
    fillDrawRect(sector, 0, mIsGradientAnimated ? getSlotColor(sector, 0) : &mColor, kEntry);
}

} // namespace qlx
