// CUIParam ("ui:ui-param"): the child object through which a control shows and changes one value:
// a shared attribute, a simple attribute (a number in a range seen as 0..1) or an element of a
// parameter of the parameter interface reached through a CParamBridge. It reports value and
// activity changes to its parent, which implements CUIParamUpdateHandler, and wraps each user
// change in one edit gesture (one undo entry for a parameter). Holds plain references into its own
// tree; user-interface thread only.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Objects/CObject.h"
#include "UI/Binding/CUIParamValues.h"

#include <cstdint>

namespace qlx {

class CParamBridge;
class CParamGroupSelector;
class CSharedAttribute;
class CUIParamUpdateHandler;

class CUIParam : public CObject {
public:
    CUIParam() = default;

    static void registerHandlers(CClassEventTable& table);

    // Makes the child "ui-param" of a control from the control's run-time template "ui-param-tag",
    // bound as its attributes "bridge", "group-selector" and "shared-attribute" say; with
    // "shared-attribute-name" it follows that attribute of the shared-attribute object. The child
    // registers with the control before this returns.
    [[nodiscard]] static CErrorChain* createForOwner(CObject& owner);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;

    // Handlers of the class table.
    [[nodiscard]] virtual CErrorChain* attrBridge(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrElement(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrSharedAttributeValue(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onGroupChange(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onParamChange(CAttrMap& parameters);

    // Whether the value can be used now; a change is told to the owner.
    bool checkActive();

    // Readers. element counts from this CUIParam's element offset; a group below 0 means the own
    // group. An inactive CUIParam reads as 0 or empty.
    CUIParamValues getNormValues(std::int32_t element, std::int32_t group = -1);
    CUIParamValues getValues(std::int32_t element, std::int32_t group = -1);
    // displayForm 1: the converter's compact knob form; any other value its configured decimals.
    void getValueText(std::int32_t element, CFlexString& text, std::int32_t displayForm = 0, std::int32_t group = -1,
                      std::int32_t valueIndex = 0);
    double getDefaultValue(std::int32_t element, std::int32_t valueIndex = 0);
    std::int32_t getElementCount(std::int32_t group = -1);
    std::int32_t getValueCount();
    double getMinValue(std::int32_t valueIndex = 0);
    double getMaxValue(std::int32_t valueIndex = 0);
    bool isDiscrete(std::int32_t valueIndex = 0);
    // The raw item of a value (raw parameters), or null.
    const CInlineBuf<std::uint8_t>* getValueItem(std::int32_t element, std::int32_t valueIndex = 0);

    // Setters; each first opens the gesture a beginEdit left pending.
    void setNormValues(std::int32_t element, const CUIParamValues& values, std::int32_t group = -1);
    void setValues(std::int32_t element, const CUIParamValues& values, std::int32_t group = -1);
    void setValueText(std::int32_t element, const CFlexString& text, std::int32_t valueIndex = 0);
    // Takes over the buffer's bytes.
    void setValueItem(std::int32_t element, std::int32_t valueIndex, CInlineBuf<std::uint8_t>& buffer);
    // A shared or simple attribute: x (normalised for a simple attribute) as text with four decimals.
    [[nodiscard]] CErrorChain* setSharedValue(double x);
    [[nodiscard]] CErrorChain* setSharedValueText(const CFlexString& text);
    void resetToDefault(std::int32_t element, bool doCreateUndo = true, bool useFirstElement = false,
                        std::int32_t group = -1, std::int32_t undoId = -1);

    // Edit gestures: nested pairs make one gesture, opened by the first setter and closed by the
    // outermost endEdit (with externalUndo true it closes without submitting).
    void beginEdit(bool canMerge = false, std::int32_t mergeId = -1, const CInlineArray<std::int32_t>* groups = nullptr,
                   bool externalUndo = false);
    void flushPendingEdit();
    void endEdit(bool externalUndo = false);

    // State
    CParamBridge* getBridge() const { return mBridge; }
    CSharedAttribute* getSharedAttribute() const { return mSharedAttribute; }
    std::int32_t getGroup() const { return mGroup; }
    std::int32_t getElementOffset() const { return mElementOffset; }
    bool isActive() const { return mIsActive; }
    bool isSimple() const { return mIsSimple; }
    bool isGestureOpen() const { return mIsGestureOpen; }
    const CFlexString& getValueTextCache() const { return mValueText; }

private:
    // The group an operation means: the own group for a negative argument.
    std::int32_t groupOf(std::int32_t group) const { return group < 0 ? mGroup : group; }
    bool hasAttributeValue() const { return mSharedAttribute || mIsSimple; }
    // The value text as a double, normalised for a simple attribute.
    double readValueText(bool normalise) const;
    double normaliseSimple(double value) const;
    // Logs an error of the owner and goes on.
    static void logAndDrop(CErrorChain* error);
    [[nodiscard]] CErrorChain* notifyActivity();
    [[nodiscard]] CErrorChain* resolveBridge();
    void clearPending();

    CParamBridge* mBridge = nullptr;
    std::int32_t mElementOffset = 0;
    std::int32_t mGroup = 0;
    CParamGroupSelector* mGroupSelector = nullptr;
    bool mIsActive = false;
    bool mIsGestureOpen = false;
    bool mIsSimple = false;
    bool mIsUpdateOnAnyGroup = false;
    bool mIsPending = false;
    bool mPendingCanMerge = false;
    bool mPendingExternalUndo = false;
    std::int32_t mPendingMergeId = -1;
    CInlineArray<std::int32_t> mPendingGroups;
    CUIParamUpdateHandler* mOwner = nullptr;
    CSharedAttribute* mSharedAttribute = nullptr;
    CFlexString mValueText;
    double mSimpleMin = 0;
    double mSimpleMax = 1;
    std::int32_t mEditDepth = 0;
};

} // namespace qlx
