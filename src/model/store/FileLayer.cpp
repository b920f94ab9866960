#include "model/store/FileLayer.h"
#include "osal/PathUtils.h"

#include "model/store/FileNames.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "platform/files/LastError.h"
#include "platform/files/Mmio.h"
#include "platform/kernel/Threads.h"
#include "osal/seams/CommandsServices.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

std::atomic<int32_t> g_MyOpenHandleCount{0};
std::atomic<int32_t> g_MyWriteErrorShown{0};

namespace
{
using halmora::FormatString;
using halmora::model::Seams;

// The texts of the file layer's reports (the program's string table in English).
constexpr const char* kLayerTextWriteData = "Error writing data!";                          // 250
constexpr const char* kLayerTextCantOpen = "Can't open File\n %s\n";                        // 21223
constexpr const char* kLayerTextMissing = "The file:\n%s\ndoesn't exist.";                  // 19408
constexpr const char* kLayerTextWriteError = "Write error in File %s\nRequested: %ld Current: %ld\n"; // 21224
constexpr const char* kLayerTextLength =
    "Error: Length of file\n%s \ncan't be changed! \nRequested: %ld Current: %ld\n";        // 21409
constexpr const char* kLayerTextRenameExists =
    "Error while renaming\n%s in %s !\nReason: File  %s \nalready exists !";                // 21389
constexpr const char* kLayerTextFreeSpace =
    "Warning!\n The free disk space on drive '%c:' is\n%s, but the project needs\n%s space on disk!"; // 21407
constexpr const char* kLayerTextFreeUnknown =
    "Warning!\nThe free disk space on drive '%c:' can't be determined, your project needs\n%s Bytes space on disk!"; // 21446
constexpr const char* kLayerTextRenameFailed = "Error while renaming %s in %s !";           // 21221
constexpr const char* kLayerTextCantDelete = "Can't delete file \n%s\n";                     // 21260
constexpr UINT kLayerHelpCantOpen = 21223;

constexpr int32_t kLayerOpenRetries = 10;
constexpr DWORD kLayerOpenRetryMs = 50;
constexpr int64_t kLayerGrowStepThreshold = 16777216;
constexpr int64_t kLayerGrowStep = 8388608;
constexpr LONG kLayerCopyChunk = 2097152;

bool LayerCopyPath(char (&out)[MAX_PATH], const char* path)
{
    const size_t n = strnlen(path, MAX_PATH);
    if (n >= static_cast<size_t>(MAX_PATH))
        return false;
    std::memcpy(out, path, n + 1);
    return true;
}

bool LayerExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Thousands in groups of three with a point between them, as the user interface shows them.
std::string LayerGrouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ".");
    return value < 0 ? "-" + digits : digits;
}

HMMIO LayerOpenOnce(char* name, MMIOINFO* info, DWORD mode)
{
    return mmioOpenA(name, info, mode);
}

int64_t LayerFileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
} // namespace

int64_t LargeWave_SplitSize() { return kLargeWaveSplitSize; }

HMMIO MyOpen(const char* path, LONG openMode, LONG report, int noReadOnlyFallback)
{
    auto& seams = Seams();
    seams.logLine("dorvix.io.my_open", 0,
                  FormatString("Filename = %s Flags = %ld", path ? path : "<empty>", openMode).c_str());
    if (!path)
        return nullptr;
    char name[MAX_PATH];
    if (!LayerCopyPath(name, path))
        return nullptr;

    MMIOINFO info{};
    DWORD mode = static_cast<DWORD>(openMode) | MMIO_DENYNONE;
    const bool existTest = (mode & MMIO_EXIST) != 0;
    if (!existTest && seams.getSetting("BufferedIO", 0))
    {
        mode |= MMIO_ALLOCBUF;
        info.cchBuffer = 0x10000;
    }
    HMMIO h = LayerOpenOnce(name, &info, mode);
    UINT error = info.wErrorRet;
    // A file the user may not write keeps its permissions: it is opened for reading when the
    // caller allows that (and said so in the log), else the open fails.
    const bool denied = !h && error == MMIOERR_ACCESSDENIED && (mode & (MMIO_WRITE | MMIO_READWRITE));
    if (denied && noReadOnlyFallback == 0 && LayerExists(name))
    {
        h = LayerOpenOnce(name, nullptr, MMIO_READ | MMIO_DENYNONE);
        if (h)
            seams.logLine("dorvix.io.my_open", 1, FormatString("\"%s\" is write-protected: opened for reading", name).c_str());
    }
    if (!h)
    {
        WIN32_FIND_DATAA found{};
        HANDLE find = FindFirstFileA(name, &found);
        const bool exists = find != INVALID_HANDLE_VALUE;
        if (exists)
            FindClose(find);
        // A file that exists but is held by someone else: wait for it a little. Waiting does
        // not give the user write permission.
        for (int32_t i = 0; exists && !denied && !h && i < kLayerOpenRetries; ++i)
        {
            Sleep(kLayerOpenRetryMs);
            info.wErrorRet = 0;
            h = LayerOpenOnce(name, &info, mode);
            if (!h)
                error = info.wErrorRet;
        }
        if (!h)
        {
            seams.logLine("dorvix.io.my_open", 2, FormatString("Unable to open file \"%s\"", name).c_str());
            if (report)
            {
                if (mode & MMIO_CREATE)
                    seams.showMessage(kLayerTextWriteData, 0);
                else
                {
                    std::string text = FormatString(exists ? kLayerTextCantOpen : kLayerTextMissing, name);
                    if (exists)
                        text += FormatString("\nError %d", static_cast<int>(error));
                    seams.showMessage(text.c_str(), kLayerHelpCantOpen);
                }
            }
            return nullptr;
        }
    }
    if (!existTest)
        g_MyOpenHandleCount.fetch_add(1);
    return h;
}

