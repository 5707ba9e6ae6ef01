// The class table of one creator tag: the names of a class's attributes and events, each bound to
// one virtual handler operation of the class. Behaviour is bound by name, and a subclass changes it
// by overriding the virtual handler (or by entering a base class's name again in its own table).
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CTreeMap.h"

#include <cstdint>
#include <type_traits>

namespace qlx {

class CAttrMap;
class CAttrValue;
class CObject;

// Where a handler was entered (the class's registerHandlers): the location line that the handler
// adds to an error on its way up.
struct CHandlerSite {
    const char* sourcePath;
    int32_t line;
};

// The change handler of one attribute name: forwards to the class's virtual "attr..." operation.
struct CAttrHandler {
    CErrorChain* (*forward)(CObject& object, CAttrValue& value);
    CHandlerSite site;

    // Runs the operation on object (of the table's class); an error gains the site's location line.
    [[nodiscard]] CErrorChain* run(CObject& object, CAttrValue& value) const;
};

// The handler of one event name: a plain operation or one that takes the event's parameter list.
// Copies of these records are kept by whoever calls them later.
struct CEventHandler {
    CErrorChain* (*plain)(CObject& object); // null unless takesParameters is false
    CErrorChain* (*withParameters)(CObject& object, CAttrMap& parameters); // null unless takesParameters
    bool takesParameters;
    CHandlerSite site;

    // Runs the operation; a plain handler never sees the parameters. An error gains the site's
    // location line.
    [[nodiscard]] CErrorChain* run(CObject& object, CAttrMap& parameters) const;
};

// One per registered tag, filled once by the class's registerHandlers at start-up and only read
// afterwards (without a lock, by any thread).
class CClassEventTable : public CPooled {
public:
    CClassEventTable() = default;
    CClassEventTable(const CClassEventTable&) = delete;
    CClassEventTable& operator=(const CClassEventTable&) = delete;

    // Registration. Method is a member of a class derived from CObject:
    //     table.addAttr<&CUIParam::attrBridge>("bridge");
    //     table.addEvent<&CFrame::onCaptionChanged>("caption-changed");      // CErrorChain* ()
    //     table.addEvent<&CUIParam::onParamChange>("param-change");          // CErrorChain* (CAttrMap&)
    // A name entered before (by a base class) is rebound to the later handler.
    template <auto Method>
    void addAttr(const char* name, const char* sourcePath = __builtin_FILE(), int32_t line = __builtin_LINE());
    template <auto Method>
    void addEvent(const char* name, const char* sourcePath = __builtin_FILE(), int32_t line = __builtin_LINE());

    // Lookup: the handler bound to the name, or null.
    const CAttrHandler* findAttrHandler(const CFlexString& name) const;
    const CAttrHandler* findAttrHandler(const char* name) const;
    const CEventHandler* findEventHandler(const CFlexString& name) const;
    const CEventHandler* findEventHandler(const char* name) const;
    int attrHandlerCount() const { return mAttrHandlers.count(); }
    int eventHandlerCount() const { return mEventHandlers.count(); }

private:
    void enterAttr(const char* name, const CAttrHandler& handler);
    void enterEvent(const char* name, const CEventHandler& handler);

    template <class M>
    struct MethodClass;
    template <class C, class R, class... A>
    struct MethodClass<R (C::*)(A...)> {
        using Type = C;
    };

    CTreeMap<CFlexString, CAttrHandler> mAttrHandlers;
    CTreeMap<CFlexString, CEventHandler> mEventHandlers;
};

template <auto Method>
void CClassEventTable::addAttr(const char* name, const char* sourcePath, int32_t line)
{
    using Class = typename MethodClass<decltype(Method)>::Type;
    static_assert(std::is_invocable_r_v<CErrorChain*, decltype(Method), Class&, CAttrValue&>,
                  "an attribute handler is CErrorChain* attrName(CAttrValue&)");
    enterAttr(name, {[](CObject& object, CAttrValue& value) { return (static_cast<Class&>(object).*Method)(value); },
                     {sourcePath, line}});
}

template <auto Method>
void CClassEventTable::addEvent(const char* name, const char* sourcePath, int32_t line)
{
    using Class = typename MethodClass<decltype(Method)>::Type;
    if constexpr (std::is_invocable_v<decltype(Method), Class&, CAttrMap&>) {
        enterEvent(name, {nullptr,
                          [](CObject& object, CAttrMap& parameters) {
                              return (static_cast<Class&>(object).*Method)(parameters);
                          },
                          true, {sourcePath, line}});
    } else {
        static_assert(std::is_invocable_r_v<CErrorChain*, decltype(Method), Class&>,
                      "an event handler is CErrorChain* onName() or CErrorChain* onName(CAttrMap&)");
        enterEvent(name, {[](CObject& object) { return (static_cast<Class&>(object).*Method)(); }, nullptr, false,
                          {sourcePath, line}});
    }
}

} // namespace qlx
