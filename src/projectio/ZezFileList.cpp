// The file list "phys": numbering the files that objects play from, writing their records,
// and reading them back into the project's file table.
#include "projectio/ZezFileList.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileNames.h"
#include "platform/files/CodePage.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace
{
ZezReferencedFileLoader g_zezFileLoader = nullptr;

// Copies text into a field, cut on a character boundary and terminated.
void ZflCopy(char* field, size_t size, const char* text, size_t length)
{
    std::memset(field, 0, size);
    size_t n = std::min(length, size - 1);
    if (n < length)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(field, text, n);
}

void ZflSplit(ZezFileEntry& e)
{
    const char* path = e.zf_Path;
    const char* slash = std::strrchr(path, '/');
    if (!slash)
    {
        ZflCopy(e.zf_Folder, sizeof e.zf_Folder, "", 0);
        ZflCopy(e.zf_Name, sizeof e.zf_Name, path, std::strlen(path));
        return;
    }
    ZflCopy(e.zf_Folder, sizeof e.zf_Folder, path, static_cast<size_t>(slash - path));
    ZflCopy(e.zf_Name, sizeof e.zf_Name, slash + 1, std::strlen(slash + 1));
}

uint16_t ZflKindOf(const ProjektInfo* wave)
{
    const DWORD flags = wave->pi_SampleFlags;
    if (flags & (0x10 | 0x2000))
        return ZEZ_FILE_OFFLINE;
    if (flags & 0x40000)
        return ZEZ_FILE_ADM;
    return (flags & 0x2) ? ZEZ_FILE_WAVE_DISK : ZEZ_FILE_WAVE;
}

ZezFileEntry ZflEntryForWave(const ProjektInfo* wave)
{
    ZezFileEntry e{};
    // The file the wave project stands for: its channel file when it was opened from one,
    // else folder and name joined (a folder may be stored without its trailing separator).
    const std::string path = GetProjektFileName(const_cast<ProjektInfo*>(wave), 0, 0);
    ZflCopy(e.zf_Path, sizeof e.zf_Path, path.c_str(), path.size());
    char name[MAX_PATH] = {};
    ZflCopy(name, sizeof name, wave->pi_Name, std::strlen(wave->pi_Name));
    SetFileExtensionHxP(name, wave->pi_SampleFlags);
    ZflCopy(e.zf_Name, sizeof e.zf_Name, name, std::strlen(name));
    size_t folder = std::strlen(wave->pi_Folder);
    while (folder > 1 && wave->pi_Folder[folder - 1] == '/')
        --folder;
    ZflCopy(e.zf_Folder, sizeof e.zf_Folder, wave->pi_Folder, folder);
    e.zf_Kind = ZflKindOf(wave);
    return e;
}

// The wave project an object plays from, or null.
const ProjektInfo* ZflSourceOf(const ProjektInfo* projekt, const PlayListEntry* object)
{
    if (object->ple_SI && object->ple_SI->si_Projekt && object->ple_SI->si_Projekt != projekt)
        return object->ple_SI->si_Projekt;
    return object->ple_SourceProjekt != projekt ? object->ple_SourceProjekt : nullptr;
}

template <typename Fn>
void ZflForEachObject(ProjektInfo* projekt, Fn fn)
{
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            fn(static_cast<const PlayListEntry*>(o));
}

struct ZflPlan
{
    std::vector<ZezFileEntry> entries;
};

// Numbers the files: the wave projects objects play from (in the order of the program-wide
// project list, where there is one), then the unresolved table entries objects still use.
ZflPlan ZflNumber(ProjektInfo* projekt)
{
    ZezKeptState& state = ZezKeptChunksFor(projekt);
    state.savedFileNumbers.clear();
    std::vector<const ProjektInfo*> used;
    ZflForEachObject(projekt, [&](const PlayListEntry* o) {
        const ProjektInfo* source = ZflSourceOf(projekt, o);
        if (source && std::find(used.begin(), used.end(), source) == used.end())
            used.push_back(source);
    });
    std::vector<const ProjektInfo*> order;
    if (g_ProjectStore)
        for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
            if (std::find(used.begin(), used.end(), n) != used.end())
                order.push_back(static_cast<const ProjektInfo*>(n));
    for (const ProjektInfo* p : used)
        if (std::find(order.begin(), order.end(), p) == order.end())
            order.push_back(p);

    ZflPlan plan;
    for (const ProjektInfo* wave : order)
        plan.entries.push_back(ZflEntryForWave(wave));
    std::vector<LONG> tableNumber(state.files.size(), -1);
    ZflForEachObject(projekt, [&](const PlayListEntry* o) {
        if (ZflSourceOf(projekt, o))
            return;
        auto it = state.objectFiles.find(o);
        if (it != state.objectFiles.end() && it->second >= 0 && static_cast<size_t>(it->second) < tableNumber.size())
            tableNumber[static_cast<size_t>(it->second)] = 0;
    });
    for (size_t i = 0; i < tableNumber.size(); ++i)
        if (tableNumber[i] == 0)
        {
            tableNumber[i] = static_cast<LONG>(plan.entries.size());
            plan.entries.push_back(state.files[i].entry);
        }
    ZflForEachObject(projekt, [&](const PlayListEntry* o) {
        LONG number = -1;
        if (const ProjektInfo* source = ZflSourceOf(projekt, o))
            number = static_cast<LONG>(std::find(order.begin(), order.end(), source) - order.begin());
        else if (auto it = state.objectFiles.find(o); it != state.objectFiles.end() && it->second >= 0 &&
                                                       static_cast<size_t>(it->second) < tableNumber.size())
            number = tableNumber[static_cast<size_t>(it->second)];
        state.savedFileNumbers[o] = number;
    });
    return plan;
}

// The long path of a file that exists, in UTF-16 with its terminator; empty otherwise.
std::vector<WCHAR> ZflLongName(const char* path)
{
    struct stat st;
    if (!path[0] || stat(path, &st) != 0)
        return {};
    const int chars = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (chars <= 0 || chars > MAX_PATH)
        return {};
    std::vector<WCHAR> wide(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), chars);
    return wide;
}

