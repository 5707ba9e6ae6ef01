// The shared parameters of the collector: a parameter kept equal to an application-data item.
#include "Audio/CAudioParamCollector.h"

#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/ParamNumbers.h"
#include "Core/Streams/CompressedRecord.h"

namespace qlx {

CAudioParamCollector::CSharedParam::CSharedParam() : mDataListener(this) {}

// Both listeners are detached before the members go, so that neither a change in the store nor one
// in the parameter can reach a half-destroyed object.
CAudioParamCollector::CSharedParam::~CSharedParam()
{
    mDataListener.attach(nullptr, nullptr);
    attach(nullptr, nullptr);
}

// The order matters: the default text is worked out first because readFromStore falls back on it,
// and the store's listener is attached last, after the first read.
void CAudioParamCollector::CSharedParam::init(CAudioParamCollector& collector, const CFlexString& paramName,
                                              CAppData& store, const CFlexString& dataName)
{
    mStore = &store;
    mDataName = dataName;
    mParam = &collector.getParam(paramName);
    {
        // The block ends this hold before readFromStore takes its own on the same parameter.
        CAudioParamLock holder(*mParam, nullptr);
        const CAudioParamStorage& values = mParam->getValues();
        const CAudioParamInfo* description = mParam->getDescription();
        if (values.hasFormat() && description) {
            // The default text comes from the first default value alone. A number goes through the
            // first converter, while for a string the value is the id of an item in the
            // parameter's data. Raw parameters get no default text.
            const double first = values.getDefaults().size() ? values.getDefaults()[0] : 0.0;
            if (values.getFormat().dataType == CAudioParamFormat::kTypeNumber && description->converters.count())
                mDefaultText = description->converters[0]->valueToText(*description, 0, first, &values.getData(),
                                                                        CAudioParamConverter::kTextFull);
            else if (values.getFormat().dataType == CAudioParamFormat::kTypeString)
                mDefaultText = values.getData().getString(roundToInt32(first));
        }
    }
    attach(&collector, mParam);
    readFromStore();
    mDataListener.attachToItem(&store, mDataName);
}

// Carries the stored item to element 0 of group 0 with this object as sender, which is how
// onUpdate knows not to write it straight back.
void CAudioParamCollector::CSharedParam::readFromStore()
{
    if (!mParam || !mStore)
        return;
    CAudioParamLock holder(*mParam, nullptr);
    const CAudioParamInfo* description = mParam->getDescription();
    if (!mParam->getValues().hasFormat() || !description)
        return;
    switch (description->dataType) {
    case CAudioParamFormat::kTypeNumber: {
        CFlexString text;
        mStore->readString(text, mDataName, mDefaultText);
        bool isValid = false;
        const double value =
            description->converters.count() ? description->converters[0]->textToValue(*description, 0, text, &isValid) : 0.0;
        // Text the converter cannot read leaves the parameter at its present value.
        if (isValid)
            mParam->setValue(value, 0, this, &holder);
        break;
    }
    case CAudioParamFormat::kTypeString: {
        CFlexString text;
        mStore->readString(text, mDataName, mDefaultText);
        mParam->setString(0, 0, text, this, &holder, {});
        break;
    }
    default: {
        CInlineBuf<std::uint8_t> bytes;
        mStore->read(mDataName, bytes, recordIdAppData, false);
        // Raw data has no default to fall back on, so an absent or empty item leaves the parameter
        // alone.
        if (bytes.size() > 0)
            mParam->setRaw(0, 0, bytes, this, &holder, {});
        break;
    }
    }
}

// Carries a change of the parameter to the store. Only the first value of group 0 is shared;
// changes in other groups just write that same value again.
void CAudioParamCollector::CSharedParam::onUpdate(const CUpdateInfo* info)
{
    if (!info || info->sender == this || !mParam || !mStore)
        return;
    CAudioParamStorage& values = mParam->getValues();
    const CAudioParamInfo* description = mParam->getDescription();
    if (!description || !values.hasFormat() || values.getGroupCount() < 1 || values.getElementCount(0) < 1)
        return;
    const double first = values.getGroupValues(0)[0];
    switch (values.getFormat().dataType) {
    case CAudioParamFormat::kTypeNumber:
        if (description->converters.count())
            mStore->writeString(mDataName,
                                description->converters[0]->valueToText(*description, 0, first, &values.getData(),
                                                                        CAudioParamConverter::kTextFull),
                                this);
        break;
    case CAudioParamFormat::kTypeString:
        mStore->writeString(mDataName, values.getData().getString(roundToInt32(first)), this);
        break;
    default:
        // The value is an item id here too, and the item's bytes are stored as they are.
        mStore->write(mDataName, values.getData().getRaw(roundToInt32(first)), this, recordIdAppData);
        break;
    }
}

void CAudioParamCollector::CSharedParam::CDataListener::onUpdate(const CUpdateInfo* info)
{
    // The store's writes above name the owner as sender, so its own changes end here. Any other
    // notice, including one without info, causes a fresh read.
    if (info && info->sender == getOwner())
        return;
    getOwner()->readFromStore();
}

} // namespace qlx
