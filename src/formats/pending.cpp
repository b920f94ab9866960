// Neighbours of the format layer that are not built yet. Each logs once and does what its
// callers rely on meanwhile: integer writes without dither, no loudness, no CD track ISRC, no
// peak file, no disk cache, no time-stamped range, every feature at its default.
#include "formats/FormatsNeighbours.h"
#include "formats/FormatsPending.h"

#include "platform/base/Pending.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora::formats::pending
{
namespace
{
int32_t PendingRound(float v, float scale, float low, float high)
{
    return static_cast<int32_t>(std::lrint(std::clamp(v * scale, low, high)));
}
} // namespace

void* PrepareOutputDithers(int32_t, int32_t, int32_t)
{
    HALMORA_PENDING("PrepareOutputDithers");
    return nullptr;
}
void FreeOutputDithers(void*) { HALMORA_PENDING("FreeOutputDithers"); }
void FloatTo16(void*, int16_t* destination, const float* source, int32_t count, uint32_t)
{
    HALMORA_PENDING("FloatTo16BitDithered");
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<int16_t>(PendingRound(source[i], 32768.0f, -32768.0f, 32767.0f));
}
void FloatTo24(void*, uint8_t* destination, const float* source, int32_t count, uint32_t)
{
    HALMORA_PENDING("FloatTo24BitDithered");
    for (int32_t i = 0; i < count; ++i)
    {
        const auto v = static_cast<uint32_t>(PendingRound(source[i], 8388608.0f, -8388608.0f, 8388607.0f));
        destination[3 * i] = static_cast<uint8_t>(v);
        destination[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        destination[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
}
void FloatTo32(void*, int32_t* destination, const float* source, int32_t count, uint32_t)
{
    HALMORA_PENDING("FloatTo32BitDithered");
    for (int32_t i = 0; i < count; ++i)
    {
        const double v = std::clamp(static_cast<double>(source[i]) * 2147483648.0, -2147483648.0, 2147483647.0);
        destination[i] = static_cast<int32_t>(std::llrint(v));
    }
}

void SetProjectLength(ProjektInfo*, int64_t) { HALMORA_PENDING("SetProjectLength"); }
void NotifyProjectChanged(ProjektInfo*, int32_t) { HALMORA_PENDING("NotifyProjectChanged"); }
int64_t TimestampRangePosition(ProjektInfo*, int64_t*)
{
    HALMORA_PENDING("GetTimestampRangePosition");
    return -1;
}
ProjektInfo* FindProjektByPath(const char*)
{
    HALMORA_PENDING("FindProjektByName");
    return nullptr;
}

bool IsFeatureEnabled(int32_t feature)
{
    HALMORA_PENDING("IsFeatureEnabled");
    return feature == 42; // the ISRC field is on by default, the others off
}
bool BatchAnyFormat()
{
    HALMORA_PENDING("Batch any-format flag");
    return false;
}
void R64mWriterId(BYTE id[16])
{
    HALMORA_PENDING("GetR64mWriterId");
    static constexpr BYTE kProgramId[16] = {'H', 'a', 'l', 'm', 'o', 'r', 'a', ' ', 'r', '6', '4', 'm', 0, 0, 0, 1};
    std::memcpy(id, kProgramId, 16);
}

int32_t GetIniInt(const char*, const char*, int32_t fallback)
{
    HALMORA_PENDING("CTav4App::GetIniInt");
    return fallback;
}
void SetIniInt(const char*, const char*, int32_t) { HALMORA_PENDING("CTav4App::WriteIniInt"); }
void GetIniString(const char*, const char*, char* out, int32_t size)
{
    HALMORA_PENDING("CTav4App::GetIniString");
    if (out && size > 0)
        out[0] = 0;
}
void SetIniString(const char*, const char*, const char*) { HALMORA_PENDING("CTav4App::WriteIniString"); }
std::string InstallationId()
{
    HALMORA_PENDING("Installation identification");
    return {};
}
void SetOptionWord(const char*, int32_t) { HALMORA_PENDING("Option words of the settings (write)"); }


// The "AIFF Format" dialog's window comes with the MFC-alike layer: meanwhile it is cancelled.
bool RunAiffWriterSetup(AiffExportSettings*, uint32_t)
{
    HALMORA_PENDING("AIFF Format dialog window");
    return false;
}

// The Ogg Vorbis settings dialog's window comes with the MFC-alike layer: meanwhile it is cancelled.
bool RunOggBitrateDialog(int32_t*, int32_t*, bool*, bool)
{
    HALMORA_PENDING("Ogg Vorbis Format Settings dialog window");
    return false;
}

// The MP3 encoder dialog's window comes with the MFC-alike layer: meanwhile it is cancelled.
bool RunMp3OptionsDialog(Mp3DialogRecord*)
{
    HALMORA_PENDING("MP3 Encoder settings dialog window");
    return false;
}

// The "AAC Encoder Settings" dialog's window comes with the MFC-alike layer: meanwhile it is
// cancelled.
bool RunAacOptionsDialog(AacDialogRecord*)
{
    HALMORA_PENDING("AAC Encoder Settings dialog window");
    return false;
}

// The bit-rate choice of the MPEG export comes with the MFC-alike layer: meanwhile it is
// cancelled.
bool RunMp2BitrateDialog(int32_t*, int32_t*)
{
    HALMORA_PENDING("CChooseBitrate dialog window");
    return false;
}

// The FLAC encoder dialog's window comes with the MFC-alike layer: meanwhile the record stays.
void RunFlacEncoderDialog(FlacSettings*) { HALMORA_PENDING("FLAC Encoder properties dialog window"); }

// The window of "Choose Wave Codec" comes with the MFC-alike layer: meanwhile it is cancelled.
HRESULT RunCodecDialog()
{
    HALMORA_PENDING("Choose Wave Codec dialog window");
    return E_FAIL;
}


int32_t MeasureProjectLoudness(ProjektInfo*, SHORT*)
{
    HALMORA_PENDING("Loudness measurement");
    return -1;
}
const char* ExportingTrackIsrc()
{
    HALMORA_PENDING("CD track ISRC of an export");
    return nullptr;
}
void RenumberCdTracks(ProjektInfo*) { HALMORA_PENDING("SortMarkersAndRenumberCdTracks"); }
int32_t LoadPeakFileIfCurrent(ProjektInfo*, SiExtension*)
{
    HALMORA_PENDING("LoadPeakFileIfCurrent");
    return 0;
}
void OverviewUpdated(ProjektInfo*) { HALMORA_PENDING("UpdateProjektOverviewRange"); }
int64_t RecordCacheWrite(CacheWriter*, const void*, int32_t, int64_t)
{
    HALMORA_PENDING("RecordCacheWrite");
    return -1;
}

AudioReader2* NewVideoReader()
{
    HALMORA_PENDING("CYQVReader");
    return nullptr;
}
VideoExport2* NewWindowsMediaWriter()
{
    HALMORA_PENDING("CWMVExport");
    return nullptr;
}
VideoExport2* NewMxfWriter()
{
    HALMORA_PENDING("CMXFExport");
    return nullptr;
}
} // namespace halmora::formats::pending
