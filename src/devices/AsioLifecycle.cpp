// Loading, starting, stopping and restarting the ASIO driver; the driver's messages; the crash
// guard. Main thread, except AsioMessage (any thread).
#include "devices/AsioEngine.h"
#include "model/base/ProgramState.h"

#include "devices/AsioHostInternal.h"
#include "devices/AsioPairs.h"
#include "devices/AsioProcess.h"
#include "devices/AsioRender.h"
#include "devices/AsioThreads.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "devices/MonitoringMatrix.h"
#include "devices/SyncPorts.h"
#include "model/base/Diagnostics.h"
#include "model/base/ModelHooks.h"
#include "model/base/PostRing.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"
#include "osal/LogWriter.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
#include "platform/msg/WinMessages.h"
#include "model/seams/RoutingServices.h"
#include "osal/seams/CommandsServices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

namespace halmora
{
namespace
{
constexpr int32_t kSettingAsioForce2ndDriverStart = 90;
constexpr int32_t kSettingShortAsioDriverReset = 95;
constexpr int32_t kSettingAsioMemoryPreInit = 129;
constexpr int32_t kSettingDisableDroppedHwDetection = 56;
constexpr int32_t kSettingMonitoringAdvanced = 328;

int32_t LifeSetting(int32_t id) { return halmora::model::Hooks().factorSetting(id); }

HWND LifeMainFrame()
{
    return halmora::seams::App().mainFrameWindow();
}

void LifeCopy(char* to, size_t size, const char* text) { halmora::Format(to, size, "%s", text ? text : ""); }

void LifeFillCallbacks(AsioEngine& e)
{
    e.callbacks = AsioCallbacks{&AsioBufferSwitch, &AsioSampleRateChanged, &AsioMessage, &AsioBufferSwitchTimeInfo};
}

// -1 no channels after ten tries, -2 no buffer sizes, -3 no rate, -5/-6 the rate cannot be set.
int32_t InitAsioStaticData()
{
    AsioEngine& e = GetAsioEngine();
    for (int32_t attempt = 0; attempt < 10; ++attempt)
    {
        try
        {
            if (ASIOGetChannels(&e.inputChannels, &e.outputChannels) != kAsioOk)
                continue;
            if (ASIOGetBufferSize(&e.minSize, &e.maxSize, &e.preferredSize, &e.granularity) != kAsioOk)
                return -2;
            double rate = 0.0;
            if (ASIOGetSampleRate(&rate) != kAsioOk)
                return -3;
            if (!(rate > 0.0) || rate > 500000.0)
            {
                if (ASIOSetSampleRate(44100.0) != kAsioOk)
                    return -5;
                if (ASIOGetSampleRate(&rate) != kAsioOk)
                    return -6;
            }
            e.sampleRate = rate;
            e.postOutput = ASIOOutputReady() == kAsioOk;
            return 0;
        }
        catch (...)
        {
        }
    }
    return -1;
}

AsioError create_asio_buffers()
{
    AsioEngine& e = GetAsioEngine();
    std::fill(std::begin(AsioInputChannelMap), std::end(AsioInputChannelMap), -1);
    std::fill(std::begin(AsioOutputChannelMap), std::end(AsioOutputChannelMap), -1);
    int32_t n = 0;
    const int32_t inputs = std::min(e.inputChannels, kMaxAsioBuffers);
    for (int32_t i = 0; i < inputs; ++i)
    {
        if (!IsAsioPairSelected(i / 2, true))
            continue;
        e.bufferInfos[n] = AsioBufferInfo{kAsioTrue, i, {nullptr, nullptr}};
        AsioInputChannelMap[i] = n++;
    }
    e.inputBuffers = n;
    const int32_t outputs = std::min(e.outputChannels, kMaxAsioBuffers);
    for (int32_t i = 0; i < outputs; ++i)
    {
        if (!IsAsioPairSelected(i / 2, false))
            continue;
        e.bufferInfos[n] = AsioBufferInfo{kAsioFalse, i, {nullptr, nullptr}};
        AsioOutputChannelMap[i] = n++ - e.inputBuffers;
    }
    e.outputBuffers = n - e.inputBuffers;
    e.bufferSize = e.preferredSize;
    AsioError result = ASIOCreateBuffers(e.bufferInfos, n, e.bufferSize, &e.callbacks);
    if (result != kAsioOk)
        return result;
    for (int32_t i = 0; i < n; ++i)
    {
        e.channelInfos[i] = AsioChannelInfo{};
        e.channelInfos[i].channel = e.bufferInfos[i].channelNum;
        e.channelInfos[i].isInput = e.bufferInfos[i].isInput;
        result = ASIOGetChannelInfo(&e.channelInfos[i]);
        if (result != kAsioOk)
            return result;
    }
    result = ASIOGetLatencies(&e.inputLatency, &e.outputLatency);
    if (result != kAsioOk)
        e.inputLatency = e.outputLatency = e.bufferSize;
    return result;
}

// The state every start clears.
void LifeClearForStart(AsioEngine& e, AsioEngineFlags& f)
{
    SetAsioMainThread(GetCurrentThreadId());
    e.errorMessage[0] = '\0';
    e.lastCallbackTime.store(0);
    e.driverThread.store(0);
    f.loading.store(true);
}

void LifeAfterStart(AsioEngine& e, AsioEngineFlags& f)
{
    f.running.store(true);
    e.previousCallbackEnd = 0;
    e.intervalHistoryCount = 0;
    SetAsioPriorities(true);
    f.monitoringMatrixActive.store(OptionBit(4, kFlags4LowLatencyMonitor));
}

// The memory the processing routine needs, before the driver starts, and the dry pass.
void LifePreInit(AsioEngine& e)
{
    const int32_t preInit = LifeSetting(kSettingAsioMemoryPreInit);
    // The routine never allocates: its buffers are made here whatever AsioMemoryPreInit says.
    PrepareAsioBlockBuffers(e.bufferSize);
    if (e.bufferSize <= 0 || preInit == 0)
        return;
    if (OptionBit(4, kFlags4MultiProcessor))
    {
        ProjektInfo* monitored = GetMonitoredProject();
        const int32_t tracks = std::max<int32_t>(64, monitored ? monitored->pi_Mode : 0);
        GetAsioRenderSource().Prepare(e.bufferSize, 2 * e.bufferSize, tracks, e.outputBuffers, 1024);
    }
    if (preInit > 1)
    {
        AsioBufferSwitch(0, kAsioDryPass);
        e.driverThread.store(0);
    }
}

// A driver's load, from opening it to its start and the checks after that: None, or what the
// caller undoes for the step that failed.
enum class LoadFailure
{
    None,
    Unload,   // dispose, exit and remove
    Exit,     // exit and remove
    Remove,   // remove only
    Report,   // nothing loaded
};

LoadFailure LifeLoadSteps(bool controlPanel, bool keepLoaded, int32_t* result)
{
    AsioEngine& e = GetAsioEngine();
    AsioEngineFlags& f = GetAsioFlags();
    const std::string name = GetAsioDriverName();
    if (!keepLoaded && !LoadAsioDriverByName(name.c_str()))
        return LoadFailure::Report;
    e.version = 2;
    e.sysRef = LifeMainFrame();
    if (ASIOInit(&e) != kAsioOk)
        return LoadFailure::Remove;
    if (controlPanel)
    {
        if (ASIOControlPanel() != kAsioOk)
        {
            char text[256];
            halmora::Format(text, sizeof text, "No ASIO Control Panel for %s available !", e.driverName);
            MessageBoxText(text, 0);
        }
        ASIOExit();
        *result = 1;
        return LoadFailure::None;
    }
    e.stopped = false;
    f.processedSamples.store(0);
    e.graceCountdown.store(0);
    if (InitAsioStaticData() != 0)
        return LoadFailure::Exit;
    LifeFillCallbacks(e);
    if (create_asio_buffers() != kAsioOk)
        return LoadFailure::Exit;
    e.lostBufferCount.store(0);
    EngineClient().prepareRender();
    LifePreInit(e);
    const int32_t mode = halmora::model::IsFeatureEnabled(172) ? (LifeSetting(kSettingMonitoringAdvanced) ? 1 : 2) : 0;
    GetAsioRenderSource().SetMonitoringMode(mode);
    if (OptionBit(kSyncOptionWord, kSyncSmpteIn))
    {
        halmora::RecordClient().resetAudioTimecodeReader(e.sampleRate > 0 ? static_cast<int32_t>(e.sampleRate) : 44100);
        ZeroMidiTimecodeCounters();
    }
    if (ASIOStart() != kAsioOk)
        return LoadFailure::Unload;
    LifeAfterStart(e, f);
    halmora::seams::Routing().checkRoutingAgainstDevices();
    ASIOFuture(kAsioEnableTimeCodeRead, nullptr);
    if (!LifeSetting(kSettingDisableDroppedHwDetection))
    {
        uint8_t record[16] = {};
        f.reportsDroppedBuffers.store(ASIOFuture(kAsioDroppedBufferSelector, record) == GetAsioDroppedBufferAnswer());
    }
    *result = 1;
    return LoadFailure::None;
}

// Loading and starting (with the flags control panel, report failure and keep loaded).
int32_t LoadAsioDriver(bool controlPanel, bool reportFailure, bool keepLoaded)
{
    AsioEngine& e = GetAsioEngine();
    AsioEngineFlags& f = GetAsioFlags();
    CreatePostRing();
    if (f.loading.load())
        return 0;
    if (f.running.load())
    {
        StopAsioDriver(0);
        if (!controlPanel)
            return 0;
        f.running.store(false);
        Sleep(200);
    }
    if (GetAsioDriverName().empty())
        return 0;
    LifeClearForStart(e, f);
    f.reportsDroppedBuffers.store(false);
    int32_t result = 0;
    LoadFailure failure = LoadFailure::Report;
    try
    {
        failure = LifeLoadSteps(controlPanel, keepLoaded, &result);
    }
    catch (...)
    {
        LifeCopy(e.errorMessage, sizeof e.errorMessage, "Unknown Error");
        halmora::model::CountDiagnosticMessage("asioProcessing");
        // The driver may have been started before the throw: it is stopped and unloaded, not
        // left running behind the host's back.
        failure = LoadFailure::Unload;
        try
        {
            ASIOStop();
        }
        catch (...)
        {
        }
        f.running.store(false);
    }
    auto guarded = [](AsioError (*call)()) {
        try
        {
            call();
        }
        catch (...)
        {
        }
    };
    switch (failure)
    {
    case LoadFailure::None: f.loading.store(false); return result;
    case LoadFailure::Unload: guarded(&ASIODisposeBuffers); [[fallthrough]];
    case LoadFailure::Exit: guarded(&ASIOExit); [[fallthrough]];
    case LoadFailure::Remove: RemoveCurrentAsioDriver(); [[fallthrough]];
    case LoadFailure::Report: break;
    }
    if (reportFailure)
    {
        char text[512];
        halmora::Format(text, sizeof text, "%s loading failed.\n\n%s", GetAsioDriverName().c_str(), e.errorMessage);
        MessageBoxText(text, 0);
    }
    f.loading.store(false);
    return 0;
}

// The callback may still run when WaitAsioCallbackIdle gives up; the driver's stop returns
// only after its last callback, and nothing is disposed before the routine has left.
void LifeWaitForLastCallback()
{
    while (GetAsioFlags().callbackBusy.load())
        Sleep(1);
}

// Stops and disposes while the driver stays loaded (short reset, rate change).
void LifeStopKeepLoaded()
{
    WaitAsioCallbackIdle();
    ASIOStop();
    LifeWaitForLastCallback();
    ASIODisposeBuffers();
    GetAsioFlags().running.store(false);
}

bool g_crashAnswerKnown = false;
int32_t g_crashAnswer = 0;
} // namespace

int32_t StartAsioDriver() { return LoadAsioDriver(false, true, false); }
int32_t ShowAsioControlPanel() { return LoadAsioDriver(true, true, false); }

int32_t StopAsioDriver(int32_t freeMemory)
{
    AsioEngine& e = GetAsioEngine();
    AsioEngineFlags& f = GetAsioFlags();
    if (!f.running.load())
    {
        if (freeMemory)
            FreeAsioEngine();
        return 0;
    }
    ProjektInfo* monitored = GetMonitoredProject();
    if (OptionBit(4, kFlags4DirectMonitoring) && monitored)
        UpdateMonitoringMatrixGains(monitored, false);
    f.monitoringMatrixActive.store(false);
    EngineClient().stopRender();
    WaitAsioCallbackIdle();
    ASIOStop();
    LifeWaitForLastCallback();
    ASIODisposeBuffers();
    ASIOExit();
    RemoveCurrentAsioDriver();
    f.running.store(false);
    e.driverThread.store(0);
    f.supportsTimeCode.store(false);
    SetAsioPriorities(false);
    if (freeMemory)
        FreeAsioEngine();
    return 1;
}

AsioError ASIOSetSampleRate(double rate)
{
    if (!GetCurrentAsioDriverEntry() || !GetCurrentAsioDriverEntry()->driver)
        return kAsioNotPresent;
    IAsioDriver* driver = GetCurrentAsioDriverEntry()->driver;
    const bool shortReset = LifeSetting(kSettingShortAsioDriverReset) != 0;
    if (shortReset)
        LifeStopKeepLoaded();
    const AsioError result = driver->setSampleRate(rate);
    if (result == kAsioOk)
        GetAsioEngine().sampleRate = static_cast<int32_t>(rate);
    halmora::seams::App().clearSettingsChangedWarning();
    if (shortReset)
        RestartAsioBuffers();
    return result;
}

int32_t RestartAsioBuffers()
{
    AsioEngine& e = GetAsioEngine();
    AsioEngineFlags& f = GetAsioFlags();
    if (f.loading.load())
        return 0;
    if (f.running.load())
        return 1;
    if (GetAsioDriverName().empty())
        return 0;
    LifeClearForStart(e, f);
    e.stopped = false;
    f.processedSamples.store(0);
    e.graceCountdown.store(0);
    LifeFillCallbacks(e);
    int32_t ok = 0;
    const AsioError created = create_asio_buffers();
    if (created != kAsioOk)
    {
        char line[80];
        halmora::Format(line, sizeof line, "create_asio_buffers Errorcode: %ld", created);
        WriteLogFile(line, 0);
    }
    else
    {
        e.lostBufferCount.store(0);
        PrepareAsioBlockBuffers(e.bufferSize);
        const AsioError started = ASIOStart();
        if (started != kAsioOk)
        {
            char line[80];
            halmora::Format(line, sizeof line, "ASIOStart Errorcode: %ld", started);
            WriteLogFile(line, 0);
            ASIODisposeBuffers();
        }
        else
        {
            LifeAfterStart(e, f);
            ok = 1;
        }
    }
    f.loading.store(false);
    return ok;
}

int32_t CheckAsioLoop()
{
    const AsioEngine& e = GetAsioEngine();
    const DWORD now = timeGetTime();
    char text[200] = "";
    bool restart = false;
    const uint32_t last = e.lastCallbackTime.load();
    if (last != 0 && now - last > 2000)
    {
        halmora::Format(text, sizeof text, "Restart ASIO Loop - Last ASIO Call since %ld ms", static_cast<int32_t>(now - last));
        restart = true;
    }
    const int32_t driverRate = GetAsioDriverSampleRate();
    const int32_t engineRate = GetAsioSampleRate();
    const int32_t preferred = GetAsioBufferSize(4);
    const int32_t inUse = GetAsioBufferSize(0);
    if ((driverRate != engineRate && driverRate > 1000) || preferred != inUse)
    {
        halmora::Format(text, sizeof text,
                        "Restart ASIO Loop -Sample Rate/Buffersize Change %ld Hz %ld smpl -> %ld Hz %ld smpl ", engineRate,
                        inUse, driverRate, preferred);
        restart = true;
    }
    if (!restart)
        return 1;
    if (GetAsioFlags().running.load())
    {
        StopAsioDriver(0);
        GetAsioFlags().threadSetupPending.store(false);
    }
    StartAsioDriver();
    WriteLogFile(text, 1);
    return 0;
}

void ResetAsioDriver()
{
    AsioEngineFlags& f = GetAsioFlags();
    const bool wasRunning = f.running.load();
    ProjektInfo* project = GetActiveProject();
    if (wasRunning && project)
        UpdateMonitoringMatrix(project, 0);
    if (LifeSetting(kSettingShortAsioDriverReset))
    {
        if (!wasRunning)
            return;
        LifeStopKeepLoaded();
        LoadAsioDriver(false, false, true);
    }
    else
    {
        StopAsioDriver(0);
        if (!wasRunning)
            return;
        StartAsioDriver();
    }
    if (project)
        UpdateMonitoringMatrix(project, 1);
}

int32_t AsioMessage(int32_t selector, int32_t value, void*, double*)
{
    switch (selector)
    {
    case kAsioSelectorSupported:
        return value == 2 || value == 3 || (value >= 5 && value <= 10) ? 1 : 0;
    case kAsioEngineVersion: return 2;
    case kAsioResetRequest:
    {
        PostToMainFrame(WM_COMMAND, kAsioResetCommand, 0);
        const HWND options = halmora::seams::Commands().systemOptionsWindow();
        if (options && !GetAsioFlags().loading.load())
            PostMessageDeferred(options, kSystemOptionsResetMessage, 0, 0);
        return 1;
    }
    case kAsioResyncRequest:
    case kAsioLatenciesChanged:
    case kAsioSupportsTimeInfo:
    case kAsioMmcCommand:
    case kAsioSupportsInputMonitor: return 1;
    case kAsioSupportsTimeCode: GetAsioFlags().supportsTimeCode.store(true); return 1;
    default: return 0;
    }
}

int32_t EnsureAsioRunning(int32_t clearMonitoringOnFailure)
{
    AsioEngineFlags& f = GetAsioFlags();
    if (f.forcedSecondStartPending.exchange(false) && LifeSetting(kSettingAsioForce2ndDriverStart))
        PostToMainFrame(WM_COMMAND, kAsioResetCommand, 0);
    if (f.running.load())
        return 1;
    if (!(IsAsioDeviceMode() && AsioCrashGuard(0) == 1) && StartAsioDriver())
        return 1;
    if (clearMonitoringOnFailure)
    {
        SetOptionBits(4, kFlags4LowLatencyMonitor, false);
        f.monitoringMatrixActive.store(false);
    }
    RestoreBufferSizeBackups();
    return 0;
}

int32_t AsioCrashGuard(int32_t askAgain)
{
    if (askAgain)
        g_crashAnswerKnown = false;
    const std::string name = GetAsioDriverName();
    const std::string before = GetAsioDriverNameBeforeCrash();
    // No driver marked as running when the program ended: there was no crash to ask about.
    if (before.empty() || name.size() != before.size() || strcasecmp(name.c_str(), before.c_str()) != 0)
        return 0;
    if (g_crashAnswerKnown)
        return g_crashAnswer;
    char text[512];
    halmora::Format(text, sizeof text,
                    GetProgramText(1242, "The program did crash the last time while using this ASIO driver:\n%s\n"
                                         "Continue using this driver?"),
                    name.c_str());
    g_crashAnswer = ShowMessageDialog(text, 1156, 1157, nullptr, 0, nullptr) == 1 ? 0 : 1;
    g_crashAnswerKnown = true;
    return g_crashAnswer;
}

void RestoreBufferSizeBackups()
{
    if (!halmora::seams::Commands().systemOptionsWindow())
    {
        WaveBufferSettings b = GetWaveBufferSettings();
        const char* file = halmora::model::SettingsProgramProfile();
        b.studioBuffer = halmora::model::ReadSettingsInt(file, "SystemDialog", "BufferSizeBackup0", b.studioBuffer);
        b.realTimeBufferSize = halmora::model::ReadSettingsInt(file, "SystemDialog", "BufferSizeBackup2", b.realTimeBufferSize);
        b.testBuffer = halmora::model::ReadSettingsInt(file, "SystemDialog", "BufferSizeBackup4", b.testBuffer);
        b.bufferNumber = halmora::model::ReadSettingsInt(file, "SystemDialog", "BufferSizeBackup6", b.bufferNumber);
        SetWaveBufferSettings(b);
    }
    SetOptionBits(4, kFlags4AsioDevice, false);
}

void FreeAsioEngine()
{
    FreeAsioMixBuffers();
    FreePostRing();
    FreeAsioDriverList();
    FreeMonitoringMatrices();
    GetAsioRenderSource().Free();
}

void WaitAsioCallbackIdle()
{
    for (int32_t i = 0; i < 100 && GetAsioFlags().callbackBusy.load(); ++i)
        Sleep(10);
}
} // namespace halmora
