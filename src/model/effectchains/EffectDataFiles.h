// Bulky effect data kept in files beside the project file: the spectra of the room and amp
// simulations (effect parameter 1021 holds the file index) and the noise prints of the
// denoisers (parameter 64). Each virtual project owns one manager per kind. A write always goes
// to a temporary file of its own, so undo steps and shared effects keep their data; a save
// copies the data into permanent files; a file nothing uses goes away.
//
// Threads: the managers are used from the main thread; effect modules may call the write and
// read operations from their own threads, so every entry access holds the manager's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IAudioEffect;
struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// The project-file record of one entry (276 bytes; lists "spnl" and "nsnl").
struct EffectFileRecord
{
    char path[260];
    int32_t partCount;
    int32_t index;
    int32_t useCount;
    int32_t fileTime;
};
static_assert(sizeof(EffectFileRecord) == 276);

namespace halmora::model::effectfiles_detail
{
// Number of managers (the project's and its undo copies') that share one temporary file.
struct TempHolders
{
    std::string path;
    int32_t holders = 1;
};
} // namespace halmora::model::effectfiles_detail

struct EffectFileEntry
{
    int32_t index = -1;
    int32_t refCount = 0;
    std::string permanentPath;
    int32_t permanentParts = 0;
    int32_t fileTime = 0;
    std::string rememberedPath;
    int32_t rememberedParts = 0;
    int32_t rememberedTime = 0;
    bool remembered = false;
    std::string tempPath;
    int32_t tempParts = 0;
    // The temporary path names the old permanent file (a save under a new name copies from it);
    // such a file is never deleted as a temporary one.
    bool tempIsPermanent = false;
    int32_t keep = 0;
    // Shared by every manager whose entry names the same temporary file; the last holder
    // deletes the file.
    std::shared_ptr<halmora::model::effectfiles_detail::TempHolders> temp;
    uint32_t writePending = 0;
    uint32_t creationTime = 0;
    int32_t useCount = 0;
};

// A saved state of one entry and its files (undo of a noise-print change).
struct EffectFileEntryCopy
{
    EffectFileEntry entry;
    int32_t index = -1;
    std::string permanentCopy;
    std::string tempCopy;
};

class CDspEffectFileManager
{
public:
    explicit CDspEffectFileManager(ProjektInfo* project);
    virtual ~CDspEffectFileManager();
    CDspEffectFileManager(const CDspEffectFileManager&) = delete;
    CDspEffectFileManager& operator=(const CDspEffectFileManager&) = delete;

    // 0 spectra, 1 noise prints.
    virtual int32_t GetKind() const = 0;
    // The file extension without the dot.
    virtual const char* GetExtension(bool temporary) const = 0;

    ProjektInfo* GetProject() const { return project_; }

    // A new entry with the first free index; null on failure.
    EffectFileEntry* NewEntry();
    // Inserts in ascending index order; an entry without an index (negative) takes the first free
    // one. False when the index is in use (the entry is then not taken: the caller keeps it).
    bool InsertEntry(std::unique_ptr<EffectFileEntry>& entry);
    EffectFileEntry* FindEntry(int32_t index);
    // An entry to write into: the named one when only its caller uses it, else a new one whose
    // index is written back.
    bool AcquireEffectFile(int32_t* index);
    bool AddRef(int32_t index);
    bool ReleaseRef(int32_t index);
    bool CountUse(int32_t index);
    bool SetEffectFileKeep(int32_t index, int32_t value);
    bool CheckEffectFileSize(int32_t index, int32_t valueCount, bool exact);
    int32_t ReadEffectFileData(int32_t index, float* buffer, int32_t bufferLength, int32_t start, int32_t count,
                               int32_t part);
    bool WriteSpectrumFile(int32_t index, const void* data1, const void* data2, int32_t size1, int32_t size2);
    bool StoreNoiseSampleFile(int32_t index, const char* source);
    bool GetEntryFilePath(int32_t index, char* buffer, int32_t length);
    EffectFileEntryCopy* MakeEntryCopy(int32_t index);
    EffectFileEntryCopy* RestoreEntryCopy(EffectFileEntryCopy* copy);
    EffectFileEntryCopy* FreeEntryCopy(EffectFileEntryCopy* copy);
    void DeleteAllEntries(bool deleteFiles);
    bool CopyEntriesFrom(CDspEffectFileManager* other);
    // A manager of the same kind for the same project holding copies of all entries.
    CDspEffectFileManager* CloneManager(bool keepHolders = false);
    void UpdateStoredProjectName();
    // For every entry with an existing permanent file: its path as a line of the file, or
    // ,"path" appended to the text. Answers the number of entries with a permanent path.
    int32_t ListEntryFiles(std::string* text, std::FILE* file);
    bool EnumerateForSave(EffectFileRecord* record, bool first);
    int32_t EnsureEffectFilesOnDisk();
    bool LoadEntryFromRecord(const EffectFileRecord& record, bool purgeFirst);

