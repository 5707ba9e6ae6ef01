// Objects of a fuzzer's tree, added as a data set's loader adds them: created with their
// attributes and initialised, their own children initialised once those are there. Errors are
// dropped: a fuzzer's tree is fixed, and what it is built for shows the faults.
#pragma once

#include "Core/Objects/CObject.h"

#include <initializer_list>
#include <utility>

namespace fuzztree {

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

// Created and initialised; initChilds is the caller's, after the object's children.
inline qlx::CObject* addObject(qlx::CObject* parent, const char* tag, const char* name, Attributes attributes)
{
    qlx::CObject* child = nullptr;
    qlx::discardError(parent->addChild(child, tag, name, false));
    for (const auto& [attribute, value] : attributes)
        qlx::discardError(child->setAttrText(attribute, value, false));
    qlx::discardError(child->init());
    qlx::discardError(child->postInit());
    return child;
}

// An object without children of its own, complete.
template <class T>
T* makeObject(qlx::CObject* parent, const char* tag, const char* name, Attributes attributes)
{
    qlx::CObject* child = addObject(parent, tag, name, attributes);
    qlx::discardError(child->initChilds());
    return dynamic_cast<T*>(child);
}

} // namespace fuzztree
