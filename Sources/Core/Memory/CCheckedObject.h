// The root of every polymorphic class of the framework: objects held through a base pointer are
// destroyed through this virtual destructor.
#pragma once

namespace qlx {

class CCheckedObject {
public:
    virtual ~CCheckedObject() = default;
};

} // namespace qlx
