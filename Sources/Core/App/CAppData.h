// CAppData: a store of application data, the settings that outlive the program. Every item is a
// named byte payload tagged with a record id ("dstr" strings, "adat" data, "alst" lists, "aprs"
// presets) and kept as one compressed record in a file of its own, named the store's prefix and
// the item name. The three stores (global, group, local) nest their folders in the user's
// application-data folder, or in the portable settings folder beside the program when that
// exists; each caches what it has read or written and tells the listeners of an item of every
// write of it.
#pragma once

#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CUpdateNotifier.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CErrorChain;

// Finds an embedded resource by name: its bytes, which live as long as the program; false when
// there is none.
using CEmbeddedResourceFinder = bool (*)(const CFlexString& name, const std::uint8_t*& bytes, std::int32_t& byteCount);

// Told once per run of the program when a store cannot keep a setting on disk: the store's folder
// (empty when no folder is known) and the system's reason. Runs on the writing thread, outside
// every store lock.
using CUnsavedSettingsReporter = void (*)(const CFlexString& folder, const CFlexString& reason);

// Any thread may use a store; its operations are serialised under the store lock, and listeners
// are told on the writing thread after the lock is let go. No operation reports an error: a
// missing or unreadable item reads as empty, and a write that cannot be kept on disk still holds
// for the rest of the run, and is reported once (setUnsavedSettingsReporter).
class CAppData : public CUpdateNotifier {
public:
    // relativeFolder: below the base folder, ending in "/" ("Quenlar/Corvallo/"); its first
    // segment is the maker folder, which names the portable settings folder (maker + " Settings").
    // programSideFolder: below the program folder, ending in "/", read as a last folder; or "". For a
    // program in a folder "bin" it lies in the installation's data folder: <prefix>/share/.
    // prefix: of the item files and the embedded defaults ("AppDataLocal_").
    CAppData(const char* relativeFolder, const char* programSideFolder, const char* prefix);
    ~CAppData() override;

    // Items
    // The item's payload, or an empty payload when the item is missing, unreadable or of another
    // record id. An item met before comes from the cache (empty when it was cached under another
    // record id) unless reload is set; a reload that fails gives the cached bytes when there are
    // any. Otherwise the first of these files that opens is read: in the store folder, in the
    // user's folder (when the portable folder is in use), in the program-side folder; last the
    // embedded default.
    void read(const CFlexString& name, CInlineBuf<std::uint8_t>& payload, std::int32_t recordId, bool reload);
    // Caches the payload as the item, replaces the item's file as a whole (a failed write leaves
    // the file as it was) and tells the item's listeners with {sender, item number}: readers and
    // the windows that show the item agree on the value, also when it could not be saved (no
    // folder, a read-only folder, a full disk), which the reporter hears of once per run. A
    // payload too large for an item file is refused: nothing happens.
    void write(const CFlexString& name, const CInlineBuf<std::uint8_t>& payload, const void* sender,
               std::int32_t recordId);
    // The "dstr" item as text: defaultValue when the item is missing or empty, the empty text when
    // its payload is no string. Stored settings are outside text: give them to attributes with the
    // literal setter.
    void readString(CFlexString& value, const CFlexString& name, const CFlexString& defaultValue);
    void writeString(const CFlexString& name, const CFlexString& value, const void* sender);

    // Item numbers: 1, 2, 3, ... in the order the store meets the names (by a read, a write or a
    // listener attaching); a number is never reused while the program runs.
    virtual std::int64_t getNameId(const CFlexString& name);
    // key is the item name, a const CFlexString*: listeners of an item are filed under its number.
    std::int64_t getUpdateId(const void* key) override;

    // Folders
    // The folder of the program file and the user's application-data folder, each with a final
    // "/" (or empty when unknown), that the folders are resolved from; by default CSystem's.
    // Giving them (start-up, tests) forgets the folders resolved and the items cached so far.
    void setBaseFolders(const CFlexString& programFolder, const CFlexString& userFolder);
    // Where items are written: empty before the first read or write, or when no folder exists.
    CFlexString getStoreFolder() const;
    const CFlexString& getPrefix() const { return mPrefix; }

    // The embedded defaults of every store; set at start-up before other threads use the stores.
    // Without a finder, items have no defaults.
    static void setEmbeddedDefaults(CEmbeddedResourceFinder finder);
    // Where a setting that cannot be saved is reported; a failure met before that no reporter
    // heard yet is reported to it at once. Null: failures wait for a reporter. Giving one (also
    // null) arms the report anew.
    static void setUnsavedSettingsReporter(CUnsavedSettingsReporter reporter);

private:
    struct CachedItem {
        std::int32_t recordId = 0;
        CInlineBuf<std::uint8_t> payload;
    };

    // Under the store lock.
    std::int64_t findNameId(const CFlexString& name);
    void resolveFolders();
    void resolveOnce();
    void prepareFolder();
    bool readItem(const CFlexString& name, CInlineBuf<std::uint8_t>& payload, std::int32_t recordId) const;
    [[nodiscard]] CErrorChain* writeItemFile(const CFlexString& name, const CInlineBuf<std::uint8_t>& payload,
                                             std::int32_t recordId) const;

    const CFlexString mRelativeFolder;
    const CFlexString mProgramSideFolder;
    const CFlexString mPrefix;
    CFlexString mStoreFolder;
    CFlexString mUserAlternativeFolder;    // the user's folder while the portable one is in use
    CFlexString mProgramAlternativeFolder; // the program-side folder when it exists
    bool mHasGivenBaseFolders = false;
    CFlexString mGivenProgramFolder;
    CFlexString mGivenUserFolder;
    bool mAreFoldersResolved = false;
    bool mWasCreationTried = false;
    bool mIsFolderReady = false;
    CFlexString mFolderError; // why the store folder could not be made
    mutable CCriticalSection mLock{2000};
    std::int64_t mNameCounter = 0;
    CTreeMap<CFlexString, std::int64_t> mNameIds;
    CTreeMap<std::int64_t, CachedItem> mItems;
};

// The maker's store: "Quenlar/", files "AppDataGlobal_...".
class CAppDataGlobal : public CAppData {
public:
    CAppDataGlobal();
    static CAppDataGlobal& instance();
};

// The product family's store: "Quenlar/Corvallo/", files "AppDataGroup_...".
class CAppDataGroup : public CAppData {
public:
    CAppDataGroup();
    static CAppDataGroup& instance();
};

// This product's store: "Quenlar/Corvallo/zentrova/", files "AppDataLocal_...", and also read from
// the folder "zentrova/" beside the program.
class CAppDataLocal : public CAppData {
public:
    CAppDataLocal();
    static CAppDataLocal& instance();
};

// A listener for one item of a store: attachToItem files it under the item's number.
template <class T>
class CAppDataListener : public COwnedUpdateListener<T> {
public:
    using COwnedUpdateListener<T>::COwnedUpdateListener;

    // Null store: detaches.
    void attachToItem(CAppData* store, const CFlexString& itemName) { this->attach(store, &itemName); }
};

} // namespace qlx
