// Shared by the driver table and the streams of the ACM stand-in.
#pragma once

#include "platform/acm/Acm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halmora::acm::detail
{
// A wave format with its extra bytes, as the drivers hand them out.
using FormatBytes = std::vector<BYTE>;

struct DriverInfo
{
    const char* shortName;
    const char* longName;
    const char* features;
    DWORD version;
    DWORD support;
    std::vector<WORD> tags;
};

const std::vector<DriverInfo>& Drivers();
// -1 for an id that names no driver.
int32_t DriverIndexOfId(HACMDRIVERID id);
HACMDRIVERID DriverIdOfIndex(int32_t index);
// -1 for a handle that is not open.
int32_t DriverIndexOfHandle(HACMDRIVER had);
const char* TagName(WORD tag);

// The format tag of a wave format, an extensible format by its sub-format.
WORD EffectiveTag(const WAVEFORMATEX* format);
bool IsPcmTag(WORD tag); // integer PCM or IEEE float
bool IsCodecTag(WORD tag);
// The bytes of a format record: 16 for PCM without extra size, else 18 plus its extra bytes.
DWORD FormatRecordSize(const WAVEFORMATEX* format);

// A plain PCM or float format.
FormatBytes MakePcmFormat(WORD tag, int32_t channels, int32_t rate, int32_t bits);
// The codec's format for these parameters (kbps for the MPEG tags); empty when the codec
// cannot encode them.
FormatBytes MakeCodecFormat(WORD tag, int32_t channels, int32_t rate, int32_t kbps);
// The standard formats of a tag.
std::vector<FormatBytes> StandardFormats(WORD tag);
// "44.100 kHz, 4 Bit, Stereo" and the like.
std::string FormatName(const WAVEFORMATEX* format);

// Whether `driver` (an index, -1 any) converts between the two formats; the driver used.
bool CanConvert(int32_t driver, const WAVEFORMATEX* source, const WAVEFORMATEX* destination, int32_t* used);
} // namespace halmora::acm::detail
