#include "formats/InfoZip.h"

#include "formats/modules/CompanionProtocol.h"

#include <cstring>
#include <unistd.h>

namespace infozip_detail
{
constexpr uint32_t kModule = 18;
constexpr uint32_t kUnzipAll = 76;
constexpr uint32_t kUnzipFile = 77;
constexpr uint32_t kCloseArchive = 78;
constexpr uint32_t kBeginUnzip = 79;
constexpr uint32_t kBeginZip = 80;
constexpr uint32_t kAddFiles = 81;
constexpr size_t kPath = 260;

bool PutPath(uint8_t* slot, const char* path)
{
    const size_t n = path ? std::strlen(path) : 0;
    if (n >= kPath)
        return false;
    std::memset(slot, 0, kPath);
    if (n)
        std::memcpy(slot, path, n);
    return true;
}

bool CurrentFolder(char (&folder)[kPath])
{
    return getcwd(folder, sizeof folder) != nullptr;
}
} // namespace infozip_detail

namespace izd = infozip_detail;

CInfoZip::~CInfoZip()
{
    if (bound_)
        CloseArchive();
}

uint32_t CInfoZip::Begin(uint32_t request)
{
    if (!client_.Create(0) || !client_.Open(izd::kModule))
        return 0;
    bound_ = true;
    uint32_t result = 0;
    client_.Call(request, &result);
    return result;
}

uint32_t CInfoZip::BeginUnzip() { return Begin(izd::kBeginUnzip); }
uint32_t CInfoZip::BeginZip() { return Begin(izd::kBeginZip); }

// Sends `count` paths in 260-byte slots followed by the current folder.
uint32_t CInfoZip::Send(uint32_t request, const char* const* paths, int32_t count)
{
    if (!bound_)
        return 0;
    char cwd[izd::kPath];
    if (!izd::CurrentFolder(cwd))
        return 0;
    std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
    uint8_t* payload = client_.GetRequestBuffer(static_cast<int32_t>((count + 1) * izd::kPath), nullptr);
    if (!payload)
        return 0;
    for (int32_t i = 0; i < count; ++i)
        if (!izd::PutPath(payload + i * izd::kPath, paths[i]))
            return 0;
    izd::PutPath(payload + count * izd::kPath, cwd);
    uint32_t result = 0;
    return client_.Call(request, &result) ? result : 0;
}

uint32_t CInfoZip::UnzipAll(const char* archive, const char* folder)
{
    const char* paths[] = {archive, folder};
    return Send(izd::kUnzipAll, paths, 2);
}

uint32_t CInfoZip::UnzipFile(const char* archive, const char* member, const char* folder)
{
    const char* paths[] = {archive, member, folder};
    return Send(izd::kUnzipFile, paths, 3);
}

uint32_t CInfoZip::AddFiles(const char* archive, const char* const* names, int32_t count)
{
    if (!bound_ || count < 0 || (count > 0 && !names))
        return 0;
    char cwd[izd::kPath];
    if (!izd::CurrentFolder(cwd))
        return 0;
    const int64_t bytes = int64_t{count} * static_cast<int64_t>(izd::kPath) + 524;
    if (bytes >= halmora::companion::kAreaLimit)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
    uint8_t* payload = client_.GetRequestBuffer(static_cast<int32_t>(bytes), nullptr);
    if (!payload)
        return 0;
    halmora::companion::Put32(payload, 0, static_cast<uint32_t>(count));
    if (!izd::PutPath(payload + 4, archive) || !izd::PutPath(payload + 264, cwd))
        return 0;
    for (int32_t i = 0; i < count; ++i)
        if (!izd::PutPath(payload + 524 + i * izd::kPath, names[i]))
            return 0;
    uint32_t result = 0;
    return client_.Call(izd::kAddFiles, &result) ? result : 0;
}

uint32_t CInfoZip::CloseArchive()
{
    if (!bound_)
        return 0;
    uint32_t result = 0;
    client_.Call(izd::kCloseArchive, &result);
    return result;
}
