#include "osal/PathUtils.h"

#include "osal/ProgramPaths.h"
#include "osal/YqMultiByte.h"
#include "osal/YqPath.h"
#include "platform/base/Utf.h"

#include <atomic>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>

namespace
{
// Copies at most cap - 1 bytes of src, cut on a character boundary, and terminates.
void PathUtilsCopyCut(char* dest, const char* src, size_t srcLen, size_t cap)
{
    if (cap == 0) return;
    size_t n = srcLen < cap - 1 ? srcLen : cap - 1;
    if (n < srcLen) n = halmora::Utf8CutPoint(src, n);
    std::memmove(dest, src, n);
    dest[n] = '\0';
}

// The program folder + name (+ further): empty when the join would not fit, else at most
// MAX_PATH - 1 bytes.
std::string PathUtilsProgramFolderFile(const char* name, const char* further)
{
    std::string out = halmora::osal::ProgramFolder();
    if (name) out += name;
    if (further)
    {
        char joined[MAX_PATH];
        JoinPathBounded(joined, out.c_str(), further);
        out = joined;
    }
    else if (out.size() >= static_cast<size_t>(MAX_PATH))
        out.resize(halmora::Utf8CutPoint(out.c_str(), MAX_PATH - 1));
    return out;
}
} // namespace

bool AppendBackslash(char* path) { return AppendBackslashBounded(path, -1); }

bool AppendBackslashBounded(char* path, int size)
{
    if (!path || !*path) return false;
    const size_t len = std::strlen(path);
    if (path[len - 1] == '/') return true;
    if (size != -1 && static_cast<int64_t>(len) + 1 >= size) return false;
    path[len] = '/';
    path[len + 1] = '\0';
    return true;
}

bool RemoveTrailingBackslash(char* path)
{
    if (!path || !*path) return false;
    const size_t len = std::strlen(path);
    if (path[len - 1] == '/') path[len - 1] = '\0';
    return true;
}

void AppendBackslashCString(CString& path)
{
    // The original tests the last character only from the second one on: a one-character
    // string always gets a separator.
    if (!path.IsEmpty() && (path.GetLength() == 1 || path[path.GetLength() - 1] != '/')) path += '/';
}

void AppendBackslashYqString(YqOSAL::YqString& path)
{
    YqOSAL::AddTrailingBackslash(path);
}

void RemoveTrailingBackslashCString(CString& path)
{
    if (path.GetLength() >= 2 && path[path.GetLength() - 1] == '/') path.Delete(path.GetLength() - 1);
}

bool JoinPathBounded(char* out, const char* folder, const char* name)
{
    std::string joined = folder ? folder : "";
    if (!joined.empty() && joined.back() != '/' && name && *name) joined += '/';
    if (name) joined += name;
    if (joined.size() >= static_cast<size_t>(MAX_PATH))
    {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, joined.c_str(), joined.size() + 1);
    return true;
}

void GetProgramFolderFile(char* out, const char* name, const char* further)
{
    const std::string s = PathUtilsProgramFolderFile(name, further);
    PathUtilsCopyCut(out, s.c_str(), s.size(), MAX_PATH);
}

void GetProgramFolderFileString(YqOSAL::YqString& out, const char* name, const char* further)
{
    out = PathUtilsProgramFolderFile(name, further).c_str();
}

char* GetLastPathComponent(char* path)
{
    if (!path) return nullptr;
    size_t len = std::strlen(path);
    while (len > 0 && path[len - 1] == '/') path[--len] = '\0';
    char* sep = std::strrchr(path, '/');
    return sep ? sep + 1 : nullptr;
}

// The original also refused a two-character path (a bare drive "C:"); there are no drives
// here, and "/a" has the parent "/".
int GetParentFolderName(const char* path, char* out, int levels)
{
    if (levels <= 0 || !path || !out || !*path) return 0;
    size_t len = std::strlen(path);
    if (len >= static_cast<size_t>(MAX_PATH)) return 0;
    std::string cur(path, len);
    for (int i = 0; i < levels; ++i)
    {
        if (!cur.empty() && cur.back() == '/') cur.pop_back();
        const size_t sep = cur.rfind('/');
        if (sep == std::string::npos) return 0;
        cur.resize(sep + 1);
    }
    std::memcpy(out, cur.c_str(), cur.size() + 1);
    return 1;
}

char* SafeStrCopy(char* dest, const char* src, int size)
{
    if (!dest || !src) return nullptr;
    if (size > 0) PathUtilsCopyCut(dest, src, std::strlen(src), static_cast<size_t>(size));
    return dest;
}

char* StrCopyBounded(char* dest, const char* src, int size)
{
    if (!dest) return nullptr;
    if (size <= 0) return dest;
    if (!src) src = "";
    PathUtilsCopyCut(dest, src, std::strlen(src), static_cast<size_t>(size));
    return dest;
}

void StrCatBounded(char* dest, const char* src, int size)
{
    if (!dest || !src || size <= 0) return;
    const size_t len = strnlen(dest, static_cast<size_t>(size));
    if (static_cast<int64_t>(len) + 1 >= size) return;
    PathUtilsCopyCut(dest + len, src, std::strlen(src), static_cast<size_t>(size) - len);
}

const char* StrStrNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern) return nullptr;
    const size_t pl = std::strlen(pattern);
    for (const char* t = text;; ++t)
    {
        size_t i = 0;
        while (i < pl && t[i] && YqOSAL::MbEqualAsciiNoCase(t[i], pattern[i])) ++i;
        if (i == pl) return t;
        if (!*t) return nullptr;
    }
}

int ExtractQuotedText(const char* text, char* out, int size)
{
    if (!text) return 0;
    if (out && size > 0) out[0] = '\0';
    const char* open = std::strchr(text, '"');
    const int textLen = static_cast<int>(std::strlen(text));
    if (!open) return textLen;
    const char* begin = open + 1;
    const char* close = std::strchr(begin, '"');
    const size_t n = close ? static_cast<size_t>(close - begin) : std::strlen(begin);
    if (out && size > 0) PathUtilsCopyCut(out, begin, n, static_cast<size_t>(size));
    // Without a closing quote the next call starts at the end, never behind the terminator.
    return close ? static_cast<int>(close - text) + 2 : textLen;
}

namespace
{
std::atomic<FreeBytesProbe> g_freeBytesProbe{nullptr};
} // namespace

FreeBytesProbe SetFreeBytesProbeForTesting(FreeBytesProbe probe)
{
    return g_freeBytesProbe.exchange(probe);
}

int64_t FileSystemFreeBytes(const char* path)
{
    if (const FreeBytesProbe probe = g_freeBytesProbe.load(std::memory_order_acquire))
    {
        int64_t bytes = -1;
        if (probe(path, &bytes))
            return bytes;
    }
    if (!path || !path[0])
        return -1;
    std::string folder = path;
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    }
    struct statvfs st{};
    if (::statvfs(folder.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}
