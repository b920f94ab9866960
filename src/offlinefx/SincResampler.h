// The windowed-sinc channel resampler of the offline processing: converts one channel of a
// track into another track by any ratio (not only those the polyphase converter's phase count
// allows). Every output is a band-limited interpolation of the input at its exact position
// (output m lies on input m / ratio, the first output on the first input): a Hamming-windowed
// sinc with its cutoff at 0.95 of the lower of the two Nyquist frequencies (lower for short
// kernels: the stopband begins at that Nyquist frequency), tabulated at a number of places per
// input sample and interpolated linearly between places. Five qualities choose
// the table size and the kernel length. Main thread (a long run shows the status-bar progress
// and stops when the continue flag of model/SampleCancel.h is cleared); it allocates per run.
#pragma once

#include <cstdint>

struct SampleInfo;

namespace halmora
{
// What a run of a quality uses. Qualities 1..5 give the table size A (places per input
// sample) and the kernel factor C: 256/14, 512/7, 1024/6, 2048/7, 4096/4; any other quality
// takes the A the last run used (process-wide; 1024 before the first run) and 14. Below
// 30000 Hz A is halved. The kernel length w: below 30000 Hz 2047 for A 2048, 1023 for 256, 511
// for 128, else 2A - 1; from 30000 Hz on 4095 for A 4096, 1023 for 256, else 2A - 1.
struct SincResampleGeometry
{
    int64_t outputs = 0;       // G = trunc(length x ratio + 0.5)
    int32_t tableSize = 0;     // A
    int32_t kernelFactor = 0;  // C
    int32_t kernelLength = 0;  // w
    int32_t zeroCrossings = 0; // sinc zero crossings on each side of an output: (w + 1) / C / 2
    int32_t blockInputs = 0;   // K: input samples read per block (fewer when the ratio is above 1)
};

// The geometry of a run over `length` input samples; false for a length below 0 or a ratio
// outside 1/512..512. A valid quality becomes the process-wide "last used" one.
bool SincResampleGeometryOf(int64_t length, double ratio, int32_t sampleRate, int32_t quality,
                            SincResampleGeometry* out);

// Converts `length` samples of one channel of `source`, from frame sourceStart on, into
// `destination` from frame destinationStart on: G outputs (see the geometry), as many as the
// destination holds. A channel is value index frame x step + offset (step 2 with offset 0 or
// 1 for the channels of an interleaved track, else step 1 and offset 0). Values pass in the
// 16-bit processing scale, so the tracks may differ in format; 8- and 16-bit destinations clip.
// sampleRate (of the source) chooses the rate range of the quality table. progressCount > 0
// shows the status-bar progress of run progressIndex of progressCount runs of this length.
// Returns 1 when it ran (also when the continue flag stopped it: what was written stays), 0
// when the arguments are not usable, a sample pointer could not be created or memory is short
// (nothing written then).
int32_t ResampleChannelSinc(SampleInfo* source, SampleInfo* destination, int32_t progressIndex, int32_t progressCount,
                            int64_t length, int64_t sourceStart, int64_t destinationStart, double ratio,
                            int32_t sampleRate, int32_t quality, int32_t step, int32_t offset);
} // namespace halmora