    // The file name of an entry's permanent or temporary file (empty without a project).
    std::string MakeEntryFileName(const EffectFileEntry& entry, bool temporary) const;
    size_t EntryCount();
    bool NameChanged() const { return nameChanged_; }
    // A save counts the uses of every index the chain's effects of this kind name.
    virtual void CountEffectUses(IAudioEffect* chain) = 0;
    // After a load: an index the chain's first effect of this kind names that no entry has
    // becomes -1.
    virtual void ValidateChain(IAudioEffect* chain) = 0;

protected:
    void CountParameter(IAudioEffect* chain, int32_t type, int32_t parameter, bool activeOnly);
    void ValidateParameter(IAudioEffect* chain, int32_t type, int32_t parameter);

private:
    friend class CIDspNoiseSampleManager;
    EffectFileEntry* FindLocked(int32_t index);
    bool InsertLocked(std::unique_ptr<EffectFileEntry>& entry);
    bool ChooseReadFile(const EffectFileEntry& entry, std::string* path, int32_t* parts) const;
    void WriteFailed(const char* fallback) const;
    void DropTemp(EffectFileEntry& entry, bool deleteFile);
    std::string CurrentProjectName() const;
    std::string ProjectTitle() const;
    bool IsBackupSave() const;
    int32_t DeleteBackupFiles();

    ProjektInfo* project_;
    std::string storedName_;
    bool nameChanged_ = false;
    std::vector<std::unique_ptr<EffectFileEntry>> entries_;
    size_t cursor_ = 0;
    mutable std::recursive_mutex lock_;
};

class SpectrumManager final : public CDspEffectFileManager
{
public:
    using CDspEffectFileManager::CDspEffectFileManager;
    int32_t GetKind() const override { return 0; }
    const char* GetExtension(bool temporary) const override { return temporary ? "SCPTMP" : "SCP"; }
    void CountEffectUses(IAudioEffect* chain) override;
    void ValidateChain(IAudioEffect* chain) override;
};

class CDspNoiseSampleManager final : public CDspEffectFileManager
{
public:
    using CDspEffectFileManager::CDspEffectFileManager;
    int32_t GetKind() const override { return 1; }
    const char* GetExtension(bool temporary) const override { return temporary ? "NRWTMP" : "NRW"; }
    void CountEffectUses(IAudioEffect* chain) override;
    void ValidateChain(IAudioEffect* chain) override;
};

// Effect types and the parameters that hold a file index.
enum : int32_t
{
    kRoomSimulationType = 240,
    kAmpSimulationType = 241,
    kSpectrumModuleType = 1106,
    kDenoiserType = 350,
    kDenoiserType2 = 370,
    kSpectrumIndexParameter = 1021,
    kNoisePrintIndexParameter = 64,
};

// ---- projects -------------------------------------------------------------------------------
// Both managers of a new virtual project (or undo step).
void CreateEffectFileManagers(ProjektInfo* project);
void FreeEffectFileManagers(ProjektInfo* project);
// The managers of an undo step: copies of the source's, sharing its temporary files.
void CopyEffectFileManagers(ProjektInfo* target, ProjektInfo* source);
CDspEffectFileManager* GetEffectFileManager(ProjektInfo* project, int32_t kind);
void UpdateStoredProjectNames(ProjektInfo* project);
// A save: both managers' data copied into permanent files. False when a manager's files could
// not be prepared (too long a path for a backup save).
bool EnsureProjectEffectFilesOnDisk(ProjektInfo* project);
void ValidateEffectFileRefs(ProjektInfo* project);
bool ReleaseEffectFileRefs(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, IAudioEffect* effect);
bool AddEffectFileRefs(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, IAudioEffect* effect);
bool ReplaceEffectTrackingFiles(ProjektInfo* project, IAudioEffect* chain, int32_t type, IAudioEffect** fresh);

// ---- the project file's lists of entries ("spnl", "nsnl"; kind 0 spectra, 1 noise prints) ------
// One entry record of a loaded list (size bytes); first: the list's first entry (the manager
// drops its entries and this project's leftover temporary files first). False: not taken or
// the project has no manager of the kind.
bool LoadEffectFileRecord(ProjektInfo* project, int32_t kind, const uint8_t* record, size_t size, bool first);
// The next entry record for a save (first: from the first entry) into sizeof(EffectFileRecord)
// bytes; false at the end. An entry nothing uses leaves the record zeroed (not written).
bool NextEffectFileRecord(ProjektInfo* project, int32_t kind, uint8_t* record, bool first);
