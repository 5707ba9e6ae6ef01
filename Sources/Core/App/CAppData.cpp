// The application-data stores: folder resolution, the item cache, item files and the three stores.
#include "Core/App/CAppData.h"

#include "Core/Errors/CErrorChain.h"
#include "Core/Streams/CFileReader.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/System/CSystem.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "Core/Streams/WholeFileWriter.h"

#include <initializer_list>
#include <mutex>

namespace qlx {

namespace {

constexpr char kPortableSuffix[] = " Settings";
constexpr std::int32_t kStringChunkByteCount = 2048;

CEmbeddedResourceFinder gEmbeddedDefaults = nullptr;

// The one report of a run: the first failure is kept until a reporter takes it.
struct CUnsavedReport {
    std::mutex lock;
    CUnsavedSettingsReporter reporter = nullptr;
    bool isPending = false;
    bool isDelivered = false;
    CFlexString folder;
    CFlexString reason;
};

CUnsavedReport& unsavedReport()
{
    static CUnsavedReport report;
    return report;
}

// Hands the pending report to the reporter, once; called outside every store lock.
void deliverUnsavedReport(std::unique_lock<std::mutex>& held)
{
    CUnsavedReport& report = unsavedReport();
    if (!report.isPending || report.isDelivered || !report.reporter)
        return;
    report.isDelivered = true;
    const CUnsavedSettingsReporter reporter = report.reporter;
    const CFlexString folder = report.folder;
    const CFlexString reason = report.reason;
    held.unlock();
    reporter(folder, reason);
}

void noteUnsaved(const CFlexString& folder, const CFlexString& reason)
{
    CUnsavedReport& report = unsavedReport();
    std::unique_lock<std::mutex> held(report.lock);
    if (!report.isPending) {
        report.isPending = true;
        report.folder = folder;
        report.reason = reason;
    }
    deliverUnsavedReport(held);
}

// The first line of the error, without its identifier and line end.
CFlexString reasonOf(CErrorChain* error)
{
    CFlexString reason;
    takeErrorMessage(error, reason, false);
    return reason.trim();
}

CFlexString joined(const CFlexString& first, const CFlexString& second)
{
    CFlexString path = first;
    path.append(second);
    return path;
}

// A folder named as the program cannot lie beside the program file "zentrova", so the program
// side of an installed program (<prefix>/bin/zentrova) is its installation's data folder,
// <prefix>/share/zentrova/; a program run from the build's bin/ reads the build's share/ alike. A
// program elsewhere keeps the folder beside it (a renamed program file). programFolder ends in "/".
CFlexString programSideFolderPath(const CFlexString& programFolder, const CFlexString& sideFolder)
{
    constexpr char kProgramsFolder[] = "/bin/";
    constexpr int kProgramsFolderLength = sizeof(kProgramsFolder) - 1;
    const int programsStart = programFolder.length() - kProgramsFolderLength;
    if (programsStart < 0 || programFolder.findLastTextA(kProgramsFolder, kProgramsFolderLength) != programsStart)
        return joined(programFolder, sideFolder);
    CFlexString dataFolder = programFolder.substring(0, programsStart + 1);
    dataFolder.appendChars("share/");
    return joined(dataFolder, sideFolder);
}

// Reads one record of the id into payload; a failure leaves payload as it was and is logged with
// the file's name (a damaged or foreign item file is read as empty and left as it is).
bool readRecord(CInputStream& stream, std::int64_t storedByteCount, CInlineBuf<std::uint8_t>& payload,
                std::int32_t recordId, const CFlexString& fileName)
{
    CInlineBuf<std::uint8_t> bytes;
    if (CErrorChain* error = stream.readCompressedData(bytes, recordId, maxUnpackedByteCountOf(storedByteCount))) {
        logAndDiscardError(QLX_PASS_MSG(error, "@qlxstr_CAppData_read_Damaged Unreadable application data '%1' ignored.",
                                        fileName));
        return false;
    }
    payload.takeOver(bytes);
    return true;
}

void makeEmpty(CInlineBuf<std::uint8_t>& payload)
{
    payload.allocate(0);
}

} // namespace

CAppData::CAppData(const char* relativeFolder, const char* programSideFolder, const char* prefix)
    : mRelativeFolder(relativeFolder), mProgramSideFolder(programSideFolder), mPrefix(prefix)
{
}

CAppData::~CAppData()
{
    // Attaching listeners asks getNameId, which reads the maps below.
    retire();
}

void CAppData::setEmbeddedDefaults(CEmbeddedResourceFinder finder)
{
    gEmbeddedDefaults = finder;
}

void CAppData::setUnsavedSettingsReporter(CUnsavedSettingsReporter reporter)
{
    CUnsavedReport& report = unsavedReport();
    std::unique_lock<std::mutex> held(report.lock);
    report.reporter = reporter;
    // A report already given is done with; one that found no reporter yet goes to this one.
    if (report.isDelivered)
        report.isPending = false;
    report.isDelivered = false;
    deliverUnsavedReport(held);
}

void CAppData::setBaseFolders(const CFlexString& programFolder, const CFlexString& userFolder)
{
    CCriticalSectionLock lock(mLock);
    mHasGivenBaseFolders = true;
    mGivenProgramFolder = programFolder;
    mGivenUserFolder = userFolder;
    mAreFoldersResolved = false;
    mWasCreationTried = false;
    mIsFolderReady = false;
    mFolderError = CFlexString();
    mStoreFolder = CFlexString();
    mUserAlternativeFolder = CFlexString();
    mProgramAlternativeFolder = CFlexString();
    mItems.clear();
}

CFlexString CAppData::getStoreFolder() const
{
    CCriticalSectionLock lock(mLock);
    return mStoreFolder;
}

// --- Names ---

std::int64_t CAppData::getNameId(const CFlexString& name)
{
    CCriticalSectionLock lock(mLock);
    return findNameId(name);
}

std::int64_t CAppData::getUpdateId(const void* key)
{
    return getNameId(*static_cast<const CFlexString*>(key));
}

std::int64_t CAppData::findNameId(const CFlexString& name)
{
    auto* entry = mNameIds.find(name);
    if (!entry) {
        entry = mNameIds.findOrInsert(name);
        entry->value = ++mNameCounter;
    }
    return entry->value;
}

// --- Folders ---

void CAppData::resolveFolders()
{
    CFlexString programFolder = mGivenProgramFolder;
    CFlexString userFolder = mGivenUserFolder;
    if (!mHasGivenBaseFolders) {
        programFolder = CSystem::getProgramFolder();
        CSystem::getAppDataFolder(userFolder);
    }
    mStoreFolder = CFlexString();
    mUserAlternativeFolder = CFlexString();
    mProgramAlternativeFolder = CFlexString();
    if (!programFolder.isEmpty()) {
        if (!mProgramSideFolder.isEmpty()) {
            mProgramAlternativeFolder = programSideFolderPath(programFolder, mProgramSideFolder);
            if (!CSystem::directoryExists(mProgramAlternativeFolder))
                mProgramAlternativeFolder = CFlexString();
        }
        const int makerEnd = mRelativeFolder.findChar('/');
        if (makerEnd >= 0) {
            CFlexString portableFolder = joined(programFolder, mRelativeFolder.substring(0, makerEnd));
            portableFolder.appendChars(kPortableSuffix);
            if (CSystem::directoryExists(portableFolder))
                mStoreFolder = joined(portableFolder, mRelativeFolder.substring(makerEnd));
        }
    }
    if (!mStoreFolder.isEmpty()) {
        if (!userFolder.isEmpty())
            mUserAlternativeFolder = joined(userFolder, mRelativeFolder);
        return;
    }
    // Without the user's folder the store has none: its writes hold for the run only.
    if (!userFolder.isEmpty())
        mStoreFolder = joined(userFolder, mRelativeFolder);
}

void CAppData::resolveOnce()
{
    if (mAreFoldersResolved)
        return;
    mAreFoldersResolved = true;
    resolveFolders();
}

// --- Reading ---

void CAppData::read(const CFlexString& name, CInlineBuf<std::uint8_t>& payload, std::int32_t recordId, bool reload)
{
    CCriticalSectionLock lock(mLock);
    resolveOnce();
    const std::int64_t id = findNameId(name);
    auto* cached = mItems.find(id);
    if (cached && !reload) {
        if (cached->value.recordId == recordId)
            payload = cached->value.payload;
        else
            makeEmpty(payload);
        return;
    }
    if (readItem(name, payload, recordId)) {
        CachedItem& item = mItems.findOrInsert(id)->value;
        item.recordId = recordId;
        item.payload = payload;
        return;
    }
    if (reload && cached)
        payload = cached->value.payload;
    else
        makeEmpty(payload);
}

// The first item file that opens, else the embedded default. A store without a folder reads none
// of its own: a bare item name would be looked for in whatever folder the program was started in.
bool CAppData::readItem(const CFlexString& name, CInlineBuf<std::uint8_t>& payload, std::int32_t recordId) const
{
    const CFlexString fileName = joined(mPrefix, name);
    for (const CFlexString* folder : {&mStoreFolder, &mUserAlternativeFolder, &mProgramAlternativeFolder}) {
        if (folder->isEmpty())
            continue;
        CFileReader reader;
        if (discardError(reader.open(joined(*folder, fileName))))
            continue;
        std::int64_t storedByteCount = 0;
        if (discardError(reader.getSize(storedByteCount)))
            storedByteCount = 0;
        const bool isRead = readRecord(reader, storedByteCount, payload, recordId, joined(*folder, fileName));
        discardError(reader.close());
        return isRead;
    }
    const std::uint8_t* bytes = nullptr;
    std::int32_t byteCount = 0;
    if (!gEmbeddedDefaults || !gEmbeddedDefaults(fileName, bytes, byteCount))
        return false;
    CMemoryReader reader(bytes, byteCount);
    return readRecord(reader, byteCount, payload, recordId, fileName);
}

void CAppData::readString(CFlexString& value, const CFlexString& name, const CFlexString& defaultValue)
{
    CInlineBuf<std::uint8_t> payload;
    read(name, payload, recordIdString, false);
    if (payload.size() == 0) {
        value = defaultValue;
        return;
    }
    CMemoryReader reader(payload);
    if (discardError(reader.readString(value)))
        value = CFlexString();
}

// --- Writing ---

void CAppData::write(const CFlexString& name, const CInlineBuf<std::uint8_t>& payload, const void* sender,
                     std::int32_t recordId)
{
    // What no item file could hold is no setting at all.
    if (payload.size() > maxRecordByteCountFor(recordId))
        return;
    CUpdateInfo info{sender, 0};
    CFlexString unsavedReason;
    CFlexString folder;
    {
        CCriticalSectionLock lock(mLock);
        resolveOnce();
        if (!mWasCreationTried)
            prepareFolder();
        info.updateId = findNameId(name);
        CachedItem& item = mItems.findOrInsert(info.updateId)->value;
        item.recordId = recordId;
        item.payload = payload;
        folder = mStoreFolder;
        if (!mIsFolderReady)
            unsavedReason = mFolderError;
        else if (CErrorChain* error = writeItemFile(name, payload, recordId))
            unsavedReason = reasonOf(error);
    }
    notifyListeners(&info);
    if (!unsavedReason.isEmpty())
        noteUnsaved(folder, unsavedReason);
}

void CAppData::prepareFolder()
{
    mWasCreationTried = true;
    if (mStoreFolder.isEmpty()) {
        mIsFolderReady = false;
        mFolderError = reasonOf(QLX_ERROR("@qlxstr_CAppData_write_NoFolder There is no folder for settings: neither "
                                          "a settings folder beside the program nor the user's application-data folder "
                                          "is known."));
        return;
    }
    int code = 0;
    mIsFolderReady = CSystem::createDirectories(mStoreFolder, &code);
    if (!mIsFolderReady)
        mFolderError = reasonOf(QLX_ERROR("@qlxstr_CAppData_write_FolderError Unable to create folder '%1' (error %2).",
                                          mStoreFolder, CSystemErrorCode{code}));
}

// A failed write or a crash keeps the previous setting: the file is replaced only when whole.
CErrorChain* CAppData::writeItemFile(const CFlexString& name, const CInlineBuf<std::uint8_t>& payload,
                                     std::int32_t recordId) const
{
    const CFlexString path = joined(mStoreFolder, joined(mPrefix, name));
    return writeWholeFile(path, [&](COutputStream& stream) { return stream.writeCompressedData(payload, recordId); });
}

void CAppData::writeString(const CFlexString& name, const CFlexString& value, const void* sender)
{
    CWriteSeqBuffer buffer(kStringChunkByteCount);
    if (discardError(buffer.writeString(value)))
        return;
    CInlineBuf<std::uint8_t> payload;
    buffer.takeData(payload);
    write(name, payload, sender, recordIdString);
}

// --- The three stores ---

// The maker folder "Quenlar" holds the product family's folder "Corvallo", which holds this
// product's folder "zentrova".
CAppDataGlobal::CAppDataGlobal() : CAppData("Quenlar/", "", "AppDataGlobal_") {}

CAppDataGroup::CAppDataGroup() : CAppData("Quenlar/Corvallo/", "", "AppDataGroup_") {}

CAppDataLocal::CAppDataLocal() : CAppData("Quenlar/Corvallo/zentrova/", "zentrova/", "AppDataLocal_") {}

CAppDataGlobal& CAppDataGlobal::instance()
{
    static CAppDataGlobal store;
    return store;
}

CAppDataGroup& CAppDataGroup::instance()
{
    static CAppDataGroup store;
    return store;
}

CAppDataLocal& CAppDataLocal::instance()
{
    static CAppDataLocal store;
    return store;
}

} // namespace qlx
