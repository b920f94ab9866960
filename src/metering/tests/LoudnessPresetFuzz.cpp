// The loudness and normalisation preset reader on any bytes: never a crash, and what it reads
// writes and reads back to the same record.
#include "metering/LoudnessSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace halmora;
    const std::string text(reinterpret_cast<const char*>(data), size);
    LoudnessSettings settings;
    if (!ReadLoudnessSettingsXml(text, &settings))
        return 0;
    const std::string written = WriteLoudnessSettingsXml(settings, true);
    LoudnessSettings back;
    if (!ReadLoudnessSettingsXml(written, &back))
        std::abort();
    // Compared as written text: a value that is not a number (NaN) is still the same value.
    if (WriteLoudnessSettingsXml(back, true) != written)
        std::abort();
    return 0;
}
