#include "model/effectchains/EffectDataFiles.h"

#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileLayer.h"
#include "osal/LogWriter.h"
#include "osal/ProgramText.h"
#include "platform/kernel/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The main thread of a Linux process has the process id as its thread id.
bool EdfOnMainThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

bool EdfIsFile(const std::string& path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file's last-write time in seconds; timeGetTime when it cannot be read.
int32_t EdfFileTime(const std::string& path)
{
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return static_cast<int32_t>(timeGetTime());
    return static_cast<int32_t>(st.st_mtime);
}

void EdfTouch(const std::string& path)
{
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
}

bool EdfCopy(const std::string& source, const std::string& target)
{
    std::error_code error;
    if (source.empty() || target.empty())
        return false;
    if (source == target)
        return EdfIsFile(source);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    return !error;
}

void EdfDelete(const std::string& path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

void EdfCopyText(char* target, int32_t capacity, const std::string& source)
{
    if (target == nullptr || capacity < 1)
        return;
    // Cut on a character boundary so a cut UTF-8 text stays valid.
    size_t n = std::min<size_t>(source.size(), static_cast<size_t>(capacity) - 1);
    while (n > 0 && n < source.size() && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(target, source.data(), n);
    target[n] = '\0';
}

std::string EdfFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string EdfTitleOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool EdfStartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && ::strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Files of the folder whose name is title + "_I" + anything + "." + an extension that begins
// with `extension` (and, for a temporary purge, has a "_" after the "_I").
std::vector<std::string> EdfMatchingFiles(const std::string& folder, const std::string& title,
                                          const std::string& extension, bool exactExtension, bool needSerial)
{
    std::vector<std::string> found;
    std::error_code error;
    const std::string prefix = title + "_I";
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error))
    {
        if (!it->is_regular_file(error))
            continue;
        const std::string name = it->path().filename().string();
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || !EdfStartsWithNoCase(name, prefix))
            continue;
        const std::string ext = name.substr(dot + 1);
        if (exactExtension ? ::strcasecmp(ext.c_str(), extension.c_str()) != 0 : !EdfStartsWithNoCase(ext, extension))
            continue;
        if (needSerial && name.find('_', prefix.size()) == std::string::npos)
            continue;
        found.push_back(it->path().string());
    }
    return found;
}

CDspEffectFileManager* EdfManagerOf(ProjektInfo* project, int32_t kind)
{
    if (project == nullptr)
        return nullptr;
    if (kind == 0)
        return project->pi_SpectrumManager;
    if (kind == 1)
        return project->pi_NoiseSampleManager;
    return nullptr;
}

// Every effect chain of a virtual project: the master's, the tracks' and the objects'.
template <typename Fn>
void EdfForEachChain(ProjektInfo* project, Fn fn)
{
    for (int32_t i = 0; project->pi_MasterEffects != nullptr && i < project->pi_MasterEffectCount; ++i)
        if (project->pi_MasterEffects[i] != nullptr)
            fn(project->pi_MasterEffects[i]);
    for (ListNode* t = GetHead(&project->pi_Tracks); t != nullptr; t = GetSucc(t))
    {
        auto* track = static_cast<SampleInfo*>(t);
        for (int32_t i = 0; track->si_EffectChains != nullptr && i < track->si_EffectChainCount; ++i)
            if (track->si_EffectChains[i] != nullptr)
                fn(track->si_EffectChains[i]);
        for (ListNode* o = GetHead(&track->si_Objects); o != nullptr; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            for (int32_t i = 0; object->ple_EffectChain != nullptr && i < object->ple_EffectCount; ++i)
                if (object->ple_EffectChain[i] != nullptr)
                    fn(object->ple_EffectChain[i]);
        }
    }
}

// Walks the effects of one type in a chain (or the effect itself), members of containers too.
template <typename Fn>
void EdfForEachOfType(IAudioEffect* chain, int32_t type, Fn fn)
{
    if (chain == nullptr)
        return;
    if (chain->GetEffectType() == type)
    {
        fn(chain);
        return;
    }
    chain->BeginEffectWalk();
    for (IAudioEffect* e = chain->FindEffect(type, 8 | 0x100); e != nullptr; e = chain->FindNextEffect(type, 8 | 0x100))
        fn(e);
    chain->EndEffectWalk();
}

bool g_EdfPathErrorShown = false;
// A warning box with an OK button.
constexpr UINT kEdfWarningBox = 0x30;
} // namespace

// ---- the manager ------------------------------------------------------------------------------

