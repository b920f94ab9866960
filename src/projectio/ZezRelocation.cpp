#include "projectio/ZezRelocation.h"

#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezFormat.h"

#include <cstring>
#include <filesystem>
#include <strings.h>
#include <utility>

namespace
{
struct RelocShortName
{
    std::string shortPath;
    std::string longPath;
};
std::vector<RelocShortName> g_relocShortNames;

constexpr DWORD kRelocSettingsSize = 2352;
constexpr DWORD kRelocFileRecordSize = 520;
constexpr DWORD kRelocSpectrumSize = 276;
constexpr size_t kRelocSettingsPaths[] = {200, 1568, 1832};
constexpr size_t kRelocSettingsRecordFolder = 780;

std::string RelocFolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The path may take the new prefix only where the old one ends at a folder boundary.
bool RelocAtBoundary(const char* path, size_t prefixLength)
{
    if (prefixLength == 0)
        return false;
    const char last = path[prefixLength - 1];
    const char next = path[prefixLength];
    return last == '/' || next == 0 || next == '/';
}

void RelocSetField(char* field, size_t size, const std::string& value)
{
    if (value.size() < size)
    {
        std::memset(field, 0, size);
        std::memcpy(field, value.data(), value.size());
    }
}

bool RelocRead(HMMIO file, void* buffer, LONG size)
{
    return mmioRead(file, static_cast<HPSTR>(buffer), size) == size;
}

bool RelocWriteBack(HMMIO file, const MMCKINFO& ck, const void* data, LONG size)
{
    return mmioSeek(file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET) >= 0 &&
           mmioWrite(file, static_cast<const char*>(data), size) == size;
}

bool RelocFixedRecord(HMMIO file, const MMCKINFO& ck, DWORD known, std::vector<char>& record)
{
    record.assign(known + 1, 0); // a terminator behind the last field
    LONG want = static_cast<LONG>(ck.cksize < known ? ck.cksize : known);
    return RelocRead(file, record.data(), want);
}

bool RelocSettings(HMMIO file, const MMCKINFO& ck, const RelocationPairs& pairs)
{
    std::vector<char> r;
    if (!RelocFixedRecord(file, ck, kRelocSettingsSize, r))
        return true; // a chunk that cannot be read in full stays as it is
    bool changed = false;
    for (size_t at : kRelocSettingsPaths)
    {
        r[at + 259] = 0;
        changed |= ReplacePathPrefix(&r[at], pairs, 260, false);
    }
    r[kRelocSettingsRecordFolder + 259] = 0;
    changed |= ReplacePathPrefix(&r[kRelocSettingsRecordFolder], pairs, 260, true);
    LONG size = static_cast<LONG>(ck.cksize < kRelocSettingsSize ? ck.cksize : kRelocSettingsSize);
    return !changed || RelocWriteBack(file, ck, r.data(), size);
}

bool RelocHeader(HMMIO file, const MMCKINFO& ck, const RelocationPairs& pairs)
{
    std::vector<char> r;
    if (ck.cksize < offsetof(ZezHeader, zh_Path) + 260 || !RelocFixedRecord(file, ck, sizeof(ZezHeader), r))
        return true;
    char* path = &r[offsetof(ZezHeader, zh_Path)];
    path[259] = 0;
    if (!ReplacePathPrefix(path, pairs, 260, false))
        return true;
    return RelocWriteBack(file, ck, r.data(), static_cast<LONG>(sizeof(ZezHeader) < ck.cksize ? sizeof(ZezHeader) : ck.cksize));
}

bool RelocSpectrumList(HMMIO file, const MMCKINFO& list, const RelocationPairs& pairs)
{
    MMCKINFO ck{};
    while (mmioDescend(file, &ck, &list, 0) == MMSYSERR_NOERROR)
    {
        if (ck.ckid == MakeZezId("spne") && ck.cksize > 0)
        {
            std::vector<char> r;
            if (RelocFixedRecord(file, ck, kRelocSpectrumSize, r))
            {
                r[259] = 0;
                LONG size = static_cast<LONG>(ck.cksize < kRelocSpectrumSize ? ck.cksize : kRelocSpectrumSize);
                if (size >= 260 && ReplacePathPrefix(r.data(), pairs, 260, false) && !RelocWriteBack(file, ck, r.data(), size))
                    return false;
            }
        }
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            return false;
    }
    return true;
}

bool RelocFileList(HMMIO file, const MMCKINFO& list, const RelocationPairs& pairs)
{
    std::vector<WCHAR> heldWide;
    bool haveWide = false;
    MMCKINFO ck{};
    while (mmioDescend(file, &ck, &list, 0) == MMSYSERR_NOERROR)
    {
        if (ck.ckid == MakeZezId("ufil") && ck.cksize > 0)
        {
            DWORD want = ck.cksize < 520 ? ck.cksize : 520;
            heldWide.assign(261, 0);
            haveWide = RelocRead(file, heldWide.data(), static_cast<LONG>(want));
            heldWide[260] = 0;
            // The wide path would outlive the relocation: the next load relies on the ANSI path.
            std::vector<char> zeros(ck.cksize, 0);
            if (!RelocWriteBack(file, ck, zeros.data(), static_cast<LONG>(zeros.size())))
                return false;
        }
        else if (ck.ckid == MakeZezId("file"))
        {
            std::vector<char> r;
            if (ck.cksize >= kRelocFileRecordSize && RelocFixedRecord(file, ck, kRelocFileRecordSize, r))
            {
                char* folder = &r[0];
                char* name = &r[130];
                char* full = &r[260];
                folder[129] = name[127] = full[259] = 0;
                bool changed = false;
                if (haveWide && IsShortFileTitle(full))
                {
                    char longPath[MAX_PATH * 3] = {};
                    if (WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(heldWide.data()), -1, longPath,
                                            sizeof longPath, nullptr, nullptr) > 0 && longPath[0])
                    {
                        g_relocShortNames.push_back({full, longPath});
                        std::string lp(longPath);
                        RelocSetField(folder, 130, RelocFolderOf(lp));
                        RelocSetField(name, 128, lp.substr(lp.find_last_of('/') + 1));
                        changed = true;
                    }
                }
                changed |= ReplacePathPrefix(folder, pairs, 130, true);
                changed |= ReplacePathPrefix(full, pairs, 260, false);
                if (changed && !RelocWriteBack(file, ck, r.data(), kRelocFileRecordSize))
                    return false;
            }
            haveWide = false;
        }
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            return false;
    }
    return true;
}

