// The feeds through which the audio threads hand their blocks to the two metering engines: the
// playback engine (a unit's output or one track of the played project) and the recording engine
// (the record unit's input). They never wait, lock or allocate: a new ring format, a reset or a
// mode change is recorded and applied by the engine's Refresh on the main thread. Each returns
// the frames written, 0 when nothing was fed (always 0 while no meter shows the engine).
#pragma once

#include "model/store/seams/MeteringServices.h"

#include <cstdint>

struct ProjektInfo;
struct RecordUnit;

namespace halmora
{
// A played block of a unit. track -1: the unit's output, fed when it is the selected output pair
// or, with none selected, the master output; track >= 0: fed when it is the selected track.
// format -1: the unit's render format (its sampleFormat).
int32_t VisuFeedPlayUnit(const seams::MeterPlayUnit* unit, const void* data, int32_t frames, int32_t track,
                         int32_t offset, int64_t position, int32_t format);
// A rendered block of the document's output in plain floats (full scale 1.0), delivered up to
// the newest frame.
int32_t VisuFeedDocumentOutput(const ProjektInfo* project, const float* data, int32_t frames, int32_t channels);
// A recorded block of bytes in the unit's format. track >= 0: the monitored track, whose meter
// on the playback engine shows the input while nothing plays. feedsEngine: this unit's blocks
// go to the recording engine (the lead unit or unit 0).
int32_t VisuFeedRecordUnit(RecordUnit* unit, const uint8_t* data, int32_t bytes, int32_t track, bool feedsEngine);
} // namespace halmora