CDspEffectFileManager::CDspEffectFileManager(ProjektInfo* project) : project_(project)
{
}

CDspEffectFileManager::~CDspEffectFileManager() = default;

std::string CDspEffectFileManager::CurrentProjectName() const
{
    if (project_ == nullptr)
        return std::string();
    return std::string(project_->pi_Folder) + project_->pi_Name;
}

std::string CDspEffectFileManager::ProjectTitle() const
{
    return project_ != nullptr ? EdfTitleOf(project_->pi_Name) : std::string();
}

std::string CDspEffectFileManager::MakeEntryFileName(const EffectFileEntry& entry, bool temporary) const
{
    if (project_ == nullptr || project_->pi_Name[0] == '\0')
        return std::string();
    const std::string base = std::string(project_->pi_Folder) + ProjectTitle();
    char tail[64];
    for (int32_t serial = 0;; ++serial)
    {
        std::snprintf(tail, sizeof tail, "_I%02d_%03d.%s", entry.index, serial, GetExtension(temporary));
        const std::string path = base + tail;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0)
            return path;
    }
}

EffectFileEntry* CDspEffectFileManager::FindLocked(int32_t index)
{
    if (index < 0)
        return nullptr;
    for (auto& entry : entries_)
        if (entry->index == index)
            return entry.get();
    return nullptr;
}

EffectFileEntry* CDspEffectFileManager::FindEntry(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return FindLocked(index);
}

size_t CDspEffectFileManager::EntryCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return entries_.size();
}

bool CDspEffectFileManager::InsertLocked(std::unique_ptr<EffectFileEntry>& entry)
{
    if (!entry)
        return false;
    if (entries_.empty())
    {
        if (entry->index < 0)
            entry->index = 0;
        entries_.push_back(std::move(entry));
        return true;
    }
    int32_t previous = -1;
    for (size_t i = 0; i < entries_.size(); ++i)
    {
        const int32_t index = entries_[i]->index;
        if (index == entry->index)
            return false;
        if (index - previous >= 2 && (entry->index < 0 || (entry->index > previous && entry->index < index)))
        {
            if (entry->index < 0)
                entry->index = previous + 1;
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), std::move(entry));
            return true;
        }
        previous = index;
    }
    if (entry->index < 0 || entry->index > previous)
    {
        if (entry->index < 0)
            entry->index = previous + 1;
        entries_.push_back(std::move(entry));
        return true;
    }
    return false;
}

bool CDspEffectFileManager::InsertEntry(std::unique_ptr<EffectFileEntry>& entry)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return InsertLocked(entry);
}

EffectFileEntry* CDspEffectFileManager::NewEntry()
{
    auto entry = std::make_unique<EffectFileEntry>();
    entry->creationTime = timeGetTime();
    EffectFileEntry* raw = entry.get();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return InsertLocked(entry) ? raw : nullptr;
}

bool CDspEffectFileManager::AcquireEffectFile(int32_t* index)
{
    if (index == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (EffectFileEntry* entry = FindLocked(*index))
    {
        if (entry->refCount <= 1 && entry->keep == 0)
        {
            entry->writePending = std::max<uint32_t>(timeGetTime(), 1);
            return true;
        }
        if (entry->refCount > 0)
            --entry->refCount;
        entry->keep = 0;
    }
    EffectFileEntry* fresh = NewEntry();
    if (fresh == nullptr)
        return false;
    fresh->refCount = 1;
    fresh->writePending = std::max<uint32_t>(timeGetTime(), 1);
    *index = fresh->index;
    return true;
}

bool CDspEffectFileManager::AddRef(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    if (entry == nullptr)
        return false;
    ++entry->refCount;
    return true;
}

bool CDspEffectFileManager::ReleaseRef(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    if (entry == nullptr)
        return false;
    if (entry->refCount > 0)
        --entry->refCount;
    return true;
}

bool CDspEffectFileManager::CountUse(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    if (entry == nullptr)
        return false;
    ++entry->useCount;
    return true;
}

bool CDspEffectFileManager::SetEffectFileKeep(int32_t index, int32_t value)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    if (entry == nullptr)
        return false;
    entry->keep = value;
    return true;
}

bool CDspEffectFileManager::ChooseReadFile(const EffectFileEntry& entry, std::string* path, int32_t* parts) const
{
    if (!entry.tempPath.empty() && entry.tempParts > 0)
    {
        *path = entry.tempPath;
        *parts = entry.tempParts;
        return true;
    }
    if (!entry.permanentPath.empty() && entry.permanentParts > 0)
    {
        *path = entry.permanentPath;
        *parts = entry.permanentParts;
        return true;
    }
    return false;
}

