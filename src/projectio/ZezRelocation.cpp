#include "projectio/ZezRelocation.h"

#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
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

// What one file's walk works with: the pairs, and how many records it wrote back.
struct RelocContext
{
    const RelocationPairs& pairs;
    int32_t writes = 0;
};

bool RelocRead(HMMIO file, void* buffer, LONG size)
{
    return mmioRead(file, static_cast<HPSTR>(buffer), size) == size;
}

bool RelocWriteBack(RelocContext& context, HMMIO file, const MMCKINFO& ck, const void* data, LONG size)
{
    ++context.writes;
    return mmioSeek(file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET) >= 0 &&
           mmioWrite(file, static_cast<const char*>(data), size) == size;
}

// Overwrites a chunk's data with zeros, as far as the file holds it; a chunk that is zero
// already is not written.
bool RelocClear(RelocContext& context, HMMIO file, const MMCKINFO& ck)
{
    const LONG end = mmioSeek(file, 0, SEEK_END);
    if (end < 0 || static_cast<DWORD>(end) <= ck.dwDataOffset)
        return true;
    const DWORD size = std::min<DWORD>(ck.cksize, static_cast<DWORD>(end) - ck.dwDataOffset);
    char block[4096];
    bool zero = true;
    for (DWORD at = 0; zero && at < size; at += sizeof block)
    {
        const LONG n = static_cast<LONG>(std::min<DWORD>(sizeof block, size - at));
        if (mmioSeek(file, static_cast<LONG>(ck.dwDataOffset + at), SEEK_SET) < 0 || !RelocRead(file, block, n))
            return false;
        zero = std::all_of(block, block + n, [](char c) { return c == 0; });
    }
    if (zero)
        return true;
    ++context.writes;
    std::memset(block, 0, sizeof block);
    if (mmioSeek(file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET) < 0)
        return false;
    for (DWORD at = 0; at < size; at += sizeof block)
    {
        const LONG n = static_cast<LONG>(std::min<DWORD>(sizeof block, size - at));
        if (mmioWrite(file, block, n) != n)
            return false;
    }
    return true;
}

bool RelocFixedRecord(HMMIO file, const MMCKINFO& ck, DWORD known, std::vector<char>& record)
{
    record.assign(known + 1, 0); // a terminator behind the last field
    LONG want = static_cast<LONG>(ck.cksize < known ? ck.cksize : known);
    return RelocRead(file, record.data(), want);
}

bool RelocSettings(RelocContext& context, HMMIO file, const MMCKINFO& ck)
{
    std::vector<char> r;
    if (!RelocFixedRecord(file, ck, kRelocSettingsSize, r))
        return true; // a chunk that cannot be read in full stays as it is
    bool changed = false;
    for (size_t at : kRelocSettingsPaths)
    {
        r[at + 259] = 0;
        changed |= ReplacePathPrefix(&r[at], context.pairs, 260, false);
    }
    r[kRelocSettingsRecordFolder + 259] = 0;
    changed |= ReplacePathPrefix(&r[kRelocSettingsRecordFolder], context.pairs, 260, true);
    LONG size = static_cast<LONG>(ck.cksize < kRelocSettingsSize ? ck.cksize : kRelocSettingsSize);
    return !changed || RelocWriteBack(context, file, ck, r.data(), size);
}

bool RelocHeader(RelocContext& context, HMMIO file, const MMCKINFO& ck)
{
    std::vector<char> r;
    if (ck.cksize < offsetof(ZezHeader, zh_Path) + 260 || !RelocFixedRecord(file, ck, sizeof(ZezHeader), r))
        return true;
    char* path = &r[offsetof(ZezHeader, zh_Path)];
    path[259] = 0;
    if (!ReplacePathPrefix(path, context.pairs, 260, false))
        return true;
    return RelocWriteBack(context, file, ck, r.data(), static_cast<LONG>(sizeof(ZezHeader) < ck.cksize ? sizeof(ZezHeader) : ck.cksize));
}

bool RelocSpectrumList(RelocContext& context, HMMIO file, const MMCKINFO& list)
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
                if (size >= 260 && ReplacePathPrefix(r.data(), context.pairs, 260, false) && !RelocWriteBack(context, file, ck, r.data(), size))
                    return false;
            }
        }
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            return false;
    }
    return true;
}

bool RelocFileList(RelocContext& context, HMMIO file, const MMCKINFO& list)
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
            if (!RelocClear(context, file, ck))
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
                changed |= ReplacePathPrefix(folder, context.pairs, 130, true);
                changed |= ReplacePathPrefix(full, context.pairs, 260, false);
                if (changed && !RelocWriteBack(context, file, ck, r.data(), kRelocFileRecordSize))
                    return false;
            }
            haveWide = false;
        }
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            return false;
    }
    return true;
}

