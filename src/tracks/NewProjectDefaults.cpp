#include "tracks/NewProjectDefaults.h"

#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"
#include "model/store/seams/RecordingServices.h"
#include "tracks/InternalProjects.h"

#include <optional>

namespace halmora::tracks
{
namespace
{
std::optional<DWORD>& NewZezFlagsValue()
{
    static std::optional<DWORD> value;
    return value;
}
} // namespace

DWORD GetNewZezFlags()
{
    std::optional<DWORD>& value = NewZezFlagsValue();
    if (!value)
        value = static_cast<DWORD>(
            model::ReadSettingsInt("", "Factors", "NewZezFlags", static_cast<int32_t>(kNewZezFlagsDefault)));
    return *value;
}

void SetNewZezFlags(DWORD flags) { NewZezFlagsValue() = flags; }

void ForgetNewZezFlags() { NewZezFlagsValue().reset(); }

int32_t TimeFormatFromNewZezFlags(DWORD flags, int32_t smpteType)
{
    if (flags & NewZezTimeMilliseconds)
        return 2;
    if (flags & (NewZezTimeSmpte | 0x8 | 0x10))
    {
        switch (smpteType)
        {
        case 2: return 16;
        case 3: return 14;
        case 5: return 12;
        case 6: return 15;
        case 7: return 20;
        default: return 13;
        }
    }
    if (flags & NewZezTimeBars)
        return 6;
    if (flags & NewZezTimeSamples)
        return 1;
    if (flags & NewZezTimeCd)
        return 7;
    if (flags & NewZezTimeSmpteMs)
        return 9;
    if (flags & NewZezTimeFeet16)
        return 10;
    if (flags & NewZezTimeFeet35)
        return 11;
    if (flags & NewZezTimeHms)
        return 17;
    return 7;
}

int32_t GetNewProjectTimeFormat()
{
    if (const ProjektInfo* defaults = GetDefaultProject(LoadLoadedOnly))
        return defaults->pi_TimeUnit;
    const DWORD flags = GetNewZezFlags();
    int32_t smpteType = 0;
    if (flags & (NewZezTimeSmpte | 0x8 | 0x10))
    {
        SyncSettings sync{};
        seams::Recording().copySyncSettings(&sync);
        smpteType = sync.ss_Type;
    }
    return TimeFormatFromNewZezFlags(flags, smpteType);
}
} // namespace halmora::tracks