bool CDspEffectFileManager::CheckEffectFileSize(int32_t index, int32_t valueCount, bool exact)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    std::string path;
    int32_t parts = 0;
    if (entry == nullptr || entry->writePending != 0 || !ChooseReadFile(*entry, &path, &parts))
        return false;
    const int64_t length = GetSplitWaveLength(path.c_str());
    const int64_t wanted = static_cast<int64_t>(valueCount) * parts * 4;
    return exact ? length == wanted : length >= wanted;
}

int32_t CDspEffectFileManager::ReadEffectFileData(int32_t index, float* buffer, int32_t bufferLength, int32_t start,
                                                  int32_t count, int32_t part)
{
    if (buffer == nullptr || start < 0 || count < 1 || (part != 1 && part != 2))
        return 0;
    std::string path;
    int32_t parts = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        EffectFileEntry* entry = FindLocked(index);
        if (entry == nullptr || entry->writePending != 0 || !ChooseReadFile(*entry, &path, &parts))
            return 0;
    }
    if (part > parts)
        return 0;
    const int64_t length = GetSplitWaveLength(path.c_str());
    if (length <= 0)
        return 0;
    const int64_t partValues = length / parts / 4;
    int64_t values = std::min<int64_t>({partValues - start, static_cast<int64_t>(bufferLength) - start, count});
    if (values <= 0)
        return 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    const int64_t offset = ((part - 1) * partValues + start) * 4;
    size_t read = 0;
    if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0)
        read = std::fread(buffer + start, 4, static_cast<size_t>(values), file);
    std::fclose(file);
    return static_cast<int32_t>(read);
}

void CDspEffectFileManager::WriteFailed(const char* fallback) const
{
    WriteLogFile((std::string(fallback) + "\n").c_str());
    // Modules write from their own threads; only the main thread may show a box.
    if (EdfOnMainThread())
        MessageBoxText(GetProgramText(21519, fallback), kEdfWarningBox);
}

void CDspEffectFileManager::DropTemp(EffectFileEntry& entry, bool deleteFile)
{
    if (entry.temp)
    {
        const bool last = --entry.temp->holders <= 0;
        if (last && deleteFile && !entry.tempIsPermanent)
            EdfDelete(entry.temp->path);
        entry.temp.reset();
    }
    entry.tempPath.clear();
    entry.tempParts = 0;
    entry.tempIsPermanent = false;
}

bool CDspEffectFileManager::WriteSpectrumFile(int32_t index, const void* data1, const void* data2, int32_t size1,
                                              int32_t size2)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    if (entry == nullptr || data1 == nullptr || size1 < 0)
        return false;
    if (entry->writePending == 0)
        return true;
    if (entry->tempPath.empty() || entry->tempIsPermanent || (entry->temp && entry->temp->holders > 1))
    {
        // A file shared with an undo step or the saved project is never written over.
        DropTemp(*entry, true);
        entry->tempPath = MakeEntryFileName(*entry, true);
    }
    HMMIO file = MyOpen(entry->tempPath.c_str(), kMyOpenWrite | kMyOpenCreate, 0, 1);
    if (file == nullptr)
    {
        WriteFailed("Error while writing spectrum file!");
        return false;
    }
    bool complete = MyWrite(file, data1, size1, entry->tempPath.c_str(), 0) == size1;
    int32_t parts = 1;
    if (data2 != nullptr && size2 == size1)
    {
        complete = MyWrite(file, data2, size2, entry->tempPath.c_str(), 0) == size2 && complete;
        parts = 2;
    }
    MyClose(file);
    entry->tempParts = size1 > 0 ? parts : 0;
    entry->fileTime = EdfFileTime(entry->tempPath);
    entry->temp = std::make_shared<halmora::model::effectfiles_detail::TempHolders>();
    entry->temp->path = entry->tempPath;
    entry->writePending = 0;
    return complete;
}

bool CDspEffectFileManager::StoreNoiseSampleFile(int32_t index, const char* source)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    if (entry == nullptr || source == nullptr)
        return false;
    if (entry->writePending == 0)
        return true;
    if (entry->tempPath.empty() || entry->tempIsPermanent || (entry->temp && entry->temp->holders > 1))
    {
        DropTemp(*entry, true);
        entry->tempPath = MakeEntryFileName(*entry, true);
    }
    if (!EdfCopy(source, entry->tempPath))
    {
        WriteFailed("Error while writing noise sample file!");
        return false;
    }
    EdfTouch(entry->tempPath);
    entry->tempParts = 1;
    entry->fileTime = EdfFileTime(entry->tempPath);
    entry->temp = std::make_shared<halmora::model::effectfiles_detail::TempHolders>();
    entry->temp->path = entry->tempPath;
    entry->writePending = 0;
    return true;
}

