// The overview values and level figures of recorded blocks: one value (or a maximum and
// minimum pair) per 128 frames and channel for the take's overview, the block peak for the
// meters, and an activity figure (how much of the block is loud) for the silence detection.
// Float peaks are reported on the 16-bit scale of the meters: full scale reads 32512 (256 x 127).
//
// Threads: any; they keep no state and allocate nothing.
#pragma once

#include <cstdint>

struct RecordUnit;
struct SampleInfo;

// Every builder: (overview sample or null, input samples, output values, n input samples over
// all channels, activity out or null). The overview sample's minimum/maximum pair flag makes
// each group two values (maximum first). The mono builders return the block peak; the stereo
// builders return 0 and write the left and right peaks into *first and *second.
int32_t BuildRecordPeaksMonoFloat(const SampleInfo* overview, const float* in, float* out, int32_t n,
                                  int32_t* activity);
int32_t BuildRecordPeaksMonoFloat16(const SampleInfo* overview, const float* in, int16_t* out, int32_t n,
                                    int32_t* activity);
void BuildRecordPeaksStereoFloat(const SampleInfo* overview, const float* in, float* out, int32_t n,
                                 int16_t* first, int16_t* second, int32_t* activity);
void BuildRecordPeaksStereoFloat16(const SampleInfo* overview, const float* in, int16_t* out, int32_t n,
                                   int16_t* first, int16_t* second, int32_t* activity);
int32_t BuildRecordPeaksMono16(const SampleInfo* overview, const int16_t* in, int16_t* out, int32_t n,
                               int32_t* activity);
void BuildRecordPeaksStereo16(const SampleInfo* overview, const int16_t* in, int16_t* out, int32_t n,
                              int16_t* first, int16_t* second, int32_t* activity);

// The left and right peak (16-bit scale) of an interleaved stereo block in the unit's device
// format (0 16-bit, 4 24-bit packed, 5 32-bit); nothing for other formats or no bytes.
void MeasureStereoBlockPeaks(const RecordUnit* unit, const uint8_t* data, int32_t bytes, int32_t* first,
                             int32_t* second);
// Interleaved 16-bit stereo into two mono buffers.
void SplitStereo16Block(const uint8_t* data, int16_t* first, int16_t* second, int32_t bytes);
// Packed 24-bit samples to their upper 16 bits.
void Pack24To16(int16_t* out, const uint8_t* in, int32_t bytes);

// A float sample as a saturated 16-bit overview value (x 32767, truncated).
int16_t RecordPeakFloatTo16(float value);
