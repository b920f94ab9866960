#include "model/support/SupportServices.h"

#include "model/base/ServiceTables.h"

#include "model/records/ModelTypes.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleStoreSeams.h"

#include <atomic>
#include <cstring>

namespace halmora::model
{
namespace
{
void SupportNothing() {}
HWND SupportNoWindow() { return nullptr; }
bool SupportForeground()
{
    auto fn = Seams().isForegroundProcess;
    return fn && fn() != FALSE;
}
DWORD SupportNoOptions() { return 0; }
bool SupportFalse() { return false; }
void SupportNoDocument(ProjektInfo*, bool) {}
void SupportNoMixer(ProjektInfo*) {}
void SupportCopyRange(ProjektInfo*, RangeInfo* range, const RangeInfo* newRange, int32_t)
{
    if (range && newRange)
        *range = *newRange;
}
void SupportNoRelocate(ProjektInfo*, int32_t, DWORD) {}
// The insert template is a field of the project record: clearing it needs no owner.
void SupportClearTemplate(ProjektInfo* projekt)
{
    if (projekt)
        projekt->pi_InsertTemplate = nullptr;
}
void SupportNoChannelCopy(ProjektInfo*, SampleInfo*, SampleInfo*) {}
void SupportNoObjectCopy(ProjektInfo*, SampleInfo*, SampleInfo*, int64_t, int64_t) {}
bool SupportRecording()
{
    auto fn = Seams().isRecording;
    return fn && fn() != FALSE;
}
const void* SupportNoUnits(size_t* unitSize)
{
    if (unitSize)
        *unitSize = 0;
    return nullptr;
}
DWORD SupportNoReaderFlags(const AudioReader*) { return 0; }
int32_t SupportTrackBits(const SampleInfo* track) { return track ? track->si_Bits : 0; }
bool SupportNoSkinFile(int32_t, char* path, int32_t capacity)
{
    if (path && capacity > 0)
        *path = '\0';
    return false;
}
int32_t SupportTextWidth(HWND, const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) * 8 : 0; }
int32_t SupportNoClientWidth(HWND) { return 0; }
int32_t SupportFontWidth(int32_t, const char* text) { return SupportTextWidth(nullptr, text); }
int32_t SupportMetric(int32_t index) { return index == 45 ? 2 : index == 2 ? 17 : 0; }
int32_t SupportDpi() { return 96; }

SupportServices& SupportStorage()
{
    static SupportServices services = DefaultSupportServices();
    return services;
}

} // namespace

SupportServices DefaultSupportServices()
{
    SupportServices s{};
    s.hideSplashWindow = SupportNothing;
    s.releaseMouseCapture = SupportNothing;
    s.mainFrameWindow = SupportNoWindow;
    s.isForegroundProcess = SupportForeground;
    s.programOptions = SupportNoOptions;
    s.zoomKeyHeldInArranger = SupportFalse;
    s.bringDocumentToFront = SupportNoDocument;
    s.refreshProjectMixer = SupportNoMixer;
    s.updateRangeDisplay = SupportCopyRange;
    s.relocatePlayback = SupportNoRelocate;
    s.clearInsertTemplate = SupportClearTemplate;
    s.isDeclickerVisible = SupportFalse;
    s.copyChannelData = SupportNoChannelCopy;
    s.copyTrackObjects = SupportNoObjectCopy;
    s.isRecording = SupportRecording;
    s.audioOutUnits = SupportNoUnits;
    s.recordUnits = SupportNoUnits;
    s.readerFormatFlags = SupportNoReaderFlags;
    s.sampleBitResolution = SupportTrackBits;
    s.skinColourFile = SupportNoSkinFile;
    s.measureTextWidth = SupportTextWidth;
    s.clientWidth = SupportNoClientWidth;
    s.measureTextInFont = SupportFontWidth;
    s.systemMetric = SupportMetric;
    s.programDpi = SupportDpi;
    s.isJapaneseUI = SupportFalse;
    return s;
}

const SupportServices& Support() { return SupportStorage(); }

SupportServices InstallSupportServices(const SupportServices& services)
{
    return InstallServiceTable(SupportStorage(), services, DefaultSupportServices());
}
} // namespace halmora::model
