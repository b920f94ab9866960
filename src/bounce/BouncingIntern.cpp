#include "bounce/BouncingIntern.h"
#include "model/base/WindowsQueries.h"

#include "bounce/BounceResult.h"
#include "bounce/BounceUnitSource.h"
#include "model/projects/DiskSpace.h"

#include "devices/DeviceOptions.h"
#include "devices/DirectDiscAccess.h"
#include "edit/WaveRangeEdits.h"
#include "model/projects/ProjectLength.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/WaveProjektCommit.h"
#include "formats/AcmExport.h"
#include "formats/WriterDispatch.h"
#include "metering/OfflineLoudnessMeter.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "model/store/VPointer.h"
#include "osal/LogWriter.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/AppServices.h"
#include "platform/base/Pending.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/PlayState.h"
#include "playback/PlayWindowTable.h"
#include "playback/ProjectPlayback.h"
#include "playback/SampleConvert.h"
#include "playback/UnitBlockEntry.h"
#include "projectio/ZezSourceFiles.h"
#include "tempo/ResampleConverter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace halmora::bounce
{
namespace
{
constexpr UINT kMessageBoxOk = 0; // a box with an OK button
std::atomic<int32_t> g_BounceStop{0};
std::atomic<int64_t> g_BounceWriteFault{-1};
std::string g_LastBouncePath;

BounceUiHooks& UiHooks()
{
    static BounceUiHooks hooks{
        .abortRequested = []() -> bool
        {
            // The abort window's button, or Escape (without Shift, Ctrl, Alt: the key state
            // slot) while the program is in front, confirmed by the user.
            if (seams::App().abortButtonClicked())
                return true;
            if (!seams::App().isForegroundProcess() || !IsEscapeDown())
                return false;
            return ShowMessageDialogText("Abort the bouncing process?", "&Abort bouncing", "C&ontinue bouncing",
                                         nullptr, 0, nullptr)
                   == 1;
        },
        .progress = [](const char*, int64_t, int64_t) { HALMORA_PENDING("BounceStatusProgress"); },
        .showReport = [](const char* text) { MessageBoxText(text, kMessageBoxOk); },
    };
    return hooks;
}

constexpr int32_t kFlagsCalcMaxAmplitude = 0x10;      // "Flags": calculate the maximum amplitude
constexpr uint32_t kFlags2NoExportText = 0xC0;          // "Flags2": no "Export Sample..." title
constexpr uint32_t kFlags2DontAskOverwrite = 0x800000;  // "Flags2": overwrite without asking
constexpr uint32_t kFlags11LoudnessWave = 0x4;          // "Flags11": loudness into wave files
constexpr uint32_t kFlags11LoudnessAny = 0x70000;       // "Flags11": show or write the protocol
constexpr uint32_t kFlags11NoPeakLoudness = 1u << 27;

// The stereo float input format the writers receive.
WAVEFORMATEX MakeFormat(int32_t tag, int32_t channels, int32_t rate, int32_t bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = static_cast<WORD>(tag);
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

void PutLe(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The bounce's own wave file (8-bit, 16-bit and float targets): a RIFF header written first
// and completed at the end, the data through the direct-disc writer.
class BounceWaveFile
{
public:
    bool Open(const std::string& path, int32_t channels, int32_t rate, int32_t bits, bool isFloat)
    {
        path_ = path;
        format_ = MakeFormat(isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM, channels, rate, bits);
        headerBytes_ = isFloat ? 58 : 44;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(h);
        disc_ = std::make_unique<CDirectDiscAccess>(2 * 1024 * 1024);
        if (!disc_->OpenForWrite(path.c_str()))
            return false;
        return WriteHeader(0);
    }
    // Bytes at a byte offset into the data.
    bool Write(const void* data, int64_t bytes, int64_t offset)
    {
        int64_t fault = g_BounceWriteFault.load();
        if (fault >= 0)
        {
            if (fault < bytes)
            {
                g_BounceWriteFault.store(-1);
                return false; // an injected short write
            }
            g_BounceWriteFault.store(fault - bytes);
        }
        if (!disc_->WriteFile(data, bytes, headerBytes_ + offset, nullptr))
            return false;
        dataBytes_ = std::max(dataBytes_, offset + bytes);
        return true;
    }
    // Completes the header; false when the file on disk is not whole (a full disk shows here
    // at the last flush, which cannot report itself).
    bool Finish()
    {
        if (!disc_)
            return false;
        if (dataBytes_ > 0xFFFFFFFFll - headerBytes_)
            return false;
        const bool header = WriteHeader(dataBytes_);
        disc_->Flush();
        disc_.reset();
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        return header && !ec && static_cast<int64_t>(size) >= headerBytes_ + dataBytes_;
    }
    void Abandon() { disc_.reset(); }

private:
    bool WriteHeader(int64_t data)
    {
        uint8_t h[58] = {};
        const bool isFloat = format_.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
        std::memcpy(h, "RIFF", 4);
        PutLe(h + 4, static_cast<uint32_t>(headerBytes_ - 8 + data + (data & 1)), 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLe(h + 16, isFloat ? 18 : 16, 4);
        PutLe(h + 20, format_.wFormatTag, 2);
        PutLe(h + 22, format_.nChannels, 2);
        PutLe(h + 24, format_.nSamplesPerSec, 4);
        PutLe(h + 28, format_.nAvgBytesPerSec, 4);
        PutLe(h + 32, format_.nBlockAlign, 2);
        PutLe(h + 34, format_.wBitsPerSample, 2);
        uint8_t* p = h + 36;
        if (isFloat)
        {
            PutLe(p, 0, 2); // cbSize
            std::memcpy(p + 2, "fact", 4);
            PutLe(p + 6, 4, 4);
            PutLe(p + 10, static_cast<uint32_t>(data / std::max<int32_t>(1, format_.nBlockAlign)), 4);
            p += 14;
        }
        std::memcpy(p, "data", 4);
        PutLe(p + 4, static_cast<uint32_t>(data), 4);
        return disc_->WriteFile(h, headerBytes_, 0, nullptr) != 0;
    }

    std::string path_;
    WAVEFORMATEX format_{};
    int32_t headerBytes_ = 44;
    int64_t dataBytes_ = 0;
    std::unique_ptr<CDirectDiscAccess> disc_;
};

// Restores the project's range and playback state on every way out.
struct ProjectStateGuard
{
    ProjektInfo* project;
    RangeInfo range;
    explicit ProjectStateGuard(ProjektInfo* p) : project(p), range(p->pi_RangeInfo) {}
    ~ProjectStateGuard() { project->pi_RangeInfo = range; }
};

int64_t ContentEnd(ProjektInfo* project)
{
    int64_t end = 0;
    for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
        {
            auto* o = static_cast<PlayListEntry*>(n);
            if (o->ple_Kind == PLE_KIND_OBJECT)
                end = std::max(end, o->ple_EndZeit);
        }
    return end;
}

} // namespace

// Modified sample pages go to their files before rendering: the engine's readers read the files.
void FlushModifiedSamplePages(ProjektInfo* project)
{
    if (project->pi_Kind != PI_KIND_ZEZ)
    {
        WriteAllPagesForProjekt(project);
        return;
    }
    std::vector<SampleInfo*> flushed;
    for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
        {
            SampleInfo* source = static_cast<PlayListEntry*>(n)->ple_SI;
            if (!source || !(source->si_Flags & SI_FILE)
                || std::find(flushed.begin(), flushed.end(), source) != flushed.end())
                continue;
            flushed.push_back(source);
            WriteAllPagesForSI(source->si_Projekt, source, 0);
        }
}

namespace
{
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file requester loop: a name the user accepts, or empty when cancelled.
std::string AskTargetName(const BounceArguments& a, const char* extension)
{
    for (;;)
    {
        char folder[MAX_PATH] = "";
        Format(folder, sizeof folder, "%s", GetProgramPathStatic(29));
        char name[MAX_PATH] = "";
        const char* dot = std::strrchr(a.project->pi_Name, '.');
        const size_t stem = dot ? static_cast<size_t>(dot - a.project->pi_Name) : std::strlen(a.project->pi_Name);
        Format(name, sizeof name, "%.*s%s", static_cast<int32_t>(stem), a.project->pi_Name, extension);
        char chosen[MAX_PATH] = "";
        const UINT title = a.temporaryTarget ? 1049 : 21271;
        if (FileRequester(title, folder, name, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||", kFileRequestSave,
                          nullptr, chosen, nullptr, nullptr)
                != 1
            || !chosen[0])
            return {};
        const std::string chosenFolder = std::filesystem::path(chosen).parent_path().string();
        if (::access(chosenFolder.empty() ? "." : chosenFolder.c_str(), W_OK) != 0)
            return {}; // a folder the user may not write to ends the run like a cancel
        if (FindProjektByName(chosen))
        {
            MessageBoxText("A project with this name is already open.\nCan't open HD-project twice", kMessageBoxOk);
            continue;
        }
        if (FileExists(chosen) && !OptionBit(2, kFlags2DontAskOverwrite))
        {
            char text[MAX_PATH + 64];
            Format(text, sizeof text, "The project\n%s\nalready exists!", chosen);
            int32_t ask = 1;
            const int32_t overwrite = ShowMessageDialogText(text, "Overwrite", "&Cancel", &ask, 0, nullptr);
            if (ask == 0 && overwrite == 1)
                SetOptionBits(2, kFlags2DontAskOverwrite, true);
            if (overwrite != 1)
                continue;
        }
        if (a.fileName)
            Format(a.fileName, MAX_PATH, "%s", chosen);
        return chosen;
    }
}

// Frames the target gets: the range at the wave speed, at the output rate.
int64_t PlannedTargetFrames(int64_t length, double speed, double ratio)
{
    const double frames = static_cast<double>(length) / (speed > 0.0 ? speed : 1.0);
    return std::llround(frames * ratio);
}

// The target as the disk-space check sees it: 1 room, 2 another place, 0 cancelled.
int32_t CheckTargetSpace(ProjektInfo* project, const std::string& path, const BounceArguments& a, uint64_t flags,
                         int32_t channels, bool floatTarget, int64_t frames)
{
    if (flags & kBounceMeasureOnly)
        return 1;
    char folder[MAX_PATH];
    const std::string parent = std::filesystem::path(path).parent_path().string();
    Format(folder, sizeof folder, "%s", parent.empty() ? "." : parent.c_str());
    NewProjekt request{};
    request.np_Length = frames;
    request.np_Tracks = channels;
    request.np_Bits = (flags & kBounce8Bit) ? 8 : (floatTarget || (flags & (kBounce24Bit | kBounce32BitPcm))) ? 32 : 16;
    request.np_SampleFlags = NPS_HARD_DISK;
    // A compressing writer's file is estimated as the writers' share of it.
    if (a.writer && a.formatKind != kExportWave)
        request.np_SampleFlags |= NPS_COMPRESSED;
    request.np_ProjektDir = folder;
    request.np_Kind = PI_KIND_WAVE;
    return model::CheckDiskSpaceForLength(project, &request, 1, 1);
}

// Where the blocks go.
struct BounceSink
{
    VideoExport* writer = nullptr;
    std::unique_ptr<VideoExport2> ownWriter;
    BounceWaveFile file;
    bool useFile = false;
    bool floatInput = true; // the writer receives float; else 16-bit
    int32_t fileBits = 16;  // the own file's bits (8, 16, 32 float)
    int32_t channels = 2;
    std::vector<int16_t> words;
    std::vector<uint8_t> bytes;
    OutputDither dither;

    bool Write(const float* samples, int32_t frames, int64_t frame)
    {
        const int32_t count = frames * channels;
        if (!useFile)
        {
            int32_t consumed = 0;
            const void* data = samples;
            if (!floatInput)
            {
                words.resize(static_cast<size_t>(count));
                FloatTo16BitDithered(words.data(), samples, count, dither.left.get(),
                                     channels == 2 ? dither.right.get() : nullptr, &dither.gateState, 0,
                                     &dither.noise);
                data = words.data();
            }
            return writer->WriteSamples(kWriterStreamAudio, frame, data, frames, &consumed, nullptr) == S_OK;
        }
        switch (fileBits)
        {
        case 32:
            return file.Write(samples, int64_t{count} * 4, frame * channels * 4);
        case 8:
            bytes.resize(static_cast<size_t>(count));
            FloatTo8BitDithered(bytes.data(), samples, count, dither.left.get(),
                                channels == 2 ? dither.right.get() : nullptr, &dither.noise);
            return file.Write(bytes.data(), count, frame * channels);
        default:
            words.resize(static_cast<size_t>(count));
            FloatTo16BitDithered(words.data(), samples, count, dither.left.get(),
                                 channels == 2 ? dither.right.get() : nullptr, &dither.gateState, 0, &dither.noise);
            return file.Write(words.data(), int64_t{count} * 2, frame * channels * 2);
        }
    }
};

void Log(const char* text) { WriteLogFile(text, 1); }

// A bounce that could not write its file says so (the file is gone by then): logged, and shown
// unless a batch collects the reports.
void ReportBounceWriteFailure(const BounceUiHooks& hooks, const std::string& path, uint64_t flags)
{
    char text[MAX_PATH + 96];
    Format(text, sizeof text, "Bouncing failed: the file\n\n%s\n\ncould not be written.", path.c_str());
    Log(text);
    if (hooks.showReport && !(flags & kBounceBatchReport))
        hooks.showReport(text);
}
} // namespace

void SetBounceUiHooks(const BounceUiHooks& hooks)
{
    BounceUiHooks& h = UiHooks();
    if (hooks.abortRequested)
        h.abortRequested = hooks.abortRequested;
    if (hooks.progress)
        h.progress = hooks.progress;
    if (hooks.showReport)
        h.showReport = hooks.showReport;
}
BounceUiHooks GetBounceUiHooks() { return UiHooks(); }
void RaiseBounceStopRequest() { g_BounceStop.store(1); }
bool BounceStopRequested() { return g_BounceStop.load() != 0; }
void SetBounceWriteFaultForTest(int64_t bytes) { g_BounceWriteFault.store(bytes); }
std::string GetLastBouncePath() { return g_LastBouncePath; }

// ---- the run's steps ------------------------------------------------------------------------------
namespace
{
// The bounce test mode of the classic routine; never set in this build.
constexpr int32_t kBounceTest = 0;

// Frees the sample-rate converter once the run set it up.
struct ResamplerRelease
{
    bool on = false;
    ~ResamplerRelease()
    {
        if (on)
            FreeBounceResampler();
    }
};

// The abort window stays open while the blocks render (the main frame's); a bounce without
// progress (headless, or inside another operation's progress) opens none.
struct AbortWindow
{
    explicit AbortWindow(bool show) : shown(show)
    {
        if (shown)
            seams::App().abortWindow(true);
    }
    ~AbortWindow()
    {
        if (shown)
            seams::App().abortWindow(false);
    }
    const bool shown;
};

// What one run knows; the steps below share it. The members that clean up (the project's range,
// the converter, the target, the units, the meter, the abort window) are set by the steps in the
// order declared here, so every way out releases them in the reverse order.
struct BounceRun
{
    BounceRun(const BounceArguments& a, BounceOutcome& o)
        : args(a), out(o), project(a.project), flags(a.bounceFlags), monoMode(a.monoMode), kind(a.formatKind)
    {
    }
    const BounceArguments& args;
    BounceOutcome& out;
    ProjektInfo* project;
    uint64_t flags;
    int32_t monoMode;
    const int32_t kind;
    int32_t channels = 2;
    bool floatTarget = false;
    bool measurePeak = false;
    double waveSpeed = 1.0;
    std::optional<ProjectStateGuard> guard;
    int32_t block = 0;
    int32_t rate = 44100;
    BounceRange range;
    int32_t outRate = 44100;
    bool converting = false;
    double ratio = 1.0;
    std::vector<float> converted;
    ResamplerRelease resamplerRelease;
    std::string finalPath;
    std::string tempPath;
    BounceSink sink;
    std::unique_ptr<BounceUnitSource> source;
    std::unique_ptr<OfflineLoudnessMeter> meter;
    uint32_t flags11 = 0;
    BounceStatistics stats;
    int64_t total = 0;     // source frames of the range
    int64_t done = 0;      // source frames consumed
    int64_t written = 0;   // frames written
    int64_t tailStart = 0;
    // The target's planned length: with conversion the converter's output is cut or padded to
    // it, counted in frames on both sides.
    int64_t planned = 0;
    bool cancelled = false, failed = false, tailCut = false;
    BounceUiHooks hooks;
    const char* title = "Processing track bouncing...";
    bool showProgress = false;
    std::optional<AbortWindow> abortWindow;
};

// The settings the target's format and the engine force.
void ForceTargetSettings(BounceRun& r)
{
    r.floatTarget = r.args.floatOutput != 0;
    if (r.kind == kExportMp3 || r.kind == kExportAac || r.kind == kExportMxf)
        r.floatTarget = true;
    if ((r.kind == kExportDvdStream || r.kind == kExportFlac) && (r.flags & kBounce24Bit))
        r.floatTarget = true;
    if (GetEngineSampleFormat() == kEngine16Bit)
    {
        r.floatTarget = false;
        r.flags &= ~(kBounce24Bit | kBounce32BitPcm);
    }
    r.measurePeak = (OptionBit(1, kFlagsCalcMaxAmplitude) && r.args.rangeMode != 2) || kBounceTest > 0;
}

// Parts this build does not render: refused with the reason, never a wrong file.
bool RefuseUnbuiltRequests(BounceRun& r)
{
    if ((r.flags & (kBounceSurround | kBounceObjectSurround | kBounceDvdAudio)) || r.monoMode == 4)
    {
        Log("BouncingIntern - surround and DVD-Audio bounces are not built");
        return false;
    }
    if (r.args.targetProject)
    {
        Log("BouncingIntern - writing into a given wave project is not built");
        return false;
    }
    if (r.args.splitStereo && r.project->pi_Kind == PI_KIND_ZEZ)
    {
        Log("BouncingIntern - split stereo targets are not built");
        return false;
    }
    if (r.monoMode == 5 || r.monoMode < 0 || r.monoMode > 7)
        r.monoMode = 0;
    r.channels = r.monoMode ? 1 : 2;
    return true;
}

// A wave project plays at the transport speed; standing still it would never end.
bool FindWaveSpeed(BounceRun& r)
{
    if (r.project->pi_Kind != PI_KIND_WAVE)
        return true;
    r.waveSpeed = QuantisePlaySpeed(GetPlayFactor(0));
    if (IsNormalPlaySpeed(r.waveSpeed))
        r.waveSpeed = 1.0;
    if (r.waveSpeed < 0.001)
    {
        Log("BouncingIntern - the play speed is 0");
        return false;
    }
    return true;
}

// Stop playback, clear the stop request, set the continue flag of long operations; from here
// the project's range is restored on every way out.
void ArmRun(BounceRun& r)
{
    g_BounceStop.store(0);
    GetSampleCancelState().continueFlag.store(1);
    r.guard.emplace(r.project);
}

// The range to render becomes the project's range while the run lasts.
void PlanRange(BounceRun& r)
{
    ProjektInfo* project = r.project;
    r.block = model::Settings().studioBuffer();
    BounceRangeInput in;
    in.rangeMode = r.args.rangeMode;
    in.wholeProject = r.args.wholeProject != 0;
    in.rangeLeft = project->pi_RangeInfo.ri_Left;
    in.rangeRight = project->pi_RangeInfo.ri_Right;
    in.contentEnd = project->pi_Kind == PI_KIND_ZEZ ? ContentEnd(project) : 0;
    in.projectLength = project->pi_Length;
    in.block = r.block;
    r.rate = project->pi_SampleRate > 0 ? project->pi_SampleRate : 44100;
    const int32_t tailMs = model::Settings().milliSecondsAfterObject();
    in.tail = static_cast<int64_t>(tailMs) * r.rate / 1000;
    in.flags = r.flags;
    r.range = ComputeBounceRange(in);
    r.out.range = r.range;
    project->pi_RangeInfo.ri_Left = r.range.start;
    project->pi_RangeInfo.ri_Right = r.range.rangeEnd;
    if (r.args.rangeMode == 0)
        project->pi_RangeInfo.ri_StartChannel = -1;

    if (!(r.flags & (kBouncePeakToList | kBounceBatchReport)))
        ResetBounceMeasureResults();
}

// The output rate, and the converter when it differs from the project's.
bool StartConverter(BounceRun& r)
{
    r.outRate = r.range.forces44100 ? 44100 : (r.args.sampleRate > 0 ? r.args.sampleRate : r.rate);
    r.converting = r.outRate != r.rate;
    r.ratio = static_cast<double>(r.outRate) / r.rate;
    if (!r.converting)
        return true;
    // The converter takes blocks of at least 4096 frames, however small the studio buffer is.
    const int32_t conversionCapacity = std::max(r.block, 4096);
    if (!(r.flags & (kBounceQuality32 | kBounceQuality256 | kBounceQuality1024)))
    {
        const uint32_t flags6 = GetOptionWord(6);
        if (flags6 & 0x1000)
            r.flags |= kBounceQuality32;
        if (flags6 & 0x2000)
            r.flags |= kBounceQuality256;
        if (flags6 & 0x4000)
            r.flags |= kBounceQuality1024;
    }
    if (!InitBounceResampler(r.rate, r.outRate, conversionCapacity, static_cast<uint32_t>(r.flags)))
    {
        FreeBounceResampler();
        Log("BouncingIntern - the sample rates cannot be converted");
        return false;
    }
    // Room for what one block or the flush gives, as the converter sized its own output.
    r.converted.resize(2 * static_cast<size_t>(GlobalResampleBuffers().outputFrames));
    r.resamplerRelease.on = true;
    return true;
}

// The target's name (given, or asked for). The location must hold the file (the file system of
// the target's folder): too little room asks for another place ("Other &Directory") or ends the
// run.
bool ChooseTarget(BounceRun& r)
{
    const BounceArguments& a = r.args;
    if (a.fileName && a.fileName[0])
        r.finalPath = a.fileName;
    else
    {
        r.finalPath = AskTargetName(a, a.writer ? GetFormatFileExtension(r.kind, nullptr) : ".wav");
        if (r.finalPath.empty())
        {
            r.out.status = BounceStatus::Cancelled;
            return false;
        }
    }
    for (;;)
    {
        const int32_t room = CheckTargetSpace(r.project, r.finalPath, a, r.flags, r.channels, r.floatTarget,
                                              PlannedTargetFrames(r.range.length, r.waveSpeed, r.ratio));
        if (room == 1)
            return true;
        if (room == 2)
            r.finalPath = AskTargetName(a, a.writer ? GetFormatFileExtension(r.kind, nullptr) : ".wav");
        if (room == 0 || r.finalPath.empty())
        {
            Log("BouncingIntern - not enough disk space for the target");
            r.out.status = BounceStatus::Cancelled;
            return false;
        }
    }
}

// Where the blocks go: the caller's writer, the own wave writer (24-bit and 32-bit PCM), or the
// own plain wave file; the file is written beside the target under a passing name and renamed
// at the end.
void SetUpSink(BounceRun& r)
{
    r.tempPath = r.finalPath + ".bouncing";
    DeleteFileA(r.tempPath.c_str());

    BounceSink& sink = r.sink;
    sink.channels = r.channels;
    const int32_t fileBits = (r.flags & kBounce8Bit) ? 8 : (r.floatTarget ? 32 : 16);
    if (r.args.writer)
        sink.writer = r.args.writer;
    else if (r.flags & (kBounce24Bit | kBounce32BitPcm))
    {
        sink.ownWriter.reset(CreateVideoExport(kExportWave, 0));
        const WAVEFORMATEX pcm =
            MakeFormat(WAVE_FORMAT_PCM, r.channels, r.outRate, (r.flags & kBounce32BitPcm) ? 32 : 24);
        if (sink.ownWriter && sink.ownWriter->ShowSetupDialog(&pcm, 0, 0) == S_OK)
        {
            sink.writer = sink.ownWriter.get();
            r.floatTarget = true;
        }
        else
            sink.ownWriter.reset(); // the bounce goes on into a plain file
    }
    if (r.kind == kExportMpeg && r.args.writer)
        r.floatTarget = false;
    sink.floatInput = r.floatTarget;
    sink.useFile = sink.writer == nullptr;
    sink.fileBits = fileBits;
    const int32_t ditherBits = sink.useFile ? fileBits : (r.floatTarget ? 32 : 16);
    if (ditherBits <= 16)
        PrepareDitherPair(ditherBits, r.outRate, &sink.dither.left, r.channels == 2 ? &sink.dither.right : nullptr);
}

// The own RIFF file ends at 4 GB: a larger target is refused before anything is rendered (the
// wave writer's RF64 takes 24-bit and 32-bit PCM past it).
bool RefuseOversizedFile(const BounceRun& r)
{
    if (!r.sink.useFile)
        return true;
    const int64_t planned =
        r.converting ? std::llround(static_cast<double>(r.range.length) * r.ratio) : r.range.length;
    if (planned * r.channels * (r.sink.fileBits / 8) > 0xFFFFFF00ll)
    {
        Log("BouncingIntern - the target would pass 4 GB; 24-bit or 32-bit PCM can be written as RF64");
        return false;
    }
    return true;
}

// The passing file opened (own file or writer); a target that does not open leaves nothing.
bool OpenTargetFile(BounceRun& r)
{
    BounceSink& sink = r.sink;
    bool ok = true;
    if (sink.useFile)
        ok = sink.file.Open(r.tempPath, r.channels, r.outRate, sink.fileBits, sink.fileBits == 32);
    else
    {
        const WAVEFORMATEX input = r.floatTarget ? MakeFormat(WAVE_FORMAT_IEEE_FLOAT, r.channels, r.outRate, 32)
                                                 : MakeFormat(WAVE_FORMAT_PCM, r.channels, r.outRate, 16);
        const HRESULT result = InitFormatWriter(sink.writer, r.tempPath.c_str(), &input,
                                                r.args.writer ? r.kind : kExportWave, false);
        if (result < 0)
        {
            MessageBoxText("This Audio Format can't be used. Please install the correct Runtime Modules for this "
                           "codec.",
                           kMessageBoxOk);
            ok = false;
        }
    }
    if (!ok)
    {
        sink.file.Abandon();
        DeleteFileA(r.tempPath.c_str());
        Log("BouncingIntern - No CPI");
        r.out.status = BounceStatus::NoTarget;
        return false;
    }
    g_LastBouncePath = r.finalPath;
    return true;
}

// The source of the blocks; units that do not open take the target made for this run with them.
bool OpenSource(BounceRun& r)
{
    FlushModifiedSamplePages(r.project);
    r.source = std::make_unique<BounceUnitSource>();
    if (r.source->Open(r.project, r.range, r.block, r.flags))
        return true;
    Log("BouncingIntern - PlayUnits not open");
    if (r.sink.writer)
        r.sink.writer->Close(nullptr);
    r.sink.file.Abandon();
    DeleteFileA(r.tempPath.c_str());
    r.out.status = BounceStatus::Refused;
    return false;
}

// Loudness, when the options ask for it; a meter that cannot measure at the rate is left out.
void StartLoudnessMeter(BounceRun& r)
{
    r.flags11 = GetOptionWord(11);
    if (((r.flags11 & kFlags11LoudnessWave) && (r.kind == kExportWave || r.kind == kExportMpeg))
        || (r.flags11 & kFlags11LoudnessAny)
        || (r.measurePeak && (!(r.flags11 & kFlags11NoPeakLoudness) || (r.flags & kBounceLoudnessAlways))))
    {
        r.meter = std::make_unique<OfflineLoudnessMeter>();
        if (!r.meter->MeasureAtRate(r.outRate, r.channels, 0))
            r.meter.reset();
    }
}

// The lengths of the render, its progress title, and the abort window.
void PlanRender(BounceRun& r)
{
    // A wave project at another speed: the file holds the whole range at that speed.
    r.total = r.waveSpeed == 1.0 ? r.range.length : std::llround(static_cast<double>(r.range.length) / r.waveSpeed);
    r.tailStart = r.range.length - r.range.tail;
    r.hooks = UiHooks();
    r.showProgress = r.total > 80000 && !(r.flags & kBounceNoProgress);
    if (r.showProgress && r.sink.writer && !OptionBit(2, kFlags2NoExportText))
        r.title = "Export Sample...";
    r.planned = r.converting ? std::llround(static_cast<double>(r.total) * r.ratio) : r.total;
    r.abortWindow.emplace(!(r.flags & kBounceNoProgress));
}

// Reduces to mono, measures and writes frames of stereo float (up to the planned length).
bool WriteTargetFrames(BounceRun& r, float* data, int32_t frames)
{
    frames = static_cast<int32_t>(std::min<int64_t>(frames, r.planned - r.written));
    if (frames <= 0)
        return true;
    if (r.monoMode)
        StereoToMonoFloat(data, frames, r.monoMode);
    const int32_t count = frames * r.channels;
    if (r.measurePeak)
        r.stats.Add(data, count, r.channels);
    if (r.meter)
        r.meter->PushInterleaved(data, frames);
    if (!(r.flags & kBounceMeasureOnly) && !r.sink.Write(data, frames, r.written))
    {
        r.failed = true;
        g_BounceStop.store(1);
        return false;
    }
    r.written += frames;
    return true;
}

// A rendered block through the converter (when converting) into the target.
bool ConvertAndWrite(BounceRun& r, float* data, int32_t frames)
{
    if (!r.converting)
        return WriteTargetFrames(r, data, frames);
    const int32_t bytes = ResampleBounceBlockFloat(data, r.converted.data(), 2 * frames);
    if (bytes <= 0 && frames > 0)
    {
        r.failed = true;
        g_BounceStop.store(1);
        return false;
    }
    return WriteTargetFrames(r, r.converted.data(), bytes / 8);
}

// A tail that is silent from its start ends the file there: the block is cut to the tail's
// start. True when it did.
bool CutSilentTail(const BounceRun& r, float* block, int32_t* frames)
{
    if (r.range.tail <= 0 || (r.flags & kBounceMeasureOnly) || r.done + *frames <= r.tailStart)
        return false;
    const int64_t from = std::max<int64_t>(0, r.tailStart - r.done);
    if (!IsBlockSilent(block + 2 * from, 2 * (*frames - from)))
        return false;
    *frames = static_cast<int32_t>(from);
    return true;
}

// The blocks of the range, until its end, a silent tail, the user's abort, the stop request, the
// continue flag or a failure.
void RenderBlocks(BounceRun& r)
{
    while (r.done < r.total && !g_BounceStop.load())
    {
        if (r.hooks.abortRequested && r.hooks.abortRequested())
        {
            r.cancelled = true;
            g_BounceStop.store(1);
            break;
        }
        int32_t frames = 0;
        float* block = const_cast<float*>(r.source->Next(&frames));
        if (!block || frames <= 0)
        {
            r.failed = true;
            break;
        }
        frames = static_cast<int32_t>(std::min<int64_t>(frames, r.total - r.done));
        const bool last = CutSilentTail(r, block, &frames);
        if (frames > 0 && !ConvertAndWrite(r, block, frames))
            break;
        r.done += frames;
        if (r.showProgress && r.hooks.progress)
            r.hooks.progress(r.title, r.done, r.total);
        else if (r.args.progress)
            r.args.progress->SetPosition(r.done, r.total);
        if (last || !GetSampleCancelState().continueFlag.load())
        {
            r.tailCut = last;
            if (!last)
                r.cancelled = true;
            break;
        }
    }
    if (g_BounceStop.load() && !r.failed)
        r.cancelled = true;
}

// The converter's last half length, then silence up to the planned length.
void FlushConverter(BounceRun& r)
{
    if (!r.converting || r.cancelled || r.failed)
        return;
    const int32_t bytes = FlushBounceResamplerFloat(r.converted.data());
    if (!WriteTargetFrames(r, r.converted.data(), bytes / 8))
        return;
    std::fill(r.converted.begin(), r.converted.end(), 0.0f);
    const int32_t step = static_cast<int32_t>(r.converted.size() / 2);
    while (!r.tailCut && r.written < r.planned && WriteTargetFrames(r, r.converted.data(), step))
    {
    }
}

// The units close, then the file is finished (a writer always closes; the own file is completed
// only when the run is whole) and the stop request is cleared.
void FinishFile(BounceRun& r)
{
    r.source.reset();
    BounceSink& sink = r.sink;
    if (sink.writer)
    {
        if (sink.writer->Close(nullptr) != S_OK)
            r.failed = true;
    }
    else if (!r.cancelled && !r.failed && !sink.file.Finish())
        r.failed = true;
    else if (r.cancelled || r.failed)
        sink.file.Abandon();
    g_BounceStop.store(0);
}

// A cancelled or failed run leaves no file; a whole one takes the target's name (a measuring
// run's file goes).
bool CommitTarget(BounceRun& r)
{
    if (r.cancelled || r.failed)
    {
        DeleteFileA(r.tempPath.c_str());
        r.out.status = r.cancelled && !r.failed ? BounceStatus::Cancelled : BounceStatus::WriteFailed;
        if (r.out.status == BounceStatus::WriteFailed)
            ReportBounceWriteFailure(r.hooks, r.finalPath, r.flags);
        return false;
    }
    if (r.flags & kBounceMeasureOnly)
        DeleteFileA(r.tempPath.c_str());
    else if (!MoveFileExA(r.tempPath.c_str(), r.finalPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileA(r.tempPath.c_str());
        r.out.status = BounceStatus::WriteFailed;
        ReportBounceWriteFailure(r.hooks, r.finalPath, r.flags);
        return false;
    }
    r.out.status = BounceStatus::Done;
    r.out.path = (r.flags & kBounceMeasureOnly) ? std::string() : r.finalPath;
    r.out.framesWritten = r.written;
    r.out.channels = r.channels;
    r.out.sampleRate = r.outRate;
    return true;
}

// Loudness results into the measurement map, and the protocol: one project per bounce, one
// stream for its meter and the written file.
void StoreLoudness(BounceRun& r)
{
    if (!r.meter)
        return;
    OfflineLoudnessMeter& meter = *r.meter;
    BounceOutcome& out = r.out;
    const BounceArguments& a = r.args;
    meter.Flush();
    out.loudnessMeasured = true;
    out.loudness = meter.Results();
    LoudnessBounceMeasureResults& entry = GetBounceMeasureResults(0);
    entry.measured.push_back(meter.Results());
    const std::string name = a.protocolPath && a.protocolPath[0] ? a.protocolPath : r.project->pi_Name;
    const int32_t index = AddProtocolProject(entry.protocols, name);
    if (index < 0)
        return;
    LoudnessProtocol_Stream& stream =
        AddProtocolStream(entry.protocols[static_cast<size_t>(index)], meter.Params(), meter.Results());
    if (!out.path.empty())
        SetStreamFile(stream, 0, out.path, (r.flags & kBounceBatchReport) != 0);
    if ((r.flags11 & 0x30000) && !out.path.empty()
        && !SaveLoudnessProtocol(entry.protocols,
                                 a.protocolPath && a.protocolPath[0] ? std::string(a.protocolPath) : out.path, index))
        Log("BouncingIntern - the loudness protocol could not be written");
}

// Peak and silence published and stored; true when the peaks went into the measurement map.
bool StorePeakResults(BounceRun& r)
{
    BounceOutcome& out = r.out;
    out.peakMeasured = true;
    out.results.peak = r.stats.Peak();
    out.results.maxLenSilence = r.stats.LongestSilence();
    out.results.maxLenSilenceLeft = r.stats.LongestSilenceLeft();
    out.results.maxLenSilenceRight = r.stats.LongestSilenceRight();
    PublishBounceResults(out.results);
    const bool statsKept = !((r.flags11 & kFlags11NoPeakLoudness) && !(r.flags & kBounceLoudnessAlways));
    if (!statsKept)
        return false;
    LoudnessBounceMeasureResults& entry = GetBounceMeasureResults(0);
    if (!(r.flags & (kBouncePeakToList | kBounceBatchReport)))
    {
        entry.peakLeft = r.stats.PeakLeft();
        entry.peakRight = r.stats.PeakRight();
        return true;
    }
    entry.fileNames.push_back(r.finalPath);
    return false;
}

// The peak report beside the target.
void WritePeakFile(const BounceRun& r)
{
    const std::string peaks = PeakFilePath(r.finalPath);
    FILE* f = std::fopen(peaks.c_str(), "wb");
    if (!f)
    {
        Log("BouncingIntern - the peak file could not be created");
        return;
    }
    const bool whole = std::fwrite(r.out.report.data(), 1, r.out.report.size(), f) == r.out.report.size();
    if (std::fclose(f) != 0 || !whole)
        Log("BouncingIntern - the peak file could not be written");
}

// Peak and silence: published, stored and reported (a report not kept in the map goes into a
// file and is shown unless a batch collects the reports).
void ReportPeak(BounceRun& r)
{
    if (!r.measurePeak)
        return;
    const bool stored = StorePeakResults(r);
    if (r.flags & kBouncePeakToList)
        return;
    if (r.stats.Peak() > 0.0f)
    {
        r.out.report = FormatPeakReport(r.stats.Peak(), kBounceTest);
        if (!stored || model::ReadSettingsInt(nullptr, "Factors", "WritePeakFilesToo", 0) != 0)
            WritePeakFile(r);
        if (!stored && r.hooks.showReport && !(r.flags & kBounceBatchReport))
            r.hooks.showReport(r.out.report.c_str());
    }
    else if (kBounceTest == 0 && r.hooks.showReport)
        r.hooks.showReport("The marked range contains zero values only!");
}
} // namespace

// The steps end the run at the first that refuses; the run's record releases what it holds in
// the reverse order it was taken.
bool RunBounce(const BounceArguments& args, BounceOutcome* outcome)
{
    BounceOutcome local;
    BounceOutcome& out = outcome ? *outcome : local;
    out = BounceOutcome{};
    if (!args.project)
        return false;
    out.status = BounceStatus::Refused;
    BounceRun r(args, out);
    ForceTargetSettings(r);
    if (!RefuseUnbuiltRequests(r) || !FindWaveSpeed(r))
        return false;
    ArmRun(r);
    PlanRange(r);
    if (!StartConverter(r) || !ChooseTarget(r))
        return false;
    SetUpSink(r);
    if (!RefuseOversizedFile(r) || !OpenTargetFile(r) || !OpenSource(r))
        return false;
    StartLoudnessMeter(r);
    PlanRender(r);
    RenderBlocks(r);
    FlushConverter(r);
    FinishFile(r);
    if (!CommitTarget(r))
        return false;
    StoreLoudness(r);
    ReportPeak(r);
    return true;
}

namespace
{
// Copies `frames` frames of the bounced take into the target from frame `position` on: one
// interleaved stereo or mono track, or two mono tracks for left and right. Values go through the
// 16-bit scale, which both formats hold exactly.
bool CopyTakeIntoTarget(ProjektInfo* take, ProjektInfo* target, int64_t position, int64_t frames)
{
    auto* from = static_cast<SampleInfo*>(GetHead(&take->pi_Tracks));
    auto* to = static_cast<SampleInfo*>(GetHead(&target->pi_Tracks));
    if (!from || !to)
        return false;
    const int32_t takeChannels = std::max<LONG>(1, from->si_Channels);
    const int32_t targetChannels = std::max<LONG>(1, to->si_Channels);
    auto* second = targetChannels == 1 && takeChannels == 2 ? static_cast<SampleInfo*>(GetSucc(to)) : nullptr;
    VPointer* in = CreateSamplePointer(from, 0, VP_READ, __FILE__, __LINE__, 1);
    VPointer* left = CreateSamplePointer(to, position * targetChannels, VP_WRITE, __FILE__, __LINE__, 1);
    VPointer* right = second ? CreateSamplePointer(second, position, VP_WRITE, __FILE__, __LINE__, 1) : nullptr;
    const bool ok = in && left && (!second || right);
    if (ok)
        for (int64_t f = 0; f < frames; ++f)
        {
            WriteSampleScaled(left, ReadSampleAsFloat(in));
            if (takeChannels == 2)
                WriteSampleScaled(right ? right : left, ReadSampleAsFloat(in));
        }
    for (VPointer* p : {in, left, right})
        if (p)
            FreeVPointer(p, __FILE__, __LINE__);
    return ok;
}
} // namespace

ProjektInfo* BounceIntoTargetProject(const BounceArguments& args, ProjektInfo* target)
{
    auto* first = target ? static_cast<SampleInfo*>(GetHead(&target->pi_Tracks)) : nullptr;
    if (!args.project || !first || target->pi_Kind != PI_KIND_WAVE || args.writer || target == args.project)
    {
        Log("BouncingIntern - the given target is not a wave project to write into");
        return nullptr;
    }
    // The take is bounced in the target's own format into a file beside it; the target changes
    // only once the take is whole (a cancelled or failed bounce leaves its old content).
    const bool twoMono = first->si_Channels < 2 && GetSucc(first) && static_cast<SampleInfo*>(GetSucc(first))->si_Channels < 2
                         && target->pi_Mode >= 2;
    const bool stereo = first->si_Channels >= 2 || twoMono;
    BounceArguments a = args;
    a.targetProject = nullptr;
    a.monoMode = stereo ? 0 : (args.monoMode ? args.monoMode : 3);
    a.floatOutput = first->si_ValueSize == 4 ? 1 : 0;
    a.bounceFlags &= ~(kBounce8Bit | kBounce24Bit | kBounce32BitPcm);
    if (first->si_ValueSize == 1)
        a.bounceFlags |= kBounce8Bit;
    a.sampleRate = target->pi_SampleRate;
    char take[MAX_PATH];
    Format(take, sizeof take, "%s%s.take.wav", target->pi_Folder, target->pi_Name);
    a.fileName = take;
    BounceOutcome o;
    if (!RunBounce(a, &o) || o.path.empty())
        return nullptr;
    const int64_t old = target->pi_Length;
    const bool fromStart = (args.bounceFlags & kBounceFromTargetStart) != 0;
    const int64_t position = fromStart ? 0 : old;
    const int64_t length = fromStart ? std::max(old, o.framesWritten) : old + o.framesWritten;
    std::string why;
    ProjektInfo* takeProject = OpenWaveFileAsProjekt(o.path.c_str(), &why);
    bool ok = takeProject != nullptr;
    if (ok && length != old)
        ok = model::SetProjectLengthOfProject(target, length, 1) == 1;
    if (ok)
        ok = CopyTakeIntoTarget(takeProject, target, position, o.framesWritten);
    if (takeProject)
        DeleteProjekt(takeProject);
    DeleteFileA(o.path.c_str());
    if (!ok)
    {
        Log("BouncingIntern - the take could not be written into the given target");
        return nullptr;
    }
    BuildProjektOverviews(target);
    CommitWaveProjektEdit(target);
    if (args.fileName)
    {
        // The file the target's data lives in: its name with the data file's extension.
        std::string file = target->pi_Name;
        const size_t dot = file.find_last_of('.');
        if (target->pi_DataExtension[0] && dot != std::string::npos)
            file = file.substr(0, dot) + target->pi_DataExtension;
        Format(args.fileName, MAX_PATH, "%s%s", target->pi_Folder, file.c_str());
    }
    BounceArguments finish = args;
    finish.targetProject = target;
    return FinishBounceResult(finish, o, target);
}

ProjektInfo* BouncingIntern(ProjektInfo* project, int32_t wholeProject, int32_t splitStereo, int32_t rangeMode,
                            int32_t openResult, int32_t floatOutput, char* fileName, const int32_t* surroundChannels,
                            int32_t temporaryTarget, VideoExport* writer, int32_t formatKind,
                            ProjektInfo* targetProject, int32_t monoMode, uint64_t bounceFlags, int32_t sampleRate,
                            int32_t targetTrack, const char* objectName, PlayListEntry** insertedObject,
                            ThreadSafeProgress* progress, const char* protocolPath)
{
    BounceArguments a;
    a.project = project;
    a.wholeProject = wholeProject;
    a.splitStereo = splitStereo;
    a.rangeMode = rangeMode;
    a.openResult = openResult;
    a.floatOutput = floatOutput;
    a.fileName = fileName;
    a.surroundChannels = surroundChannels;
    a.temporaryTarget = temporaryTarget;
    a.writer = writer;
    a.formatKind = formatKind;
    a.targetProject = targetProject;
    a.monoMode = monoMode;
    a.bounceFlags = bounceFlags;
    a.sampleRate = sampleRate;
    a.targetTrack = targetTrack;
    a.objectName = objectName;
    a.insertedObject = insertedObject;
    a.progress = progress;
    a.protocolPath = protocolPath;
    if (targetProject)
        return BounceIntoTargetProject(a, targetProject);
    BounceOutcome outcome;
    if (!RunBounce(a, &outcome) || outcome.path.empty())
        return nullptr;
    // The result is the written file as a wave project (re-imported).
    std::string why;
    ProjektInfo* result = OpenWaveFileAsProjekt(outcome.path.c_str(), &why);
    if (!result)
    {
        Log(("BouncingIntern - the result could not be opened: " + why).c_str());
        return nullptr;
    }
    return FinishBounceResult(a, outcome, result);
}
} // namespace halmora::bounce