LONG MyRead(HMMIO handle, void* buffer, LONG count)
{
    if (!handle)
        return 0;
    char* out = static_cast<char*>(buffer);
    const LONG got = mmioRead(handle, out, count);
    if (got == count || got < 0)
        return got;
    // A stale buffer can cut a read short: empty it and read the rest from the disk.
    mmioFlush(handle, MMIO_EMPTYBUF);
    const LONG rest = mmioRead(handle, out + got, count - got);
    return rest >= 0 && got + rest == count ? count : -1;
}

LONG MyReadRaw(HMMIO handle, void* buffer, LONG count)
{
    if (!handle)
        return 0;
    const LONG got = mmioRead(handle, static_cast<char*>(buffer), count);
    if (got != count && g_MyWriteErrorShown.load())
        return -1;
    return got;
}

LONG MyWrite(HMMIO handle, const void* buffer, LONG count, const char* path, LONG report)
{
    if (!handle)
        return 0;
    const LONG written = mmioWrite(handle, static_cast<const char*>(buffer), count);
    if (written >= count)
        return written;
    if (g_MyWriteErrorShown.load() || !report)
        return -1;
    auto& seams = Seams();
    if (path && *path)
    {
        char folder[MAX_PATH];
        SplitPath(path, folder, nullptr);
        if (!halmora::seams::Commands().checkWriteAccess(folder[0] ? folder : "."))
        {
            seams.writeProgramLog(FormatString("MyWrite failed - no Write Access [%s]", path).c_str());
            return written;
        }
    }
    g_MyWriteErrorShown.store(1);
    seams.showMessage(FormatString(kLayerTextWriteError, path ? path : "", count, written < 0 ? 0 : written).c_str(), 0);
    g_MyWriteErrorShown.store(0);
    return written;
}

LONG MySeek(HMMIO handle, LONG offset, int32_t origin)
{
    if (!handle)
        return 0;
    switch (origin)
    {
    case kMySeekStart: return mmioSeek(handle, offset, SEEK_SET);
    case kMySeekCurrent: return mmioSeek(handle, offset, SEEK_CUR);
    case kMySeekEnd: return mmioSeek(handle, offset, SEEK_END);
    default: return 0;
    }
}

void MyClose(HMMIO handle)
{
    if (!handle)
        return;
    mmioClose(handle, 0);
    g_MyOpenHandleCount.fetch_sub(1);
}

