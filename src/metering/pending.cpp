// Neighbours of the loudness tools that are not built yet. Each logs once and returns the
// neutral value its callers rely on.
#include "metering/LoudnessCorrection.h"
#include "metering/LoudnessNormalization.h"
#include "metering/LoudnessProject.h"
#include "metering/LoudnessRangeControl.h"
#include "metering/MeasureLoudness.h"
#include "platform/base/Pending.h"

namespace halmora
{
// Needs: the surround speaker settings of the project (GetSurroundSpeakerSettings) and
// AbbreviateName. Until then a project counts as one without a layout.
bool LoudnessSpeakerName(ProjektInfo*, int32_t, std::string*)
{
    HALMORA_PENDING("GetSurroundSpeakerSettings (loudness channel names)");
    return false;
}

// Needs: the object bounce (BounceObjectToFile) and the loading of its file as a project. Until
// then an object is measured from its source without its effects.
ProjektInfo* RenderObjectToTempProject(PlayListEntry*, bool, LoudnessProgress*)
{
    HALMORA_PENDING("RenderObjectToTempProject");
    return nullptr;
}

void CloseTempProject(ProjektInfo*) { HALMORA_PENDING("CloseTempProject"); }

// Needs: the master's built-in limiter (effect 246) and its effect section. Until then a run
// that asks for the limiter changes nothing on the master.
void SetupMasterLimiter(ProjektInfo*) { HALMORA_PENDING("SetupMasterLimiter"); }

// Needs: the objects' range-control effects (247 gain curve, 237 dynamics). Until then a range
// action computes its curve or compressor set-up but writes nothing, and reports no change.
void BypassRangeControlEffect(PlayListEntry*, int32_t) { HALMORA_PENDING("Range-control effect bypass"); }

bool WriteLraControlEffect(PlayListEntry*, const std::vector<double>&, PlayListEntry*, double, double, double, double,
                           bool)
{
    HALMORA_PENDING("Range-control effect 247 and its LRA Control Curve");
    return false;
}

bool WriteLraCompressorEffect(PlayListEntry*, const LraCompressorSettings&)
{
    HALMORA_PENDING("Dynamics effect 237 of the range control");
    return false;
}
// Needs: the mixer's master-volume scaling (fader refresh, peak reset, modified mark). Until
// then a loudness correction changes no volume and says so.
bool ScaleMasterVolume(MixerChannel*, float, float, ProjektInfo*)
{
    HALMORA_PENDING("ScaleMasterVolume");
    return false;
}

// Needs: the surround master bus (its extra channels and pan record). Until then every project
// counts as one without it.
bool ScaleSurroundMasterBus(ProjektInfo*, float, bool*)
{
    HALMORA_PENDING("Surround master bus (loudness correction)");
    return false;
}
} // namespace halmora
