#include "formats/modules/companion/Sd2Query.h"

#include "formats/modules/CompanionProtocol.h"
#include "formats/modules/ResourceFork.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/xattr.h>

namespace companion_sd2
{
namespace
{
namespace hc = halmora::companion;
constexpr size_t kForkLimit = 16 << 20;


std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() + n <= kForkLimit)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}
} // namespace

void Serve(uint32_t request, uint8_t* area, int32_t size)
{
    uint8_t* p = area + hc::kHeaderBytes;
    hc::Put32(area, hc::kResult, 0);
    if (request == kReady)
    {
        hc::Put32(area, hc::kResult, 1);
        return;
    }
    if (request != kQuery || size - hc::kHeaderBytes < 272 || !std::memchr(p, 0, 260))
        return;
    const std::string path(reinterpret_cast<const char*>(p));
    const size_t slash = path.find_last_of('/');
    const std::string companion = slash == std::string::npos ? "._" + path
                                                             : path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
    std::vector<uint8_t> fork = resource_fork::ForkFromAppleDouble(ReadFile(companion));
    if (fork.empty())
    {
        const ssize_t n = getxattr(path.c_str(), "com.apple.ResourceFork", nullptr, 0);
        if (n > 0 && static_cast<size_t>(n) <= kForkLimit)
        {
            fork.resize(static_cast<size_t>(n));
            if (getxattr(path.c_str(), "com.apple.ResourceFork", fork.data(), fork.size()) != n)
                fork.clear();
        }
    }
    resource_fork::Sd2Format format;
    if (!resource_fork::FormatFromResourceFork(fork, format))
        return;
    hc::Put32(p, 260, static_cast<uint32_t>(format.channels));
    hc::Put32(p, 264, static_cast<uint32_t>(format.sampleRate));
    hc::Put32(p, 268, static_cast<uint32_t>(format.sampleSize));
    hc::Put32(area, hc::kResult, 1);
}
} // namespace companion_sd2
