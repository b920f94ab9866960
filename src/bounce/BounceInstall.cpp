#include "bounce/BounceInstall.h"

#include "bounce/BounceResult.h"
#include "bounce/BouncingIntern.h"
#include "devices/DeviceOptions.h"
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
    // The wave view takes the file in itself (its object, its markers): the result gets no
    // markers, no take range and no object or project of the generation options.
    uint64_t flags = kBounceNoRedraw | kBounceNoUndo | kBounceNoTake | kBounceFreeMarkers;
    if (request.flags & 0x1)
        flags |= kBounce8Bit;
    const uint32_t generation = GetOptionWord(2) & (kFlags2NewProjectWithResult | kFlags2InsertResultAsObject);
    SetOptionBits(2, generation, false);
    ProjektInfo* result = BouncingIntern(zez, 1, 0, 0, 0, request.floatOutput, fileName, nullptr, 0, nullptr, 0,
                                         nullptr, request.monoMode, flags, 0, -1, nullptr, nullptr, nullptr, nullptr);
    SetOptionBits(2, generation, true);
    return result;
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
