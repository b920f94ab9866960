#include "formats/modules/companion/ZipModule.h"

#include "formats/modules/CompanionProtocol.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace companion_zip
{
namespace
{
namespace hc = halmora::companion;
constexpr int32_t kPath = 260;

// A zero-terminated path of at most 259 bytes at `p`; empty when it has no terminator.
std::string PathAt(const uint8_t* p)
{
    const void* end = std::memchr(p, 0, kPath);
    return end ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

std::string Resolve(const std::string& path, const std::string& cwd)
{
    if (path.empty() || path[0] == '/' || cwd.empty())
        return path;
    return cwd + "/" + path;
}

bool MakeFolders(const std::string& folder, const std::string& relative)
{
    size_t at = 0;
    while ((at = relative.find('/', at)) != std::string::npos)
    {
        const std::string dir = folder + "/" + relative.substr(0, at);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        ++at;
    }
    return true;
}

bool Extract(zip_t* archive, zip_uint64_t index, const char* name, const std::string& folder)
{
    if (!SafeMemberName(name))
        return false;
    const std::string relative = name;
    if (!MakeFolders(folder, relative))
        return false;
    if (!relative.empty() && relative.back() == '/')
        return true; // a folder entry: made above
    zip_file_t* in = zip_fopen_index(archive, index, 0);
    if (!in)
        return false;
    const std::string target = folder + "/" + relative;
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    char buffer[65536];
    zip_int64_t n = 0;
    while (ok && (n = zip_fread(in, buffer, sizeof buffer)) > 0)
        ok = write(fd, buffer, static_cast<size_t>(n)) == n;
    ok = ok && n == 0;
    if (fd >= 0 && close(fd) != 0)
        ok = false;
    zip_fclose(in);
    return ok;
}

// Extracts every member, or only `member`; true when everything asked for was written.
bool Unzip(const std::string& path, const std::string& folder, const char* member)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    bool ok = true, found = false;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!name || (member && std::strcmp(name, member) != 0))
            continue;
        found = true;
        ok = Extract(archive, static_cast<zip_uint64_t>(i), name, folder) && ok;
    }
    zip_discard(archive);
    return ok && (found || !member);
}
} // namespace

bool SafeMemberName(const char* name)
{
    if (!name || !name[0] || name[0] == '/' || std::strchr(name, '\\'))
        return false;
    const std::string s = name;
    size_t at = 0;
    while (at <= s.size())
    {
        const size_t end = s.find('/', at);
        const std::string part = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return true;
}

void Serve(uint32_t, uint32_t request, uint8_t* area, int32_t size)
{
    uint8_t* p = area + hc::kHeaderBytes;
    const int64_t room = size - hc::kHeaderBytes;
    hc::Put32(area, hc::kResult, 0);
    bool ok = false;
    switch (request)
    {
    case kBeginUnzip:
    case kBeginZip:
    case kCloseArchive: ok = true; break;
    case kUnzipAll:
        if (room >= 3 * kPath)
        {
            const std::string cwd = PathAt(p + 2 * kPath);
            ok = Unzip(Resolve(PathAt(p), cwd), Resolve(PathAt(p + kPath), cwd), nullptr);
        }
        break;
    case kUnzipFile:
        if (room >= 4 * kPath)
        {
            const std::string cwd = PathAt(p + 3 * kPath);
            const std::string member = PathAt(p + kPath);
            ok = !member.empty() && Unzip(Resolve(PathAt(p), cwd), Resolve(PathAt(p + 2 * kPath), cwd), member.c_str());
        }
        break;
    case kAddFiles:
    {
        if (room < 524)
            break;
        const uint32_t count = hc::Get32(p, 0);
        if (count > (room - 524) / kPath)
            break;
        const std::string cwd = PathAt(p + 264);
        const std::string path = Resolve(PathAt(p + 4), cwd);
        int error = 0;
        zip_t* archive = path.empty() ? nullptr : zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive)
            break;
        ok = true;
        for (uint32_t i = 0; i < count && ok; ++i)
        {
            const std::string name = PathAt(p + 524 + int64_t{i} * kPath);
            const std::string file = Resolve(name, cwd);
            // Relative names keep their folders inside the archive; others are stored by their own name.
            const std::string member = SafeMemberName(name.c_str()) ? name : name.substr(name.find_last_of('/') + 1);
            zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
            ok = source && !member.empty() && zip_file_add(archive, member.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
            if (!ok && source)
                zip_source_free(source);
        }
        if (ok)
            ok = zip_close(archive) == 0;
        else
            zip_discard(archive);
        break;
    }
    default: return;
    }
    hc::Put32(area, hc::kResult, ok ? 1 : 0);
}
} // namespace companion_zip
