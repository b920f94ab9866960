#include "model/tracks/TrackLike.h"

#include "model/records/NewProjekt.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/SampleLife.h"

namespace halmora::model
{
SampleInfo* CreateTrackLike(ProjektInfo* projekt, SampleInfo* templateTrack)
{
    NewSample request{};
    request.ns_Length = templateTrack ? templateTrack->si_Length : 10;
    request.ns_Bits = templateTrack ? templateTrack->si_Bits : 16;
    request.ns_Flags = SI_MEM_RAM | SI_LENGTH_ONLY;
    return CreateSample(projekt, &request, nullptr, 0);
}
} // namespace halmora::model
