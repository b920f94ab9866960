// Correcting a project's programme loudness with its master volume, from a measurement or from
// the protocol of a bounce: the model half of the loudness results dialog. Main thread.
#pragma once

#include "metering/LoudnessProtocol.h"

struct ProjektInfo;
struct SampleInfo;
struct MixerChannel;

namespace halmora
{
// 10^(−(L(I) − target) / 20), or 1 when the measurement lies 70 LU or more under the target
// (silence included).
float MasterCorrectionGain(double integratedPower, double targetLufs);

// Brings the integrated loudness I0 to the target with the master volume (a surround master bus
// takes the gain on its channels, the stereo master then follows the second stream's I1).
// track is not used. Returns whether a volume was changed; the project change notification
// fires in any case (not for a null project).
bool CorrectLoudnessWithMasterVolume(ProjektInfo* project, SampleInfo* track, double integrated, double targetLufs,
                                     double secondIntegrated);
// The correction from a bounce's protocol: target and I0 from project 0 stream 0, I1 from
// stream 1 (0 when missing or silent).
bool CorrectProjectLoudnessFromProtocol(ProjektInfo* project, const LoudnessProtocolList& list);

// Neighbours not built yet: the mixer's master-volume scaling (true when it scaled) and the
// surround master bus (true when the project has one; its extra channels are scaled and
// panFlag10 tells whether the stereo master follows the scaled second stream).
bool ScaleMasterVolume(MixerChannel* master, float leftGain, float rightGain, ProjektInfo* project);
bool ScaleSurroundMasterBus(ProjektInfo* project, float gain, bool* panFlag10);
} // namespace halmora