// False when a chunk could not be walked or written; form is false when the file holds no
// project form at all.
bool RelocWalk(RelocContext& context, HMMIO file, bool& form)
{
    MMCKINFO riff{};
    riff.fccType = ZEZ_FORM;
    form = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    if (!form)
        return false;
    MMCKINFO ck{};
    while (mmioDescend(file, &ck, &riff, 0) == MMSYSERR_NOERROR)
    {
        bool ok = true;
        const FOURCC key = ck.ckid == FOURCC_LIST ? ck.fccType : ck.ckid;
        if (key == MakeZezId("PROI"))
            ok = RelocSettings(context, file, ck);
        else if (key == ZEZ_ID_HEADER)
            ok = RelocHeader(context, file, ck);
        else if (ck.ckid == FOURCC_LIST && key == MakeZezId("spnl"))
            ok = RelocSpectrumList(context, file, ck);
        else if (ck.ckid == FOURCC_LIST && key == MakeZezId("phys"))
            ok = RelocFileList(context, file, ck);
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

void RelocSay(std::FILE* out, const char* text, const char* path) { std::fprintf(out, "%s:\r\n%s\n", text, path); }

// Says why a path cannot be read, from the errno of the attempt.
void RelocSayUnreadable(std::FILE* out, int err, const char* path, bool folder)
{
    switch (err)
    {
    case ENOENT: RelocSay(out, folder ? ">> Folder not found" : ">> File not found", path); break;
    case ENOTDIR: RelocSay(out, ">> Not found, a part of the path is a file and not a folder", path); break;
    case ENAMETOOLONG: RelocSay(out, ">> Path too long", path); break;
    case EACCES: RelocSay(out, folder ? ">> No read access for folder" : ">> No read access for file", path); break;
    default:
    {
        const std::string text = std::string(">> Cannot read (") + std::strerror(err) + ")";
        RelocSay(out, text.c_str(), path);
    }
    }
}

// The project file to relocate, opened for reading: a regular file (a symbolic link is never
// followed, a device or FIFO never opened) whose first bytes are those of a project file.
// -1 with the reason written when it is not one.
int RelocOpenProject(const char* path, std::FILE* out, struct stat& st)
{
    struct stat link{};
    if (::lstat(path, &link) != 0)
    {
        RelocSayUnreadable(out, errno, path, false);
        return -1;
    }
    if (S_ISLNK(link.st_mode))
    {
        // Relocating through the link would replace it by a copy and leave the file it names
        // unrelocated; naming that file is the user's choice.
        RelocSay(out, ">> Symbolic link, left unchanged (name the file it points to)", path);
        return -1;
    }
    if (!S_ISREG(link.st_mode))
    {
        RelocSay(out, S_ISDIR(link.st_mode) ? ">> A folder, not a project file (use -scan)" : ">> Not a regular file, left unchanged", path);
        return -1;
    }
    // O_NONBLOCK: should the name have become a FIFO since, opening it must not wait.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        RelocSayUnreadable(out, errno, path, false);
        return -1;
    }
    char head[12] = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != link.st_dev || st.st_ino != link.st_ino)
        RelocSay(out, ">> File changed while it was opened, left unchanged", path);
    else if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
             std::memcmp(head + 8, "QOLF", 4) != 0)
        RelocSay(out, ">> Not a project file, left unchanged", path);
    else
        return fd;
    ::close(fd);
    return -1;
}