int64_t MySetFileSize(HMMIO* handle, int64_t newSize, const char* path, LONG report)
{
    auto& seams = Seams();
    if (newSize < 0 || !path)
        return -1;
    if (handle && *handle)
    {
        MyClose(*handle);
        *handle = nullptr;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        seams.logLine("dorvix.prim.MySetFileSize", 2,
                      FormatString("Unable to open file %s. Reason is: error %lu", path, GetLastError()).c_str());
        if (report)
            seams.showMessage(FormatString(kLayerTextCantOpen, path).c_str(), kLayerHelpCantOpen);
        return 0;
    }
    LARGE_INTEGER current{};
    GetFileSizeEx(file, &current);
    // Large growth goes in steps so that a file system that fills with zeros shows progress
    // between them; here every step is a plain length change (sparse where supported).
    int64_t size = current.QuadPart;
    bool ok = true;
    const int64_t step = newSize - size > kLayerGrowStepThreshold ? kLayerGrowStep : newSize - size;
    do
    {
        const int64_t target = step > 0 ? std::min(newSize, size + step) : newSize;
        LARGE_INTEGER to{};
        to.QuadPart = target;
        ok = SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        size = target;
    } while (ok && size != newSize);
    LARGE_INTEGER real{};
    GetFileSizeEx(file, &real);
    CloseHandle(file);
    if (!ok)
        return -1;
    if (handle)
    {
        *handle = MyOpen(path, kMyOpenReadWrite, 0, 0);
        if (!*handle)
            return -1;
        MySeek(*handle, 0, kMySeekStart);
        MySeek(*handle, 0, kMySeekEnd);
        if (real.QuadPart != newSize)
        {
            if (report)
                seams.showMessage(FormatString(kLayerTextLength, path, static_cast<LONG>(newSize),
                                               static_cast<LONG>(real.QuadPart))
                                      .c_str(),
                                  0);
            return real.QuadPart;
        }
    }
    return newSize;
}

namespace
{
// Copies a file in 2 MiB steps; the copied byte count, or -1 when a step failed.
int64_t LayerCopyFile(const char* from, const char* to)
{
    HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return -1;
    HANDLE out = CreateFileA(to, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
    {
        CloseHandle(in);
        return -1;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kLayerCopyChunk]);
    int64_t copied = 0;
    bool failed = !buffer;
    while (!failed)
    {
        DWORD got = 0;
        if (!ReadFile(in, buffer.get(), kLayerCopyChunk, &got, nullptr))
            failed = true;
        if (failed || got == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(out, buffer.get(), got, &written, nullptr) || written != got)
            failed = true;
        copied += written;
    }
    CloseHandle(in);
    CloseHandle(out);
    return failed ? -1 : copied;
}
} // namespace

