#include "arranger/ArrangerInstall.h"

#include "arranger/model/Crossfades.h"
#include "arranger/MoveFollowUp.h"
#include "arranger/MoveSteps.h"
#include "arranger/Ripple.h"
#include "arranger/model/Snapping.h"
#include "arranger/Solo.h"

namespace halmora::arranger
{
namespace
{
// A loaded project: the working fade lengths of its tracks and the implicit mutes of its solos.
void InProjectLoaded(ProjektInfo* projekt)
{
    UpdateProjectCrossfades(projekt);
    UpdateSoloState(projekt, false, false);
}
} // namespace

seams::ArrangerServices ProvidedArrangerServices()
{
    seams::ArrangerServices s{};
    s.projectLoaded = InProjectLoaded;
    s.applyRippleMode = ApplyRippleMode;
    s.finishObjectMove = [](ProjektInfo* projekt, PlayListEntry* reference, int64_t delta) {
        return FinishObjectMove(projekt, reference, false, delta, nullptr);
    };
    return s;
}

void InstallArrangerServices()
{
    seams::Install(ProvidedArrangerServices());
    LoadMoveStepSettings();
}
} // namespace halmora::arranger
