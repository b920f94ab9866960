#include "bounce/BounceInstall.h"

#include "bounce/BouncingIntern.h"
#include "platform/base/WinFormat.h"

namespace halmora::bounce
{
namespace
{
// A wave view rendered into its file: the whole view, through the bounce core.
ProjektInfo* BounceZezToWaveFile(ProjektInfo* zez, const seams::WaveViewRenderRequest& request)
{
    if (!zez || !request.targetPath || !request.targetPath[0])
        return nullptr;
    char fileName[MAX_PATH];
    Format(fileName, sizeof fileName, "%s", request.targetPath);
    uint64_t flags = kBounceNoRedraw | kBounceNoUndo | kBounceNoTake;
    if (request.flags & 0x1)
        flags |= kBounce8Bit;
    return BouncingIntern(zez, 1, 0, 0, 0, request.floatOutput, fileName, nullptr, 0, nullptr, 0, nullptr,
                          request.monoMode, flags, 0, -1, nullptr, nullptr, nullptr, nullptr);
}
} // namespace

seams::BounceServices ProvidedBounceServices()
{
    seams::BounceServices s{};
    s.bounceZezToWaveFile = &BounceZezToWaveFile;
    return s;
}

void InstallBounceServices() { seams::Install(ProvidedBounceServices()); }
} // namespace halmora::bounce