int32_t MyRenameFile(const char* oldPath, const char* newPath, LONG report, int32_t force)
{
    auto& seams = Seams();
    if (!oldPath || !newPath || strcasecmp(oldPath, newPath) == 0 || !LayerExists(oldPath))
        return -1;
    if (LayerExists(newPath))
    {
        if (report && !force)
        {
            const std::string text = FormatString(kLayerTextRenameExists, oldPath, newPath, newPath);
            if (seams.askTwoButtons(text.c_str(), halmora::model::kButtonOverwrite, halmora::model::kButtonCancel)
                == halmora::model::kButtonCancel)
                return 0;
        }
        // The target is replaced in one step by the move below, never deleted first: a failed
        // move must leave both files as they were.
        SetFileAttributesA(newPath, FILE_ATTRIBUTE_NORMAL);
    }
    if (MoveFileExA(oldPath, newPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return -1;

    // Another file system: copy when the target has room for the file and its parts.
    const int64_t free = FileSystemFreeBytes(newPath);
    const int64_t needed = GetSplitWaveLength(oldPath);
    if (free < needed)
    {
        // No drive letters here: the drive is named by the first character of the target.
        const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(newPath[0])));
        if (free >= 0)
        {
            seams.askTwoButtons(FormatString(kLayerTextFreeSpace, drive, LayerGrouped(free).c_str(),
                                             LayerGrouped(needed).c_str())
                                    .c_str(),
                                halmora::model::kButtonOtherDirectory, halmora::model::kButtonCancel);
            return 0;
        }
        if (seams.askTwoButtons(FormatString(kLayerTextFreeUnknown, drive, LayerGrouped(needed).c_str()).c_str(),
                                halmora::model::kButtonContinue, halmora::model::kButtonCancel)
            != halmora::model::kButtonContinue)
            return 0;
    }
    // The copy is written beside the target and put in place in one step, so the old file
    // and any file being replaced stay whole until the copy is complete.
    const std::string temporary = std::string(newPath) + ".renaming";
    const int64_t copied = temporary.size() < MAX_PATH ? LayerCopyFile(oldPath, temporary.c_str()) : -1;
    if (copied < 0 || MySetFileSize(nullptr, copied, temporary.c_str(), 1) != copied
        || !MoveFileExA(temporary.c_str(), newPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileA(temporary.c_str());
        if (report)
            seams.showMessage(FormatString(kLayerTextRenameFailed, oldPath, newPath).c_str(), 0);
        return 0;
    }
    DeleteFileA(oldPath);
    return -1;
}

int32_t DeleteFileChecked(const char* path, LONG report, int32_t toRecycleBin)
{
    if (!path || !LayerExists(path))
        return 0;
    const DWORD attributes = GetFileAttributesA(path);
    SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (toRecycleBin)
        return MoveToRecycleBin(path, 0);
    // No retry under a shortened name: that would delete a different file.
    const BOOL done = DeleteFileA(path);
    if (!done && report)
        Seams().showMessage(FormatString(kLayerTextCantDelete, path).c_str(), 0);
    return done ? 1 : 0;
}

namespace
{
std::string LayerTrashRoot()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/.local/share/Trash";
}

std::string LayerPercentEncoded(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path)
    {
        if (std::isalnum(c) || std::strchr("/-_.~", c))
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
} // namespace

int32_t MoveToRecycleBin(const char* path, int32_t /*quiet: nothing is ever asked here*/)
{
    if (!path || !LayerExists(path))
        return 0;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return 0;
    const std::string root = LayerTrashRoot();
    std::filesystem::create_directories(root + "/files", ec);
    std::filesystem::create_directories(root + "/info", ec);
    const std::string base = absolute.filename().string();
    for (int32_t n = 1; n < 10000; ++n)
    {
        const std::string name = n == 1 ? base : base + " " + std::to_string(n);
        const std::string info = root + "/info/" + name + ".trashinfo";
        const std::string target = root + "/files/" + name;
        if (LayerExists(target.c_str()))
            continue;
        // The info file is created exclusively: it reserves the name.
        FILE* f = std::fopen(info.c_str(), "wx");
        if (!f)
            continue;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
        std::fprintf(f, "[Trash Info]\nPath=%s\nDeletionDate=%s\n", LayerPercentEncoded(absolute.string()).c_str(),
                     date);
        std::fclose(f);
        if (std::rename(absolute.c_str(), target.c_str()) == 0)
            return 1;
        std::remove(info.c_str());
        return 0;
    }
    return 0;
}

int32_t GetFileAttributesChecked(const char* path, DWORD* attributes)
{
    const DWORD a = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes)
        *attributes = a == INVALID_FILE_ATTRIBUTES ? 0 : a;
    return a == INVALID_FILE_ATTRIBUTES ? -1 : 0;
}

int32_t SetFileAttributesChecked(const char* path, DWORD attributes)
{
    return path && SetFileAttributesA(path, attributes) ? 0 : -1;
}

int64_t GetSplitWaveLength(const char* path)
{
    if (!path)
        return 0;
    int64_t total = std::max<int64_t>(LayerFileSize(path), 0);
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '/') || strcasecmp(dot, ".wav") != 0)
        return total;
    for (int32_t part = 1; part < 100; ++part)
    {
        char name[MAX_PATH];
        LayerCopyPath(name, path);
        SetFileExtension(name, FormatString(".W%02ld", part).c_str(), 1);
        const int64_t size = name[0] ? LayerFileSize(name) : -1;
        if (size <= 0)
            break;
        total += size;
    }
    return total;
}

void MakeSplitWaveName(const char* mainPath, int32_t part, char* nameOut, char* extensionOut)
{
    if (!nameOut)
        return;
    if (!mainPath || !LayerCopyPath(reinterpret_cast<char(&)[MAX_PATH]>(*nameOut), mainPath))
    {
        nameOut[0] = '\0';
        return;
    }
    const char* slash = std::strrchr(nameOut, '/');
    const char* dot = std::strrchr(nameOut, '.');
    std::string ext = dot && (!slash || dot > slash) ? dot : "";
    if (part > 0)
    {
        if (strcasecmp(ext.c_str(), ".WA0") == 0)
            ext = FormatString(".W%01ld0", part);
        else if (strcasecmp(ext.c_str(), ".WA1") == 0)
            ext = FormatString(".W%01ld1", part);
        else
            ext = FormatString(".W%02ld", part);
        SetFileExtension(nameOut, ext.c_str(), 1);
    }
    if (extensionOut)
    {
        const size_t n = std::min<size_t>(ext.size(), 7);
        std::memcpy(extensionOut, ext.c_str(), n);
        extensionOut[n] = '\0';
    }
}