bool CDspEffectFileManager::GetEntryFilePath(int32_t index, char* buffer, int32_t length)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    std::string path;
    if (entry != nullptr)
        path = !entry->tempPath.empty() ? entry->tempPath : entry->permanentPath;
    EdfCopyText(buffer, length, path);
    return !path.empty() && length > 1;
}

EffectFileEntryCopy* CDspEffectFileManager::MakeEntryCopy(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(index);
    if (entry == nullptr)
        return nullptr;
    auto* copy = new EffectFileEntryCopy;
    copy->entry = *entry;
    copy->entry.temp.reset();
    copy->index = index;
    EffectFileEntry naming;
    naming.index = index;
    if (!entry->permanentPath.empty())
    {
        copy->permanentCopy = MakeEntryFileName(naming, true);
        if (!EdfCopy(entry->permanentPath, copy->permanentCopy))
            copy->permanentCopy.clear();
    }
    if (!entry->tempPath.empty())
    {
        copy->tempCopy = MakeEntryFileName(naming, true);
        if (!EdfCopy(entry->tempPath, copy->tempCopy))
            copy->tempCopy.clear();
    }
    return copy;
}

EffectFileEntryCopy* CDspEffectFileManager::RestoreEntryCopy(EffectFileEntryCopy* copy)
{
    if (copy == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EffectFileEntry* entry = FindLocked(copy->index);
    if (entry == nullptr)
    {
        auto fresh = std::make_unique<EffectFileEntry>();
        fresh->index = copy->index;
        entry = fresh.get();
        if (!InsertLocked(fresh))
            return copy;
    }
    if (entry->temp && entry->temp->holders <= 1 && !entry->tempIsPermanent)
        EdfDelete(entry->tempPath);
    DropTemp(*entry, false);
    *entry = copy->entry;
    if (!copy->permanentCopy.empty() && !entry->permanentPath.empty())
        EdfCopy(copy->permanentCopy, entry->permanentPath);
    if (!entry->tempPath.empty())
    {
        if (!copy->tempCopy.empty())
            EdfCopy(copy->tempCopy, entry->tempPath);
        entry->temp = std::make_shared<halmora::model::effectfiles_detail::TempHolders>();
        entry->temp->path = entry->tempPath;
    }
    return copy;
}

EffectFileEntryCopy* CDspEffectFileManager::FreeEntryCopy(EffectFileEntryCopy* copy)
{
    if (copy != nullptr)
    {
        EdfDelete(copy->permanentCopy);
        EdfDelete(copy->tempCopy);
        delete copy;
    }
    return nullptr;
}

void CDspEffectFileManager::DeleteAllEntries(bool deleteFiles)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& entry : entries_)
        DropTemp(*entry, deleteFiles);
    entries_.clear();
    cursor_ = 0;
}

bool CDspEffectFileManager::CopyEntriesFrom(CDspEffectFileManager* other)
{
    if (other == nullptr || other == this)
        return false;
    std::scoped_lock guard(lock_, other->lock_);
    for (auto& entry : entries_)
        DropTemp(*entry, false);
    entries_.clear();
    for (const auto& source : other->entries_)
    {
        auto copy = std::make_unique<EffectFileEntry>(*source);
        if (copy->temp)
            ++copy->temp->holders;
        entries_.push_back(std::move(copy));
    }
    cursor_ = 0;
    return true;
}

CDspEffectFileManager* CDspEffectFileManager::CloneManager(bool keepHolders)
{
    CDspEffectFileManager* clone = nullptr;
    if (GetKind() == 0)
        clone = new SpectrumManager(project_);
    else
        clone = new CDspNoiseSampleManager(project_);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    clone->storedName_ = storedName_;
    clone->nameChanged_ = nameChanged_;
    for (const auto& source : entries_)
    {
        auto copy = std::make_unique<EffectFileEntry>(*source);
        if (copy->temp)
        {
            if (keepHolders)
            {
                // The clone takes the file over without counting: a fresh holder of its own.
                copy->temp = std::make_shared<halmora::model::effectfiles_detail::TempHolders>(*copy->temp);
            }
            else
                ++copy->temp->holders;
        }
        clone->entries_.push_back(std::move(copy));
    }
    return clone;
}