// Copies exactly the bytes the file had when it was opened into a new file at copy; 0 or an
// errno. A file that shrinks meanwhile fails the copy.
int RelocCopy(int in, const struct stat& st, const std::string& copy)
{
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (out < 0)
        return errno;
    struct stat made{};
    int err = ::fstat(out, &made) != 0 ? errno : S_ISREG(made.st_mode) ? 0 : EEXIST;
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0; err == 0 && at < st.st_size;)
    {
        const size_t want = static_cast<size_t>(std::min<off_t>(st.st_size - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = ::pread(in, buffer.data(), want, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            err = got < 0 ? errno : EIO;
            break;
        }
        for (ssize_t done = 0; err == 0 && done < got;)
        {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                err = put < 0 ? errno : ENOSPC;
            else
                done += put;
        }
        at += got;
    }
    if (err == 0 && ::fchmod(out, st.st_mode & 07777) != 0)
        err = errno;
    if (err == 0 && ::fchown(out, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        err = errno;
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0 && S_ISREG(made.st_mode))
        ::unlink(copy.c_str());
    return err;
}

bool RelocSameFile(const char* path, const struct stat& st)
{
    struct stat now{};
    return ::lstat(path, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// The ".ZEZ" files below a folder, folders first-to-last in name order; symbolic links to
// folders are not entered. Folders that cannot be read are reported and counted.
void RelocCollect(const std::string& top, std::vector<std::string>& files, std::FILE* out, int32_t& failed)
{
    std::vector<std::filesystem::path> folders = {top};
    while (!folders.empty())
    {
        const std::filesystem::path folder = folders.back();
        folders.pop_back();
        std::error_code ec;
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        if (ec)
        {
            RelocSayUnreadable(out, ec.value(), folder.c_str(), true);
            ++failed;
        }
        std::sort(entries.begin(), entries.end());
        std::vector<std::filesystem::path> below;
        for (const auto& entry : entries)
        {
            const std::string name = entry.filename().string();
            std::error_code sec;
            const auto status = std::filesystem::symlink_status(entry, sec);
            if (!sec && std::filesystem::is_directory(status))
                below.push_back(entry);
            else if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ZEZ") == 0)
                files.push_back(entry.string());
        }
        folders.insert(folders.end(), below.rbegin(), below.rend());
    }
}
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
    if (!path || !path[0])
        return 0;
    struct stat st{};
    const int source = RelocOpenProject(path, out, st);
    if (source < 0)
        return 0;
    // The file is relocated in a copy beside it (a rename must stay in one folder), which
    // replaces the file only when every step succeeded and something changed.
    const std::string copy = RelocCopyName(path);
    const bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path, W_OK) != 0;
    const int copyErr = readOnly ? EACCES : RelocCopy(source, st, copy);
    ::close(source);
    if (copyErr != 0)
    {
        if (copyErr == EACCES || copyErr == EPERM || copyErr == EROFS)
            RelocSay(out, ">> No write access for file", path);
        else
        {
            const std::string text = std::string(">> Relocation failed (") + std::strerror(copyErr) + "), file left unchanged";
            RelocSay(out, text.c_str(), path);
        }
        return 0;
    }
    std::vector<char> name(copy.begin(), copy.end());
    name.push_back('\0');
    HMMIO file = mmioOpenA(name.data(), nullptr, MMIO_READWRITE | MMIO_EXCLUSIVE);
    if (!file)
    {
        DeleteFileA(copy.c_str());
        RelocSay(out, ">> No write access for file", path);
        return 0;
    }
    std::fprintf(out, "relocate file %s\n", path);
    RelocContext context{pairs};
    bool form = false;
    bool ok = RelocWalk(context, file, form);
    ok = mmioClose(file, 0) == MMSYSERR_NOERROR && ok;
    if (ok && context.writes == 0)
    {
        DeleteFileA(copy.c_str()); // nothing to change: the file stays as it is
        return 1;
    }
    if (!ok || !RelocSameFile(path, st) ||
        !MoveFileExA(copy.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileA(copy.c_str());
        RelocSay(out, form ? ">> Relocation failed, file left unchanged" : ">> Not a project file, left unchanged", path);
        return 0;
    }
    return 1;
}

RelocationRun RunProjectRelocation(const char* oldPrefix, const char* newPrefix, const char* zezFile,
                                   const char* scanFolder, std::FILE* err)
{
    RelocationRun run;
    if (!oldPrefix || !newPrefix)
        return run;
    std::FILE* out = err ? err : stderr;
    const RelocationPairs pairs = {oldPrefix, newPrefix};
    std::vector<std::string> files;
    if (zezFile && zezFile[0])
        files.push_back(zezFile);
    if (scanFolder && scanFolder[0])
    {
        struct stat st{};
        if (::stat(scanFolder, &st) != 0)
        {
            RelocSayUnreadable(out, errno, scanFolder, true);
            ++run.failed;
        }
        else if (!S_ISDIR(st.st_mode))
        {
            RelocSay(out, ">> Not a folder (use -zezfile for a single project file)", scanFolder);
            ++run.failed;
        }
        else
        {
            const size_t before = files.size();
            RelocCollect(scanFolder, files, out, run.failed);
            if (files.size() == before)
                std::fprintf(out, "no project files in %s\n", scanFolder);
        }
    }
    for (const std::string& p : files)
    {
        if (RelocateZezFile(p.c_str(), pairs, out))
            ++run.relocated;
        else
            ++run.failed;
    }
    return run;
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
