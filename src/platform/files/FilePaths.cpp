// Path lookup ignoring case, name matching, times and the path functions.
#include "platform/files/FileApi.h"
#include "platform/files/FileInternal.h"
#include "platform/files/LastError.h"

#include "platform/base/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace halmora::files
{
namespace
{
char32_t FoldCodePoint(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    return c;
}

// UTF-8 decoded and folded; a byte that is not UTF-8 stands for itself.
std::u32string FoldUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k)
        {
            const unsigned char t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        if (!ok)
        {
            out.push_back(0x110000 + b); // outside Unicode: equal only to the same byte
            ++i;
            continue;
        }
        out.push_back(FoldCodePoint(c));
        i += static_cast<size_t>(len);
    }
    return out;
}

bool GlobMatch(const std::u32string& p, const std::u32string& n)
{
    size_t pi = 0, ni = 0, starP = std::u32string::npos, starN = 0;
    while (ni < n.size())
    {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni]))
            ++pi, ++ni;
        else if (pi < p.size() && p[pi] == U'*')
            starP = pi++, starN = ni;
        else if (starP != std::u32string::npos)
            pi = starP + 1, ni = ++starN;
        else
            return false;
    }
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}

// Copies text into a caller's buffer with the original's size rules.
DWORD CopyOutPath(const std::string& text, LPSTR buffer, DWORD size)
{
    if (text.size() + 1 > size || !buffer)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
} // namespace

std::string JoinPathPart(const std::string& base, std::string_view name)
{
    if (base.empty())
        return std::string(name);
    if (base.back() == '/')
        return base + std::string(name);
    return base + "/" + std::string(name);
}

std::u32string FoldedName(std::string_view name)
{
    return FoldUtf8(name);
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a == b || FoldUtf8(a) == FoldUtf8(b);
}

bool MatchFilePattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    const std::u32string n = FoldUtf8(name);
    if (GlobMatch(FoldUtf8(pattern), n))
        return true;
    // "name.*" also matches "name", and "*." matches names without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return GlobMatch(FoldUtf8(pattern.substr(0, pattern.size() - 2)), n);
    if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string_view::npos)
        return GlobMatch(FoldUtf8(pattern.substr(0, pattern.size() - 1)), n);
    return false;
}

std::string_view LastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void SetLastErrorFromErrno(int err)
{
    DWORD e = ERROR_ACCESS_DENIED;
    switch (err)
    {
    case 0: e = ERROR_SUCCESS; break;
    case ENOENT: e = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: e = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EISDIR: e = ERROR_ACCESS_DENIED; break;
    case EROFS: e = ERROR_WRITE_PROTECT; break;
    case EEXIST: e = ERROR_ALREADY_EXISTS; break;
    case ENOSPC:
    case EDQUOT: e = ERROR_DISK_FULL; break;
    case EMFILE:
    case ENFILE: e = ERROR_TOO_MANY_OPEN_FILES; break;
    case ENAMETOOLONG: e = ERROR_FILENAME_EXCED_RANGE; break;
    case EBUSY: e = ERROR_BUSY; break;
    case ENOTEMPTY: e = ERROR_DIR_NOT_EMPTY; break;
    case EXDEV: e = ERROR_NOT_SAME_DEVICE; break;
    case EINVAL: e = ERROR_INVALID_PARAMETER; break;
    case EBADF: e = ERROR_INVALID_HANDLE; break;
    case ENOMEM: e = ERROR_NOT_ENOUGH_MEMORY; break;
    case ELOOP: e = ERROR_CANT_RESOLVE_FILENAME; break;
    case EIO: e = ERROR_READ_FAULT; break;
    default: break;
    }
    SetLastError(e);
}

ResolvedPath ResolvePath(std::string_view path)
{
    ResolvedPath r;
    r.path = std::string(path);
    struct stat st;
    if (r.path.empty())
        return r;
    if (lstat(r.path.c_str(), &st) == 0)
    {
        r.exists = r.parentExists = true;
        return r;
    }
    std::vector<std::string_view> parts;
    for (size_t i = 0; i < path.size();)
    {
        const size_t slash = path.find('/', i);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > i)
            parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    std::string base = path.front() == '/' ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k)
    {
        const bool last = k + 1 == parts.size();
        std::string candidate = JoinPathPart(base, parts[k]);
        if (lstat(candidate.c_str(), &st) == 0)
        {
            base = std::move(candidate);
            continue;
        }
        std::string found;
        if (DIR* dir = opendir(base.empty() ? "." : base.c_str()))
        {
            // The smallest matching name, so that the choice does not depend on the folder's order.
            while (const dirent* e = readdir(dir))
                if (NamesEqualIgnoringCase(e->d_name, parts[k]) && (found.empty() || found > e->d_name))
                    found = e->d_name;
            closedir(dir);
        }
        if (found.empty())
        {
            if (last)
            {
                r.parentExists = true;
                r.path = std::move(candidate);
                if (!path.empty() && path.back() == '/')
                    r.path += '/';
            }
            return r;
        }
        base = JoinPathPart(base, found);
    }
    if (!path.empty() && path.back() == '/')
        base += '/';
    r.path = std::move(base);
    r.exists = r.parentExists = lstat(r.path.c_str(), &st) == 0;
    return r;
}

