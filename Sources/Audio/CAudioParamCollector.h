// "audio:param-collector": owns every run-time parameter of one environment and finds it by name,
// making it on first use; offers parameters to its registries in a fixed order; is the notifier
// that parameter listeners attach to (under the parameter's address); collects the changes handed
// to the processing side; and owns the shared parameters that mirror parameters in application data.
#pragma once

#include "Audio/CAudioParam.h"
#include "Audio/CPendingParamUpdate.h"
#include "Core/App/CAppData.h"
#include "Core/Objects/CObject.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CUpdateNotifier.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

class CAudioEnv;
class CAudioParamRegistry;

// Any thread may call getParam and the hand-offs.
class CAudioParamCollector : public CObject, public CUpdateNotifier {
public:
    // Keeps one parameter equal to an item of an application-data store: a change of the
    // parameter writes the item, a write of the item by anyone else sets the parameter.
    class CSharedParam : public CUpdateListener, public CPooled {
    public:
        CSharedParam();
        ~CSharedParam() override;
        void init(CAudioParamCollector& collector, const CFlexString& paramName, CAppData& store, const CFlexString& dataName);
        // The parameter changed: group 0 element 0 is stored, unless this object caused the change.
        void onUpdate(const CUpdateInfo* info) override;
        // Reads the item (or the default text) into the parameter.
        void readFromStore();

        CAudioParam* getParam() const { return mParam; }
        const CFlexString& getDataName() const { return mDataName; }
        const CFlexString& getDefaultText() const { return mDefaultText; }

    private:
        class CDataListener : public CAppDataListener<CSharedParam> {
        public:
            using CAppDataListener<CSharedParam>::CAppDataListener;
            void onUpdate(const CUpdateInfo* info) override;
        };

        CDataListener mDataListener;
        CAudioParam* mParam = nullptr;
        CAppData* mStore = nullptr;
        CFlexString mDataName;
        CFlexString mDefaultText;
    };

    CAudioParamCollector() = default;
    ~CAudioParamCollector() override;

    // Binds the environment named by the required attribute "env".
    [[nodiscard]] CErrorChain* init() override;

    // The parameter of that name, made (and offered to the registries once linked) when missing.
    CAudioParam& getParam(const CFlexString& name);
    // The parameter of that name, or null; never makes one.
    CAudioParam* findParam(const CFlexString& name);
    // Once: offers every parameter to the registries, then lets each load its initial state.
    void linkParams();
    bool isLinked() const { return mIsLinked; }

    // Registries, in ascending order of their hierarchy prefix's length, each length in registration order.
    void addRegistry(CAudioParamRegistry& registry);
    void removeRegistry(CAudioParamRegistry& registry);
    CAudioParamRegistry* findRegistry(const CFlexString& fullName);
    const CInlineArray<CAudioParamRegistry*>& getRegistries() const { return mRegistries; }

    // Hand-offs: immediate writes the processing copy; otherwise the change joins the pending list.
    void queueUpdate(CAudioParam& param, const CAudioParamUpdate& update, bool immediate);
    // Moves the caller's list into the pending list (*list is cleared when it becomes the pending list).
    void queueUpdates(CPendingParamUpdateList*& list);
    // The pending list (null until the first hand-off); read under the environment's lock.
    const CPendingParamUpdateList* getPending() const { return mPending; }

    // Depth counters: flag 0 ends a parameter lock, flag 1 a registry operation.
    void beginAccess();
    void beginRegistryOperation();
    void endAccess(int flag);

    void addSharedParam(const CFlexString& name, CAppData& store, const CFlexString& dataName);
    const COwnedArray<CSharedParam>& getSharedParams() const { return mSharedParams; }

    CAudioEnv* getEnv() const { return mEnv; }

private:
    // Under mLock.
    void linkParam(CAudioParam& param, const CFlexString& name);
    void offerParam(CAudioParam& param, const CFlexString& name);
    void rebuildRegistries();

    bool mIsLinked = false;
    CAudioEnv* mEnv = nullptr;
    CPendingParamUpdateList* mPending = nullptr; // owned
    CCriticalSection mLock{2000};
    CTreeMap<CFlexString, CAudioParam> mParams;
    CTreeMap<std::int32_t, CInlineArray<CAudioParamRegistry*>> mRegistriesByPrefix;
    CInlineArray<CAudioParamRegistry*> mRegistries;
    CCriticalSection mAccessLock{2000};
    std::int32_t mRegistryDepth = 0;
    std::int32_t mAccessDepth = 0;
    COwnedArray<CSharedParam> mSharedParams;
};

} // namespace qlx