bool RelocWalk(HMMIO file, const RelocationPairs& pairs)
{
    MMCKINFO form{};
    form.fccType = ZEZ_FORM;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return true; // not a project file: nothing to do
    MMCKINFO ck{};
    while (mmioDescend(file, &ck, &form, 0) == MMSYSERR_NOERROR)
    {
        bool ok = true;
        const FOURCC key = ck.ckid == FOURCC_LIST ? ck.fccType : ck.ckid;
        if (key == MakeZezId("PROI"))
            ok = RelocSettings(file, ck, pairs);
        else if (key == ZEZ_ID_HEADER)
            ok = RelocHeader(file, ck, pairs);
        else if (ck.ckid == FOURCC_LIST && key == MakeZezId("spnl"))
            ok = RelocSpectrumList(file, ck, pairs);
        else if (ck.ckid == FOURCC_LIST && key == MakeZezId("phys"))
            ok = RelocFileList(file, ck, pairs);
        // "take", "clst", "clps" and "digs" belong to the take, clip-store and broadcast-link
        // code; until those exist their paths stay as they are.
        if (!ok)
            return false;
        // Ascending from a chunk this code wrote into must not touch its size.
        ck.dwFlags = 0;
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            return false;
    }
    return true;
}

std::string RelocCopyName(const std::string& path) { return path + ".relocate~"; }
} // namespace

bool ReplacePathPrefix(char* path, const RelocationPairs& pairs, size_t size, bool folderMode)
{
    if (!path || !path[0])
        return false;
    const size_t length = std::strlen(path);
    for (const RelocShortName& entry : g_relocShortNames)
    {
        if (folderMode && length <= entry.shortPath.size() && strncasecmp(path, entry.shortPath.c_str(), length) == 0)
        {
            RelocSetField(path, size, RelocFolderOf(entry.longPath));
            break;
        }
        if (!folderMode && strcasecmp(path, entry.shortPath.c_str()) == 0)
        {
            RelocSetField(path, size, entry.longPath);
            break;
        }
    }
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    {
        const std::string& from = pairs[i];
        const std::string& to = pairs[i + 1];
        if (strncasecmp(path, from.c_str(), from.size()) != 0 || !RelocAtBoundary(path, from.size()))
            continue;
        std::string result = to + (path + from.size());
        if (result.size() >= size)
            continue; // would not fit: this pair leaves the path alone
        std::memset(path, 0, size);
        std::memcpy(path, result.data(), result.size());
        return true;
    }
    return false;
}