// FILETIME counts 100 ns since 1601-01-01.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;

FILETIME FileTimeFromTimespec(const timespec& t)
{
    const int64_t v = std::max<int64_t>(0, kFileTimeUnixEpoch + static_cast<int64_t>(t.tv_sec) * 10000000LL +
                                                 static_cast<int64_t>(t.tv_nsec) / 100);
    return FILETIME{static_cast<DWORD>(static_cast<uint64_t>(v) & 0xFFFFFFFFu),
                    static_cast<DWORD>(static_cast<uint64_t>(v) >> 32)};
}

timespec TimespecFromFileTime(const FILETIME& ft)
{
    const int64_t v = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
                      kFileTimeUnixEpoch;
    int64_t sec = v / 10000000LL;
    int64_t rest = v % 10000000LL;
    if (rest < 0)
        rest += 10000000LL, --sec;
    timespec t{};
    t.tv_sec = static_cast<time_t>(sec);
    t.tv_nsec = static_cast<decltype(t.tv_nsec)>(rest * 100);
    return t;
}

DWORD AttributesFromStat(const struct stat& st, std::string_view name, bool isLink)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name.front() == '.' && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    if (isLink)
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
    return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}
} // namespace halmora::files

using namespace halmora::files;

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return CopyOutPath(path, lpBuffer, nBufferLength);
}

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (!lpFileName || !*lpFileName)
    {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string in = lpFileName;
    if (in.front() != '/')
    {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
        {
            SetLastErrorFromErrno(errno);
            return 0;
        }
        in = std::string(cwd) + "/" + in;
    }
    // Lexical clean-up: "." and empty components vanish, ".." removes its parent.
    std::vector<std::string> parts;
    for (size_t i = 0; i < in.size();)
    {
        const size_t slash = std::min(in.find('/', i), in.size());
        const std::string part = in.substr(i, slash - i);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        i = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    const bool endsInSlash = in.back() == '/' && !parts.empty();
    if (out.empty() || endsInSlash)
        out += "/";
    const DWORD r = CopyOutPath(out, lpBuffer, nBufferLength);
    if (lpFilePart && r == out.size())
        *lpFilePart = out.back() == '/' ? nullptr : lpBuffer + out.rfind('/') + 1;
    return r;
}

DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer)
{
    if (!lpszShortPath)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const ResolvedPath r = ResolvePath(lpszShortPath);
    if (!r.exists)
    {
        SetLastError(r.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOutPath(r.path, lpszLongPath, cchBuffer);
}

DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer)
{
    return GetLongPathNameA(lpszLongPath, lpszShortPath, cchBuffer);
}

namespace
{
DWORD PathNameWide(LPCWSTR in, LPWSTR out, DWORD size)
{
    if (!in)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string narrow = halmora::Utf16ToUtf8(std::u16string_view(in, halmora::Utf16Length(in)));
    const ResolvedPath r = ResolvePath(narrow);
    if (!r.exists)
    {
        SetLastError(r.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const std::u16string wide = halmora::Utf8ToUtf16(r.path);
    if (wide.size() + 1 > size || !out)
        return static_cast<DWORD>(wide.size() + 1);
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(wide.size());
}
} // namespace

DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer)
{
    return PathNameWide(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer)
{
    return PathNameWide(lpszLongPath, lpszShortPath, cchBuffer);
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string folder = ResolvePath(lpPathName).path;
    const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    auto makeName = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return JoinPathPart(folder, prefix + hex + ".TMP");
    };
    auto copyOut = [&](const std::string& name) {
        if (name.size() >= static_cast<size_t>(MAX_PATH))
        {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return false;
        }
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    if (uUnique != 0)
        return copyOut(makeName(uUnique)) ? (uUnique & 0xFFFFu) : 0;

    // Numbers 1..0xFFFF from a random start, the first free one is created.
    std::random_device rd;
    const UINT start = rd() % 0xFFFFu;
    for (UINT k = 0; k < 0xFFFFu; ++k)
    {
        const UINT n = (start + k) % 0xFFFFu + 1;
        const std::string name = makeName(n);
        const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            close(fd);
            if (!copyOut(name))
            {
                unlink(name.c_str());
                return 0;
            }
            return n;
        }
        if (errno != EEXIST)
        {
            SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