void CDspEffectFileManager::UpdateStoredProjectName()
{
    const std::string current = CurrentProjectName();
    if (!storedName_.empty() && storedName_ != current)
        nameChanged_ = true;
    storedName_ = current;
}

int32_t CDspEffectFileManager::ListEntryFiles(std::string* text, std::FILE* file)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    int32_t count = 0;
    for (const auto& entry : entries_)
    {
        if (entry->permanentPath.empty())
            continue;
        ++count;
        if (!EdfIsFile(entry->permanentPath))
            continue;
        if (file != nullptr)
            std::fprintf(file, "%s\n", entry->permanentPath.c_str());
        else if (text != nullptr)
            *text += ",\"" + entry->permanentPath + "\"";
    }
    return count;
}

bool CDspEffectFileManager::EnumerateForSave(EffectFileRecord* record, bool first)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (first)
        cursor_ = 0;
    else
        ++cursor_;
    if (cursor_ >= entries_.size())
        return false;
    EffectFileEntry& entry = *entries_[cursor_];
    if (entry.useCount == 0)
        return true;
    if (record != nullptr)
    {
        std::memset(record, 0, sizeof *record);
        EdfCopyText(record->path, sizeof record->path, entry.permanentPath);
        record->partCount = entry.permanentParts;
        record->index = entry.index;
        record->useCount = entry.useCount;
        record->fileTime = entry.fileTime;
    }
    if (!entry.tempPath.empty())
    {
        if (entry.tempIsPermanent)
        {
            // Saved under a new name from the old permanent file: the project keeps that file.
            entry.permanentPath = entry.remembered ? entry.rememberedPath : std::string();
            entry.permanentParts = entry.rememberedParts;
            entry.fileTime = entry.rememberedTime;
            DropTemp(entry, false);
        }
        else if (entry.remembered)
        {
            entry.permanentPath = entry.rememberedPath;
            entry.permanentParts = entry.rememberedParts;
            entry.fileTime = entry.rememberedTime;
        }
        // A real temporary file stays: it holds data the project's own file does not have yet.
        entry.rememberedPath.clear();
        entry.remembered = false;
    }
    return true;
}