bool IsShortFileTitle(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* title = slash ? slash + 1 : path;
    const char* dot = std::strrchr(title, '.');
    size_t n = dot ? static_cast<size_t>(dot - title) : std::strlen(title);
    if (n != 8)
        return false;
    const char* tilde = static_cast<const char*>(std::memchr(title + 6, '~', 2));
    return tilde != nullptr;
}

int RelocateZezFile(const char* path, const RelocationPairs& pairs, std::FILE* err)
{
    std::FILE* out = err ? err : stderr;
    if (!path || std::strlen(path) + 12 >= MAX_PATH)
        return 0;
    const std::string copy = RelocCopyName(path);
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) ||
        !CopyFileA(path, copy.c_str(), FALSE))
    {
        std::fprintf(out, ">> No write access for file:\r\n%s\n", path);
        return 0;
    }
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", copy.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READWRITE | MMIO_EXCLUSIVE);
    if (!file)
    {
        DeleteFileA(copy.c_str());
        std::fprintf(out, ">> No write access for file:\r\n%s\n", path);
        return 0;
    }
    std::fprintf(out, "relocate file %s\n", path);
    bool ok = RelocWalk(file, pairs);
    ok = mmioClose(file, 0) == MMSYSERR_NOERROR && ok;
    if (!ok || !MoveFileExA(copy.c_str(), path, MOVEFILE_REPLACE_EXISTING))
    {
        DeleteFileA(copy.c_str());
        std::fprintf(out, ">> Relocation failed, file left unchanged:\r\n%s\n", path);
        return 0;
    }
    return 1;
}

int RunProjectRelocation(const char* oldPrefix, const char* newPrefix, const char* zezFile, const char* scanFolder,
                         std::FILE* err)
{
    if (!oldPrefix || !newPrefix)
        return 0;
    const RelocationPairs pairs = {oldPrefix, newPrefix};
    int done = 0;
    if (zezFile && zezFile[0])
        done += RelocateZezFile(zezFile, pairs, err);
    if (scanFolder && scanFolder[0])
    {
        std::error_code ec;
        std::vector<std::string> files;
        for (auto it = std::filesystem::recursive_directory_iterator(scanFolder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        {
            const std::string p = it->path().string();
            if (it->is_regular_file(ec) && p.size() > 4 && strcasecmp(p.c_str() + p.size() - 4, ".ZEZ") == 0)
                files.push_back(p);
        }
        for (const std::string& p : files)
            done += RelocateZezFile(p.c_str(), pairs, err);
    }
    return done;
}

void ResetRelocationShortNames() { g_relocShortNames.clear(); }

std::string GetSnapshotMixPath(const char* folder, LONG n)
{
    char name[32];
    if (n > 0)
        std::snprintf(name, sizeof name, "snapshot%02d.mix", static_cast<int>(n));
    else
        std::snprintf(name, sizeof name, "%s", n == -3 ? "snapshot1.mix" : n == -4 ? "snapshotCP.mix" : "snapshot.mix");
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

bool TranslatePathByExample(const char* oldExample, const char* newExample, const char* path, std::string* out)
{
    if (!oldExample || !newExample || !path || !out)
        return false;
    const std::string oldEx(oldExample), newEx(newExample);
    // The longest common tail that begins right after a separator of the new example.
    for (size_t cut = 0; cut < newEx.size(); ++cut)
    {
        if (newEx[cut] != '/')
            continue;
        const std::string tail = newEx.substr(cut + 1);
        if (tail.size() > oldEx.size() || strcasecmp(oldEx.c_str() + oldEx.size() - tail.size(), tail.c_str()) != 0)
            continue;
        const std::string oldHead = oldEx.substr(0, oldEx.size() - tail.size()); // ends with '/'
        if (oldHead.empty() || strncasecmp(path, oldHead.c_str(), oldHead.size()) != 0)
            return false;
        *out = newEx.substr(0, cut + 1) + (path + oldHead.size());
        return true;
    }
    return false;
}

int ShiftFileTail(HMMIO file, LONG offset, LONG distance)
{
    if (!file || offset < 0 || distance <= 0)
        return 0;
    LONG end = mmioSeek(file, 0, SEEK_END);
    if (end < offset || mmioSeek(file, offset, SEEK_SET) < 0)
        return 0;
    std::vector<char> tail(static_cast<size_t>(end - offset));
    if (!tail.empty() && !RelocRead(file, tail.data(), static_cast<LONG>(tail.size())))
        return 0;
    if (mmioSeek(file, offset + distance, SEEK_SET) < 0)
        return 0;
    return tail.empty() || mmioWrite(file, tail.data(), static_cast<LONG>(tail.size())) == static_cast<LONG>(tail.size()) ? 1 : 0;
}
