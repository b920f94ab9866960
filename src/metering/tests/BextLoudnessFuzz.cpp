// The loudness fields of a "bext" chunk as a file gives them: any five values load (unless all
// are 0), format as text, and store back to themselves (within one hundredth, clamped to ±9999).
#include "metering/OfflineLoudnessMeter.h"
#include "model/records/SiExtension.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    BroadcastRecord bext{};
    SHORT fields[5];
    std::memcpy(fields, data, sizeof fields);
    bext.LoudnessValue = fields[0];
    bext.LoudnessRange = fields[1];
    bext.MaxTruePeakLevel = fields[2];
    bext.MaxMomentaryLoudness = fields[3];
    bext.MaxShortTermLoudness = fields[4];
    std::string text;
    halmora::FormatBextLoudnessText(&text, bext, size % 2 == 1);
    halmora::LoudnessResults results;
    if (!halmora::LoadBextLoudness(bext, &results))
    {
        if (std::any_of(fields, fields + 5, [](SHORT v) { return v != 0; }))
            std::abort();
        return 0;
    }
    BroadcastRecord again{};
    halmora::StoreBextLoudness(&again, results);
    const SHORT restored[5] = {again.LoudnessValue, again.LoudnessRange, again.MaxTruePeakLevel,
                               again.MaxMomentaryLoudness, again.MaxShortTermLoudness};
    for (int i = 0; i < 5; ++i)
        if (std::abs(restored[i] - std::clamp<int>(fields[i], -9999, 9999)) > 1)
            std::abort();
    return 0;
}
