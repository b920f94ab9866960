#include "model/SupportServices.h"

#include "model/ModelTypes.h"
#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"
#include "model/SampleStoreSeams.h"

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

template <typename T>
void SupportKeep(T& current, T installed, T fallback)
{
    current = installed ? installed : fallback;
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
    SupportServices& current = SupportStorage();
    const SupportServices previous = current;
    const SupportServices d = DefaultSupportServices();
    SupportKeep(current.hideSplashWindow, services.hideSplashWindow, d.hideSplashWindow);
    SupportKeep(current.releaseMouseCapture, services.releaseMouseCapture, d.releaseMouseCapture);
    SupportKeep(current.mainFrameWindow, services.mainFrameWindow, d.mainFrameWindow);
    SupportKeep(current.isForegroundProcess, services.isForegroundProcess, d.isForegroundProcess);
    SupportKeep(current.programOptions, services.programOptions, d.programOptions);
    SupportKeep(current.zoomKeyHeldInArranger, services.zoomKeyHeldInArranger, d.zoomKeyHeldInArranger);
    SupportKeep(current.bringDocumentToFront, services.bringDocumentToFront, d.bringDocumentToFront);
    SupportKeep(current.refreshProjectMixer, services.refreshProjectMixer, d.refreshProjectMixer);
    SupportKeep(current.updateRangeDisplay, services.updateRangeDisplay, d.updateRangeDisplay);
    SupportKeep(current.relocatePlayback, services.relocatePlayback, d.relocatePlayback);
    SupportKeep(current.clearInsertTemplate, services.clearInsertTemplate, d.clearInsertTemplate);
    SupportKeep(current.isDeclickerVisible, services.isDeclickerVisible, d.isDeclickerVisible);
    SupportKeep(current.copyChannelData, services.copyChannelData, d.copyChannelData);
    SupportKeep(current.copyTrackObjects, services.copyTrackObjects, d.copyTrackObjects);
    SupportKeep(current.isRecording, services.isRecording, d.isRecording);
    SupportKeep(current.audioOutUnits, services.audioOutUnits, d.audioOutUnits);
    SupportKeep(current.recordUnits, services.recordUnits, d.recordUnits);
    SupportKeep(current.readerFormatFlags, services.readerFormatFlags, d.readerFormatFlags);
    SupportKeep(current.sampleBitResolution, services.sampleBitResolution, d.sampleBitResolution);
    SupportKeep(current.skinColourFile, services.skinColourFile, d.skinColourFile);
    SupportKeep(current.measureTextWidth, services.measureTextWidth, d.measureTextWidth);
    SupportKeep(current.clientWidth, services.clientWidth, d.clientWidth);
    SupportKeep(current.measureTextInFont, services.measureTextInFont, d.measureTextInFont);
    SupportKeep(current.systemMetric, services.systemMetric, d.systemMetric);
    SupportKeep(current.programDpi, services.programDpi, d.programDpi);
    SupportKeep(current.isJapaneseUI, services.isJapaneseUI, d.isJapaneseUI);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return previous;
}
} // namespace halmora::model
