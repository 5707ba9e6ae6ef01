// CParamBridge ("ui:param-bridge"): the user interface's end of one parameter of the parameter
// interface. Subscribes to the parameter by name through the interface client, keeps its
// description and a copy of its values for every group, converts between real values, normalised
// values and display text, sends changes and resets to the parameter owner, opens and closes the
// undo records of edit gestures and raises "param-change" when values arrive. Owns the description
// and the values; any number of CUIParams share it. User-interface thread only.
#pragma once

#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Binding/CUIParamValues.h"

#include <cstdint>

namespace qlx {

class CParamBridge : public CObject, public CParamInterfaceParamListener {
public:
    CParamBridge() = default;
    ~CParamBridge() override;

    static void registerHandlers(CClassEventTable& table);

    // Binds the required "interface-client" reference.
    [[nodiscard]] CErrorChain* init() override;
    // Unsubscribes and drops an open record while the client is there.
    void release() override;

    [[nodiscard]] virtual CErrorChain* attrParam(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onReset(CAttrMap& parameters);

    // The listener part.
    [[nodiscard]] CErrorChain* updateParamInfo(CMemoryReader& message) override;
    void updateParam(const CAudioParamUpdate& update) override;

    // Readers: zeros or empty without a description; a negative group reads the defaults.
    CUIParamValues getValues(std::int32_t group, std::int32_t element) const;
    CUIParamValues getNormValues(std::int32_t group, std::int32_t element) const;
    double getDefaultValue(std::int32_t element, std::int32_t valueIndex) const;
    std::int32_t getElementCount(std::int32_t group) const;
    void getValueText(std::int32_t group, std::int32_t element, std::int32_t valueIndex, CFlexString& text,
                      std::int32_t displayForm) const;
    const CInlineBuf<std::uint8_t>& getValueItem(std::int32_t group, std::int32_t element, std::int32_t valueIndex) const;

    // Conversions of one number of value index i.
    double normalizedToValue(double x, std::int32_t valueIndex) const;
    double valueToNormalized(double x, std::int32_t valueIndex) const;
    double clampedValueToNormalized(double x, std::int32_t valueIndex) const;
    void valueToText(CFlexString& text, double x, std::int32_t valueIndex, std::int32_t displayForm) const;
    void normalizedToText(CFlexString& text, double x, std::int32_t valueIndex, std::int32_t displayForm) const;

    // Writers: nothing for a negative group; each sends and applies the values locally.
    void setValues(std::int32_t group, std::int32_t element, const CUIParamValues& values);
    void setNormValues(std::int32_t group, std::int32_t element, const CUIParamValues& values);
    void setValueText(std::int32_t group, std::int32_t element, std::int32_t valueIndex, const CFlexString& text);
    // Takes over the buffer's bytes (raw parameters only).
    void setValueItem(std::int32_t group, std::int32_t element, std::int32_t valueIndex, CInlineBuf<std::uint8_t>& buffer);
    // count elements of n values from firstElement; elements between the group's end and
    // firstElement are filled with their defaults.
    void sendValues(std::int32_t group, std::int32_t firstElement, std::int32_t count, const double* values, bool flag,
                    bool applyLocally);

    // Gestures and undo records of the owner.
    void beginGesture(std::int32_t group, bool canMerge, std::int32_t mergeId, const CInlineArray<std::int32_t>& groups,
                      bool externalUndo);
    void endGesture();
    // Hands the bridge a record someone else opened (-1: forget it without telling the owner).
    void setUndoId(std::int32_t undoId);
    void reset(std::int32_t group, std::int32_t element, std::int32_t undoId, bool doCreateUndo, bool useFirstElement);

    // State
    const CAudioParamInfo* getDescription() const { return mDescription; }
    bool hasDescription() const { return mDescription != nullptr; }
    bool isChanged() const { return mIsChanged; }
    std::int32_t getUndoId() const { return mUndoId; }
    CParamInterfaceClient* getInterfaceClient() { return mInterfaceClient.resolve(); }
    // The group's display name as the interface client gives it.
    CFlexString getGroupName(std::int32_t group);

private:
    std::int32_t effectiveGroup(std::int32_t group) const;
    // The n values of (group, element), or the element's defaults.
    void readElement(std::int32_t group, std::int32_t element, double* out) const;
    void sendElement(std::int32_t group, std::int32_t element, const double* values);
    const CAudioParamConverter* converterOf(std::int32_t valueIndex) const;
    void deleteDescription();

    std::int32_t mListenerId = -1;
    bool mIsChanged = false;
    CAudioParamInfo* mDescription = nullptr; // owned
    CAudioParamStorage mValues;
    std::int32_t mUndoId = -1;
    CTarget<CParamInterfaceClient*> mInterfaceClient;
};

} // namespace qlx
