// CValueListAudio ("ui:value-list"): a value list whose items come from the audio side of the
// parameter interface, chosen by "mode": the group names, the current group's name, the internal
// channels, the input or output channels, numbers over a range, the named values or the value
// texts of a parameter, or routing labels. Counts come from the audio interface client, names,
// routing and values from CUIParam children it makes from "ui-param-tag". Rebuilds on the client's
// count events, on every change of its parameters and on "group-change". User-interface thread.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CTarget.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Lists/CRoutingLabels.h"
#include "UI/Lists/CValueList.h"

#include <cstdint>

namespace qlx {

class CAudioInterfaceClient;
class CParamGroupSelector;

enum class EValueListMode : std::int32_t {
    manual = 0,
    audioGroups = 1,
    audioCurGroup = 2,
    audioChannels = 3,
    audioIns = 4,
    audioMinMax = 5,
    audioOuts = 6,
    audioRoutingLabels = 7,
    audioEnumValue = 8,
    audioParamValues = 9,
};

// The kinds of UI parameter children, by their names.
enum class EAudioListParamKind : std::int32_t {
    grouping = 0,
    groupNames = 1,
    inChannelNames = 2,
    inRouting = 3,
    msPairs = 6,
    sideChain = 7,
    channelMute = 8,
    value = 9,
    groupColor = 10,
};

class CValueListAudio : public CValueList, public CUIParamUpdateHandler {
public:
    CValueListAudio() = default;

    static void registerHandlers(CClassEventTable& table);

    // Reads the mode, binds the client or the group selector and makes the UI parameter children.
    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* fillValues(COwnedArray<CFlexString>& items) override;

    [[nodiscard]] virtual CErrorChain* attrRoutingLabelShowAllGroups(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrValueCount(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onGroupChange(CAttrMap& parameters);

    void onRegisterUIParam(CUIParam& param) override;
    void onUIParamActivated(CUIParam& param) override;
    void onUIParamDeactivated(CUIParam& param) override;
    [[nodiscard]] CErrorChain* onUIParamChange(CUIParam& param, std::int32_t elementOffset,
                                               std::int32_t elementCount) override;

    [[nodiscard]] CErrorChain* fillRoutingLabels(COwnedArray<CFlexString>& items);
    bool isReady() const { return mIsReady; }
    std::int32_t getCurrentGroup() const { return mCurrentGroup; }

private:
    struct CParamEntry {
        bool isActive = false;
        CUIParam* param = nullptr;
    };

    [[nodiscard]] CErrorChain* updateParamActivity(CUIParam& param, bool isActive);
    void bindGroupSelector();
    [[nodiscard]] CErrorChain* addParamChild(const char* childName, const CFlexString& bridgePath,
                                             const CFlexString* groupSelector);
    // The registered and active parameter of a kind, or null.
    CUIParam* activeParam(EAudioListParamKind kind) const;
    CUIParam* registeredParam(EAudioListParamKind kind) const;
    // The text of an element, "?" when empty.
    static CFlexString nameOf(CUIParam* param, std::int32_t element);
    // Rebuilds once loaded.
    [[nodiscard]] CErrorChain* refresh();
    void fillEnumValues(COwnedArray<CFlexString>& items);
    void fillMinMax(COwnedArray<CFlexString>& items);

    CTreeMap<std::int32_t, CParamEntry> mParams; // by kind
    std::int32_t mCurrentGroup = -1;
    CFlexString mFormat;
    std::int32_t mFormatId = -1;
    CTarget<CParamGroupSelector*> mGroupSelector;
    CTarget<CAudioInterfaceClient*> mInterfaceClient;
    bool mIsReady = true;
    bool mIsHideReserve = false;
    bool mShowAllGroups = false;
    EValueListMode mMode = EValueListMode::manual;
    CInlineArray<std::int32_t> mRequiredKinds;
    ERoutingLabelMode mRoutingLabelMode = ERoutingLabelMode::full;
    std::int32_t mValueCount = 0;
    double mMinValue = 0;
    double mMaxValue = 0;
};

} // namespace qlx