bool CDspEffectFileManager::IsBackupSave() const
{
    if (project_ == nullptr || project_->pi_Kind != PI_KIND_ZEZ || (project_->pi_Flags & PI_F_WAVE_VIEW))
        return false;
    const std::string title = ProjectTitle();
    const size_t at = title.size() >= 4 ? title.rfind("_BAK") : std::string::npos;
    if (at == std::string::npos)
        return false;
    const std::string digits = title.substr(at + 4);
    return digits.size() <= 2 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A backup save first deletes the data files of its title: a backup is written afresh.
int32_t CDspEffectFileManager::DeleteBackupFiles()
{
    const std::string folder = project_->pi_Folder;
    const std::string title = ProjectTitle();
    const std::string pattern = std::string("*.") + GetExtension(false) + "*";
    if (folder.size() + title.size() + 3 + pattern.size() >= 256)
    {
        // No drive letters here: the drive part is empty.
        const std::string text =
            "PathSizeError-EnsureEffectFilesOnDisk  " + folder + title + "_I*" + pattern;
        WriteLogFile((text + "\n").c_str());
        if (!g_EdfPathErrorShown && EdfOnMainThread())
        {
            g_EdfPathErrorShown = true;
            MessageBoxText(text.c_str(), kEdfWarningBox);
        }
        return -1;
    }
    for (const std::string& path : EdfMatchingFiles(folder, title, GetExtension(false), false, false))
        EdfDelete(path);
    return 0;
}

int32_t CDspEffectFileManager::EnsureEffectFilesOnDisk()
{
    if (project_ == nullptr || EdfManagerOf(project_, GetKind()) != this)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::string current = CurrentProjectName();
    const bool newName = storedName_ != current;
    bool refresh = false;
    const bool renamed = !newName && nameChanged_;
    if (newName)
    {
        if (IsBackupSave())
        {
            if (DeleteBackupFiles() < 0)
                return 0;
        }
        else
            refresh = true;
    }
    else if (renamed)
    {
        nameChanged_ = false;
        refresh = true;
    }

    for (auto& entry : entries_)
        entry->useCount = 0;
    EdfForEachChain(project_, [this](IAudioEffect* chain) { CountEffectUses(chain); });

    int32_t kept = 0;
    for (auto& holder : entries_)
    {
        EffectFileEntry& entry = *holder;
        if (entry.useCount <= 0)
            continue;
        ++kept;
        if (newName || renamed)
        {
            if (entry.tempPath.empty())
            {
                if (newName)
                {
                    entry.rememberedPath = entry.permanentPath;
                    entry.rememberedParts = entry.permanentParts;
                    entry.rememberedTime = entry.fileTime;
                    entry.remembered = true;
                }
                entry.tempPath = entry.permanentPath;
                entry.tempParts = entry.permanentParts;
                entry.tempIsPermanent = true;
                entry.permanentPath.clear();
            }
            else if (renamed)
                entry.permanentPath.clear();
        }
        if (entry.tempPath.empty())
            continue;
        if (entry.permanentPath.empty())
            entry.permanentPath = MakeEntryFileName(entry, false);
        else if (EdfIsFile(entry.permanentPath) && EdfFileTime(entry.permanentPath) != entry.fileTime)
        {
            // Changed by someone else since: our data goes to a file of its own.
            const std::string outdated = entry.permanentPath;
            entry.permanentPath = MakeEntryFileName(entry, false);
            if (GetKind() == 1 && !newName && EdfStartsWithNoCase(EdfTitleOf(outdated), ProjectTitle() + "_I"))
                EdfDelete(outdated);
        }
        if (!EdfCopy(entry.tempPath, entry.permanentPath))
        {
            --kept;
            continue;
        }
        if (refresh)
            EdfTouch(entry.permanentPath);
        entry.permanentParts = entry.tempParts;
        entry.fileTime = EdfFileTime(entry.permanentPath);
        if (!newName)
            DropTemp(entry, true);
    }

    if (!newName)
    {
        for (size_t i = 0; i < entries_.size();)
        {
            EffectFileEntry& entry = *entries_[i];
            if (entry.useCount > 0)
            {
                ++i;
                continue;
            }
            if (renamed)
            {
                DropTemp(entry, true);
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Unused now, but undo may bring the effect back: its data moves to a temporary file.
            if (!entry.permanentPath.empty() && EdfIsFile(entry.permanentPath) &&
                EdfFileTime(entry.permanentPath) == entry.fileTime && entry.tempPath.empty())
            {
                const std::string temp = MakeEntryFileName(entry, true);
                if (EdfCopy(entry.permanentPath, temp))
                {
                    EdfDelete(entry.permanentPath);
                    entry.tempPath = temp;
                    entry.tempParts = entry.permanentParts;
                    entry.temp = std::make_shared<halmora::model::effectfiles_detail::TempHolders>();
                    entry.temp->path = temp;
                    entry.refCount = 0;
                    entry.permanentPath.clear();
                }
            }
            ++i;
        }
    }
    return kept;
}

bool CDspEffectFileManager::LoadEntryFromRecord(const EffectFileRecord& record, bool purgeFirst)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (purgeFirst)
    {
        DeleteAllEntries(true);
        if (project_ != nullptr && project_->pi_Kind == PI_KIND_ZEZ && !(project_->pi_Flags & PI_F_WAVE_VIEW))
        {
            // Only this project's leftovers: other projects in the folder keep theirs.
            for (const std::string& path :
                 EdfMatchingFiles(project_->pi_Folder, ProjectTitle(), GetExtension(true), true, true))
                EdfDelete(path);
        }
    }
    if (record.useCount < 1)
        return false;
    std::string path(record.path, strnlen(record.path, sizeof record.path));
    if (GetKind() == 1)
    {
        const std::string title = EdfTitleOf(path);
        const size_t at = title.rfind("_I");
        if (at != std::string::npos && ::strcasecmp(title.substr(0, at).c_str(), ProjectTitle().c_str()) != 0)
        {
            const size_t dot = path.rfind('.');
            const std::string extension = dot != std::string::npos && dot > path.rfind('/') ? path.substr(dot) : "";
            path = EdfFolderOf(path) + ProjectTitle() + title.substr(at) + extension;
        }
    }
    if (!EdfIsFile(path) && project_ != nullptr)
    {
        const size_t slash = path.rfind('/');
        path = std::string(project_->pi_Folder) + (slash == std::string::npos ? path : path.substr(slash + 1));
    }
    const int32_t time = GetKind() == 1 ? record.fileTime : EdfFileTime(path);
    if (std::abs(static_cast<int64_t>(time) - record.fileTime) > 5)
        return false;
    auto entry = std::make_unique<EffectFileEntry>();
    entry->index = record.index;
    entry->permanentPath = path;
    entry->permanentParts = record.partCount;
    entry->refCount = record.useCount;
    entry->fileTime = time;
    entry->creationTime = timeGetTime();
    return InsertLocked(entry);
}

void CDspEffectFileManager::CountParameter(IAudioEffect* chain, int32_t type, int32_t parameter, bool activeOnly)
{
    EdfForEachOfType(chain, type, [&](IAudioEffect* effect) {
        if (activeOnly && !effect->IsActive(false))
            return;
        const float value = effect->GetParameterValueById(parameter);
        if (value >= 0.0f)
            CountUse(static_cast<int32_t>(value));
    });
}

void CDspEffectFileManager::ValidateParameter(IAudioEffect* chain, int32_t type, int32_t parameter)
{
    IAudioEffect* effect = nullptr;
    if (chain == nullptr)
        return;
    if (chain->GetEffectType() == type)
        effect = chain;
    else
    {
        chain->BeginEffectWalk();
        effect = chain->FindEffect(type, 8 | 0x100);
        chain->EndEffectWalk();
    }
    if (effect == nullptr)
        return;
    const float value = effect->GetParameterValueById(parameter);
    if (value >= 0.0f && FindEntry(static_cast<int32_t>(value)) == nullptr)
        effect->SetParameterValueById(parameter, -1.0f, false);
}

void SpectrumManager::CountEffectUses(IAudioEffect* chain)
{
    CountParameter(chain, kRoomSimulationType, kSpectrumIndexParameter, true);
    CountParameter(chain, kAmpSimulationType, kSpectrumIndexParameter, true);
}

void SpectrumManager::ValidateChain(IAudioEffect* chain)
{
    ValidateParameter(chain, kRoomSimulationType, kSpectrumIndexParameter);
    ValidateParameter(chain, kAmpSimulationType, kSpectrumIndexParameter);
}

void CDspNoiseSampleManager::CountEffectUses(IAudioEffect* chain)
{
    CountParameter(chain, kDenoiserType, kNoisePrintIndexParameter, true);
}

void CDspNoiseSampleManager::ValidateChain(IAudioEffect* chain)
{
    ValidateParameter(chain, kDenoiserType, kNoisePrintIndexParameter);
}

// ---- projects ---------------------------------------------------------------------------------

void CreateEffectFileManagers(ProjektInfo* project)
{
    if (project == nullptr)
        return;
    if (project->pi_SpectrumManager == nullptr)
        project->pi_SpectrumManager = new SpectrumManager(project);
    if (project->pi_NoiseSampleManager == nullptr)
        project->pi_NoiseSampleManager = new CDspNoiseSampleManager(project);
}

void FreeEffectFileManagers(ProjektInfo* project)
{
    if (project == nullptr)
        return;
    if (project->pi_SpectrumManager != nullptr)
        project->pi_SpectrumManager->DeleteAllEntries(true);
    if (project->pi_NoiseSampleManager != nullptr)
        project->pi_NoiseSampleManager->DeleteAllEntries(true);
    delete project->pi_SpectrumManager;
    delete project->pi_NoiseSampleManager;
    project->pi_SpectrumManager = nullptr;
    project->pi_NoiseSampleManager = nullptr;
}

void CopyEffectFileManagers(ProjektInfo* target, ProjektInfo* source)
{
    if (target == nullptr || source == nullptr || target == source)
        return;
    FreeEffectFileManagers(target);
    if (source->pi_SpectrumManager != nullptr)
        target->pi_SpectrumManager = static_cast<SpectrumManager*>(source->pi_SpectrumManager->CloneManager());
    if (source->pi_NoiseSampleManager != nullptr)
        target->pi_NoiseSampleManager =
            static_cast<CDspNoiseSampleManager*>(source->pi_NoiseSampleManager->CloneManager());
}

CDspEffectFileManager* GetEffectFileManager(ProjektInfo* project, int32_t kind)
{
    return EdfManagerOf(project, kind);
}

void UpdateStoredProjectNames(ProjektInfo* project)
{
    if (project == nullptr || project->pi_Kind != PI_KIND_ZEZ || (project->pi_Flags & PI_F_WAVE_VIEW))
        return;
    for (int32_t kind = 0; kind < 2; ++kind)
        if (CDspEffectFileManager* manager = EdfManagerOf(project, kind))
            manager->UpdateStoredProjectName();
}

bool EnsureProjectEffectFilesOnDisk(ProjektInfo* project)
{
    if (project == nullptr)
        return true;
    for (int32_t kind = 0; kind < 2; ++kind)
        if (CDspEffectFileManager* manager = EdfManagerOf(project, kind))
            manager->EnsureEffectFilesOnDisk();
    return true;
}

void ValidateEffectFileRefs(ProjektInfo* project)
{
    if (project == nullptr || project->pi_Kind != PI_KIND_ZEZ)
        return;
    for (int32_t kind = 0; kind < 2; ++kind)
        if (CDspEffectFileManager* manager = EdfManagerOf(project, kind))
            EdfForEachChain(project, [manager](IAudioEffect* chain) { manager->ValidateChain(chain); });
}

namespace
{
// One effect's file references: the manager's count of its index, up or down.
bool EdfChangeEffectRefs(ProjektInfo* project, IAudioEffect* effect, bool add)
{
    const int32_t type = effect->GetEffectType();
    int32_t kind = -1;
    int32_t parameter = 0;
    if (type == kRoomSimulationType || type == kSpectrumModuleType || type == kAmpSimulationType)
    {
        kind = 0;
        parameter = kSpectrumIndexParameter;
    }
    else if (type == kDenoiserType || type == kDenoiserType2)
    {
        kind = 1;
        parameter = kNoisePrintIndexParameter;
    }
    else if (effect->GetEffectClass() == 3)
    {
        // A combined effect carries its denoiser as a member.
        bool changed = false;
        EdfForEachOfType(effect, kDenoiserType,
                         [&](IAudioEffect* member) { changed = EdfChangeEffectRefs(project, member, add) || changed; });
        return changed;
    }
    CDspEffectFileManager* manager = EdfManagerOf(project, kind);
    if (manager == nullptr)
        return false;
    const float value = effect->GetParameterValueById(parameter);
    if (value < 0.0f)
        return false;
    const int32_t index = static_cast<int32_t>(value);
    if (add)
        return manager->AddRef(index);
    if (!manager->ReleaseRef(index))
        return false;
    effect->SetParameterValueById(parameter, -1.0f, false);
    return true;
}

bool EdfChangeRefs(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, IAudioEffect* effect, bool add)
{
    if (project == nullptr)
        return false;
    if (effect != nullptr)
        return EdfChangeEffectRefs(project, effect, add);
    IAudioEffect** chains = nullptr;
    int32_t count = 0;
    if (object != nullptr)
    {
        chains = object->ple_EffectChain;
        count = object->ple_EffectCount;
    }
    else if (track != nullptr && track->si_EffectChains != nullptr && track->si_EffectChainCount > 0)
    {
        chains = track->si_EffectChains;
        count = 1;
    }
    bool changed = false;
    for (int32_t i = 0; chains != nullptr && i < count; ++i)
        for (int32_t type : {kRoomSimulationType, kAmpSimulationType, kDenoiserType})
            EdfForEachOfType(chains[i], type,
                             [&](IAudioEffect* e) { changed = EdfChangeEffectRefs(project, e, add) || changed; });
    return changed;
}
} // namespace

bool ReleaseEffectFileRefs(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, IAudioEffect* effect)
{
    return EdfChangeRefs(project, track, object, effect, false);
}

bool AddEffectFileRefs(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, IAudioEffect* effect)
{
    return EdfChangeRefs(project, track, object, effect, true);
}

bool ReplaceEffectTrackingFiles(ProjektInfo* project, IAudioEffect* chain, int32_t type, IAudioEffect** fresh)
{
    if (chain == nullptr || fresh == nullptr || *fresh == nullptr)
        return false;
    chain->BeginEffectWalk();
    IAudioEffect* old = chain->FindEffect(type, 8);
    chain->EndEffectWalk();
    bool taken = true;
    if (old != nullptr)
    {
        ReleaseEffectFileRefs(project, nullptr, nullptr, old);
        taken = chain->ReplaceEffectWith(old, *fresh, true, true) == *fresh;
    }
    else
        taken = chain->AddEffect(*fresh) >= 0;
    if (taken)
        AddEffectFileRefs(project, nullptr, nullptr, *fresh);
    return taken;
}

bool LoadEffectFileRecord(ProjektInfo* project, int32_t kind, const uint8_t* record, size_t size, bool first)
{
    CDspEffectFileManager* manager = GetEffectFileManager(project, kind);
    if (manager == nullptr || record == nullptr)
        return false;
    EffectFileRecord r{};
    std::memcpy(&r, record, std::min(size, sizeof r));
    return manager->LoadEntryFromRecord(r, first);
}

bool NextEffectFileRecord(ProjektInfo* project, int32_t kind, uint8_t* record, bool first)
{
    CDspEffectFileManager* manager = GetEffectFileManager(project, kind);
    if (manager == nullptr || record == nullptr)
        return false;
    EffectFileRecord r{};
    if (!manager->EnumerateForSave(&r, first))
        return false;
    std::memcpy(record, &r, sizeof r);
    return true;
}
