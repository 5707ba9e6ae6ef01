// CUIParamValues: the values of one element as a UI parameter passes them: four doubles, of which
// the first element-size entries are used (a shared or simple attribute uses only the first).
#pragma once

namespace qlx {

struct CUIParamValues {
    static constexpr int kCount = 4;
    double values[kCount] = {0, 0, 0, 0};

    double& operator[](int index) { return values[index]; }
    double operator[](int index) const { return values[index]; }
};

} // namespace qlx