// A name ending in ".MID" is a MIDI file whatever kind the record says.
void ZflMarkMidi(ZezFileEntry& e)
{
    const size_t nameLength = std::strlen(e.zf_Name);
    if (nameLength >= 4 && strcasecmp(e.zf_Name + nameLength - 4, ".MID") == 0)
        e.zf_Kind = ZEZ_FILE_MIDI;
}

bool ZflEndsWithPair(const char* text, const char* stem)
{
    // stem followed by a three-letter extension at the end of text.
    const size_t n = std::strlen(text), s = std::strlen(stem);
    return n >= s + 3 && strncasecmp(text + n - s - 3, stem, s) == 0 && !std::strchr(text + n - 3, '.');
}
} // namespace

ZezReferencedFileLoader SetZezReferencedFileLoader(ZezReferencedFileLoader loader)
{
    ZezReferencedFileLoader old = g_zezFileLoader;
    g_zezFileLoader = loader;
    return old;
}

std::vector<ZezFileRef>& ZezFileTable(const ProjektInfo* projekt) { return ZezKeptChunksFor(projekt).files; }

ZezFileEntry MakeZezFileEntry(const char* path, uint16_t kind)
{
    ZezFileEntry e{};
    ZflCopy(e.zf_Path, sizeof e.zf_Path, path ? path : "", path ? std::strlen(path) : 0);
    ZflSplit(e);
    e.zf_Kind = kind;
    return e;
}

LONG AddZezFileReference(const ProjektInfo* projekt, const char* path, uint16_t kind)
{
    std::vector<ZezFileRef>& table = ZezFileTable(projekt);
    table.push_back({MakeZezFileEntry(path, kind), nullptr});
    return static_cast<LONG>(table.size() - 1);
}

void SetZezObjectFile(const ProjektInfo* projekt, const PlayListEntry* object, LONG number)
{
    ZezKeptChunksFor(projekt).objectFiles[object] = number;
}

LONG GetZezObjectFile(const ProjektInfo* projekt, const PlayListEntry* object)
{
    const ZezKeptState* state = FindZezKeptChunks(projekt);
    if (!state)
        return -1;
    auto it = state->objectFiles.find(object);
    return it == state->objectFiles.end() ? -1 : it->second;
}

void NumberZezFiles(ProjektInfo* projekt) { ZflNumber(projekt); }

LONG ZezObjectFileNumber(const ProjektInfo* projekt, const PlayListEntry* object)
{
    const ZezKeptState* state = FindZezKeptChunks(projekt);
    if (!state)
        return -1;
    auto it = state->savedFileNumbers.find(object);
    return it == state->savedFileNumbers.end() ? -1 : it->second;
}

