// "audio:param-shared-storage": ties a parameter of a process definition to an item of an
// application-data store ("param", "data-name", "storage-type" "local", "group" or "global"); the
// parameter initializer registers a shared parameter for it.
#pragma once

#include "Core/App/CAppData.h"
#include "Core/Objects/CObject.h"

namespace qlx {

class CAudioParamSharedStorage : public CObject {
public:
    [[nodiscard]] CErrorChain* init() override;

    const CFlexString& getParamName() const { return mParamName; }
    const CFlexString& getDataName() const { return mDataName; }
    CAppData* getStore() const { return mStore; }

private:
    CFlexString mParamName;
    CFlexString mDataName;
    CAppData* mStore = nullptr;
};

} // namespace qlx
