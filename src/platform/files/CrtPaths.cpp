#include "platform/files/CrtPaths.h"

#include "platform/files/FileInternal.h"

#include "platform/base/Utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

struct PathParts
{
    std::string_view drive, dir, fname, ext;
};

PathParts SplitParts(std::string_view p)
{
    PathParts parts;
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
    {
        parts.drive = p.substr(0, 2);
        p.remove_prefix(2);
    }
    size_t lastSep = std::string_view::npos;
    for (size_t i = 0; i < p.size(); ++i)
        if (IsSeparator(p[i]))
            lastSep = i;
    const size_t nameStart = lastSep == std::string_view::npos ? 0 : lastSep + 1;
    parts.dir = p.substr(0, nameStart);
    std::string_view name = p.substr(nameStart);
    const size_t dot = name.rfind('.');
    parts.fname = dot == std::string_view::npos ? name : name.substr(0, dot);
    parts.ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    return parts;
}

// Copies a part, cut on a character boundary; false when it had to be cut.
bool CopyPart(char* out, size_t size, std::string_view part)
{
    if (!out || size == 0)
        return true;
    const size_t n = halmora::Utf8CutPoint(part.data(), std::min(part.size(), size - 1));
    if (n > 0) // an empty part may have no data at all
        std::memcpy(out, part.data(), n);
    out[n] = '\0';
    return n == part.size();
}
} // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    const PathParts parts = SplitParts(path ? path : "");
    CopyPart(drive, _MAX_DRIVE, parts.drive);
    CopyPart(dir, _MAX_DIR, parts.dir);
    CopyPart(fname, _MAX_FNAME, parts.fname);
    CopyPart(ext, _MAX_EXT, parts.ext);
}

int _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize, char* fname,
                 size_t fnameSize, char* ext, size_t extSize)
{
    auto clear = [&] {
        for (auto [out, size] : {std::pair{drive, driveSize}, {dir, dirSize}, {fname, fnameSize}, {ext, extSize}})
            if (out && size > 0)
                out[0] = '\0';
        return EINVAL;
    };
    if (!path || (!drive && driveSize) || (!dir && dirSize) || (!fname && fnameSize) || (!ext && extSize))
        return clear();
    const PathParts parts = SplitParts(path);
    const std::pair<char*, size_t> outs[] = {{drive, driveSize}, {dir, dirSize}, {fname, fnameSize}, {ext, extSize}};
    const std::string_view values[] = {parts.drive, parts.dir, parts.fname, parts.ext};
    for (int i = 0; i < 4; ++i)
        if (outs[i].first && values[i].size() + 1 > outs[i].second)
            return clear();
    for (int i = 0; i < 4; ++i)
        CopyPart(outs[i].first, outs[i].second, values[i]);
    return 0;
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    if (!path)
        return;
    std::string out;
    if (drive && *drive)
    {
        out += drive[0];
        out += ':';
    }
    if (dir && *dir)
    {
        out += dir;
        if (!IsSeparator(out.back()))
            out += std::strchr(dir, '\\') && !std::strchr(dir, '/') ? '\\' : '/';
    }
    if (fname)
        out += fname;
    if (ext && *ext)
    {
        if (*ext != '.')
            out += '.';
        out += ext;
    }
    CopyPart(path, _MAX_PATH, out);
}

int _access(const char* path, int mode)
{
    if (!path || (mode & ~6) != 0)
    {
        errno = EINVAL;
        return -1;
    }
    const halmora::files::ResolvedPath where = halmora::files::ResolvePath(path);
    if (!where.exists)
    {
        errno = ENOENT;
        return -1;
    }
    const int want = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
    return access(where.path.c_str(), want ? want : F_OK);
}

int _mkdir(const char* path)
{
    if (!path || !*path)
    {
        errno = ENOENT;
        return -1;
    }
    const halmora::files::ResolvedPath where = halmora::files::ResolvePath(path);
    if (where.exists)
    {
        errno = EEXIST;
        return -1;
    }
    return mkdir(where.path.c_str(), 0777);
}