int WriteZezFileList(ProjektInfo* projekt, const char* targetPath, HMMIO file, int includeUsed, DWORD saveOptions)
{
    (void)includeUsed;  // the files of the project are always those its objects use
    (void)saveOptions;
    const ZflPlan plan = ZflNumber(projekt);
    MMCKINFO list{};
    list.fccType = ZEZ_ID_FILES;
    if (mmioCreateChunk(file, &list, MMIO_CREATELIST) != MMSYSERR_NOERROR)
        return 0;
    for (const ZezFileEntry& e : plan.entries)
    {
        const std::vector<WCHAR> wide = ZflLongName(e.zf_Path);
        if (!wide.empty() && !WriteZezChunk(file, targetPath, ZEZ_ID_FILE_LONG_NAME, wide.data(),
                                            static_cast<LONG>(wide.size() * sizeof(WCHAR))))
            return 0;
        if (!WriteZezChunk(file, targetPath, ZEZ_ID_FILE, &e, sizeof e))
            return 0;
    }
    return mmioAscend(file, &list, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

uint64_t ZezReferencedFileOptions(const ZezFileEntry& e, uint64_t options)
{
    options |= ZEZ_LOAD_PROJECT_FILES;
    if (e.zf_Kind == ZEZ_FILE_OFFLINE)
        options |= ZEZ_LOAD_OFFLINE_KIND;
    if ((ZflEndsWithPair(e.zf_Path, "_L.") && ZflEndsWithPair(e.zf_Name, "_St.")) ||
        (ZflEndsWithPair(e.zf_Path, "_Left.") && ZflEndsWithPair(e.zf_Name, "_Stereo.")))
        options |= ZEZ_LOAD_LEFT_OF_STEREO_PAIR;
    return options;
}

void ZezFileListReader::LongName(const BYTE* bytes, size_t size)
{
    longName_.assign(ZEZ_FILE_LONG_NAME_MAX / 2 + 1, 0);
    std::memcpy(longName_.data(), bytes, std::min<size_t>(size, ZEZ_FILE_LONG_NAME_MAX));
    longName_[ZEZ_FILE_LONG_NAME_MAX / 2 - 1] = 0;
    haveLongName_ = true;
}

ZezFileEntry ZezFileListReader::Prepare(const BYTE* bytes, size_t size)
{
    ZezFileEntry e{};
    std::memcpy(&e, bytes, std::min(size, sizeof e));
    e.zf_Folder[129] = 0;
    e.zf_Name[127] = 0;
    e.zf_Path[259] = 0;
    if (haveLongName_ && !(options_ & ZEZ_LOAD_NO_UNICODE_NAMES))
    {
        // The project's code page cannot hold every name; the long name can. Here the code page
        // is UTF-8, so the long name converts back whole and is the file's true path.
        char path[4 * MAX_PATH] = {};
        const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(longName_.data()), -1, path,
                                          static_cast<int>(sizeof path), nullptr, nullptr);
        if (n > 1 && static_cast<size_t>(n) <= sizeof e.zf_Path && strcasecmp(path, e.zf_Path) != 0)
        {
            ZflCopy(e.zf_Path, sizeof e.zf_Path, path, std::strlen(path));
            ZflSplit(e);
        }
    }
    haveLongName_ = false;
    ZflMarkMidi(e);
    return e;
}

namespace
{
// A text field of a record: up to its size, ended at its first zero.
std::string ZflText(const BYTE* record, size_t offset, size_t size)
{
    const char* text = reinterpret_cast<const char*>(record + offset);
    return std::string(text, strnlen(text, size));
}

std::string ZflJoin(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' || folder.back() == '\\' ? folder + name : folder + "/" + name;
}

bool ZflExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}
} // namespace

ZezFileEntry ZezFileListReader::PrepareForeign(const BYTE* bytes, size_t size)
{
    std::vector<BYTE> r(ZEZ_FOREIGN_FILE_RECORD_SIZE, 0);
    std::memcpy(r.data(), bytes, std::min(size, r.size()));
    const std::string longFolder = ZflText(r.data(), 1520, 260);
    const std::string firstFolder = longFolder.empty() ? ZflText(r.data(), 0, 258) : longFolder;
    const std::string name = ZflText(r.data(), 520, 1000);
    std::string path = ZflJoin(ZflText(r.data(), 260, 260), name);
    const std::string alternative = ZflText(r.data(), 1780, 540);
    if (!ZflExists(path) && !alternative.empty())
    {
        // The alternative name without its extension; a compressed source is named by its kind.
        std::string title = alternative.substr(0, alternative.rfind('.'));
        const std::string kind = title.size() >= 5 ? title.substr(title.size() - 4) : "";
        if (strcasecmp(kind.c_str(), "_ogg") == 0 || strcasecmp(kind.c_str(), "_mp3") == 0)
            path = ZflJoin(firstFolder, title.substr(0, title.size() - 4) + "." + kind.substr(1));
        else
            path = ZflJoin(firstFolder, alternative);
    }
    ZezFileEntry e = MakeZezFileEntry(path.c_str(), 0);
    std::memcpy(&e.zf_Kind, r.data() + 258, sizeof e.zf_Kind);
    ZflMarkMidi(e);
    return e;
}

bool ZezFileListReader::Load(const ZezFileEntry& e)
{
    std::vector<ZezFileRef>& table = ZezFileTable(projekt_);
    ZezFileRef ref{e, nullptr};
    if (g_zezFileLoader &&
        !g_zezFileLoader(projekt_, &ref.entry, static_cast<LONG>(table.size()), ZezReferencedFileOptions(e, options_),
                         &ref.loaded))
        return false;
    table.push_back(ref);
    return true;
}
