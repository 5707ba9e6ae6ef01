// CObject's attribute expressions: references in braces, bound references and the delivery of
// bound changes.
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CAttrValue.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CObject.h"

#include <algorithm>

namespace qlx {

namespace {

// Bounds of one expansion. Texts of the data sets hold a handful of references; a reference whose
// value reproduces itself would otherwise replace without end or grow the text without bound.
constexpr int kMaxReplacements = 1024;
constexpr int kMaxExpandedUnits = 1 << 18;
// Bindings in a cycle would pass a change back and forth without end; no chain of bindings that
// ends needs this many nested deliveries.
constexpr int kMaxDeliveryDepth = 64;

thread_local int gDeliveryDepth = 0;

struct DeliveryDepthGuard {
    DeliveryDepthGuard() { ++gDeliveryDepth; }
    ~DeliveryDepthGuard() { --gDeliveryDepth; }
};

// The source of a bound reference named by a base name: the child with the lowest number of that
// base name among the object's children, else its parent's, and so on up to the root. Base names
// hold no "#", so a word with one names nothing (findChild would read it as a number).
CObject* findByBaseName(const CObject& start, const CFlexString& baseName)
{
    if (baseName.findChar('#') >= 0)
        return nullptr;
    for (const CObject* object = &start; object; object = object->getParent())
        if (CObject* child = object->findChild(baseName))
            return child;
    return nullptr;
}

} // namespace

// Setters that expand

CErrorChain* CObject::setAttrText(const CFlexString& name, const CFlexString& text, bool runNow)
{
    if (!acceptsAttrSet(name))
        return nullptr;
    if (text.findChar('{') < 0)
        return storeAttr(name, runNow, [&text](CAttrValue& stored) { stored.setText(text); });
    CFlexString working(text);
    bool replaced = false;
    if (CErrorChain* error = expandAttrText(working, name, replaced))
        return QLX_PASS_OBJ(error, getFullName());
    return storeAttr(name, runNow, [&working](CAttrValue& stored) { stored.setText(working); });
}

CErrorChain* CObject::setAttrValue(const CFlexString& name, const CAttrValue& value, bool runNow)
{
    if (!acceptsAttrSet(name))
        return nullptr;
    if (value.getType() == CAttrValue::kTypeText && !value.isLiteral() && value.getText().findChar('{') >= 0) {
        CFlexString working(value.getText());
        bool replaced = false;
        if (CErrorChain* error = expandAttrText(working, name, replaced))
            return QLX_PASS_OBJ(error, getFullName());
        if (replaced)
            return storeAttr(name, runNow, [&working](CAttrValue& stored) { stored.setText(working); });
    }
    return storeAttr(name, runNow, [&value](CAttrValue& stored) { stored.assign(value); });
}

// Expansion: the last "{" that a "}" follows opens the next reference, so references are
// replaced from the last to the first and inner ones before those that enclose them; a replaced
// value is scanned again, except literal text, whose braces never open a reference.
CErrorChain* CObject::expandAttrText(CFlexString& working, const CFlexString& nameBeingSet, bool& replaced)
{
    replaced = false;
    const int lengthLimit = std::max(kMaxExpandedUnits, working.length());
    // Every "{" at or after scanEnd is inert: literal text, or none at all.
    int scanEnd = working.length();
    for (int replacementCount = 0; scanEnd > 0;) {
        const int open = working.findLast('{', scanEnd - 1);
        if (open < 0)
            break;
        const int close = working.findChar('}', open + 1);
        if (close < 0)
            break;
        if (++replacementCount > kMaxReplacements)
            return QLX_ERROR_OBJ(getFullName(),
                                 "@qlxstr_CObject_setAttrText_TooManyReplacements Expansion of attribute '%1' does not end "
                                 "after %2 replacements.",
                                 nameBeingSet, kMaxReplacements);

        const CFlexString body = working.substring(open + 1, close - open - 1);
        const int question = body.findChar('?');
        CFlexString reference = body.substring(0, question < 0 ? -1 : question);
        const CFlexString defaultText = question < 0 ? CFlexString() : body.substring(question + 1);
        const bool isBound = reference.startsWith("*");
        const CAttrValue* found = nullptr;
        if (isBound) {
            found = bindReferencedAttr(nameBeingSet, reference.substring(1));
        } else {
            const bool ownObjectOnly = reference.startsWith("@");
            if (ownObjectOnly)
                reference = reference.substring(1);
            found = findReferencedAttr(reference, nameBeingSet, ownObjectOnly);
        }
        // A bound reference has no default.
        const CFlexString& text = found ? found->getText() : isBound ? getEmptyString() : defaultText;

        const int newLength = working.length() - (close + 1 - open) + text.length();
        if (newLength > lengthLimit)
            return QLX_ERROR_OBJ(getFullName(),
                                 "@qlxstr_CObject_setAttrText_TooLong Expansion of attribute '%1' grows beyond %2 "
                                 "characters.",
                                 nameBeingSet, lengthLimit);
        CFlexString next = working.substring(0, open);
        next.append(text);
        next.append(working.substring(close + 1));
        scanEnd = found && found->isLiteral() ? open : open + text.length();
        working = std::move(next);
        replaced = true;
    }
    return nullptr;
}

// References

const CAttrValue* CObject::findAttrInLineage(const CFlexString& name, bool ownObjectOnly) const
{
    for (const CObject* object = this; object; object = ownObjectOnly ? nullptr : object->mParent)
        if (const CAttrValue* value = object->findAttr(name))
            return value;
    return nullptr;
}

const CAttrValue* CObject::findReferencedAttr(const CFlexString& reference, const CFlexString& nameBeingSet,
                                              bool ownObjectOnly) const
{
    const CFlexString& effective = reference.isEmpty() ? nameBeingSet : reference;
    if (!effective.startsWith("/"))
        return findAttrInLineage(effective, ownObjectOnly);
    const int blank = effective.findChar(' ');
    const CObject* target = findObject(effective.substring(1, blank < 0 ? -1 : blank - 1));
    if (!target)
        return nullptr;
    if (blank < 0)
        return target->findAttrInLineage(nameBeingSet, ownObjectOnly);
    return target->findAttrInLineage(effective.substring(blank + 1), ownObjectOnly);
}

const CFlexString& CObject::evalAttrRef(const CFlexString& reference, const CFlexString& nameBeingSet,
                                        const CFlexString& defaultText, bool ownObjectOnly)
{
    const CAttrValue* value = findReferencedAttr(reference, nameBeingSet, ownObjectOnly);
    return value ? value->getText() : defaultText;
}

const CAttrValue* CObject::bindReferencedAttr(const CFlexString& nameBeingSet, const CFlexString& reference)
{
    COwnedArray<CFlexString> words;
    reference.split(' ', words, true, true);
    if (words.count() < 2)
        return nullptr;
    const CFlexString& sourceWord = *words[0];
    const CFlexString& sourceAttr = *words[1];
    CObject* source = sourceWord.startsWith("/") ? findObject(sourceWord.substring(1)) : findByBaseName(*this, sourceWord);
    if (!source || source->isReadOnly() || source == this)
        return nullptr;

    source->mAttrListeners.findOrInsert(this)->value.findOrInsert(sourceAttr)->value = nameBeingSet;
    mAttrSources.findOrInsert(source);
    if (sourceAttr.length() == 6 && sourceAttr == "scheme")
        return nullptr;
    return source->findAttr(sourceAttr);
}

const CFlexString& CObject::evalBoundAttrRef(const CFlexString& nameBeingSet, const CFlexString& reference)
{
    const CAttrValue* value = bindReferencedAttr(nameBeingSet, reference);
    return value ? value->getText() : getEmptyString();
}

// Bindings

CErrorChain* CObject::notifyAttrListeners(const CFlexString& name, const CAttrValue& value)
{
    if (mAttrListeners.isEmpty())
        return nullptr;
    if (gDeliveryDepth >= kMaxDeliveryDepth)
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CObject_notifyAttrListeners_BindingCycle Change of attribute '%1' is passed on "
                             "more than %2 times in a row: the attribute bindings form a cycle.",
                             name, kMaxDeliveryDepth);
    const DeliveryDepthGuard guard;
    for (const auto& listener : mAttrListeners) {
        const auto* binding = listener.value.find(name);
        if (!binding)
            continue;
        // The listener may rebind while it handles the change; the target name must not move.
        const CFlexString targetName(binding->value);
        if (CErrorChain* error = listener.key->setAttribute(*this, targetName, value))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

void CObject::releaseAttrBindings()
{
    for (const auto& source : mAttrSources)
        source.key->mAttrListeners.eraseKey(this);
    for (const auto& listener : mAttrListeners)
        listener.key->mAttrSources.eraseKey(this);
    mAttrSources.clear();
    mAttrListeners.clear();
}

} // namespace qlx
