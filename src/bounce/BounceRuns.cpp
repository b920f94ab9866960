#include "bounce/BounceRuns.h"

#include "bounce/BounceTrackMarks.h"
#include "devices/DeviceOptions.h"
#include "formats/WriterDispatch.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/store/VPointer.h"
#include "osal/LogWriter.h"
#include "projectio/ProjectLookup.h"
#include "projectio/ProjectSave.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleCancel.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "playback/MixerChannel.h"
#include "projectio/ZezSourceFiles.h"
#include "tracks/TrackPredicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace halmora::bounce
{
namespace
{
void SetBits(int32_t word, uint32_t bits, bool on) { SetOptionBits(word, bits, on); }
bool Bits(int32_t word, uint32_t bits) { return OptionBit(word, bits); }

bool KeepsSplitStereo(int32_t outputMode)
{
    return outputMode == 1 || outputMode == 2 || outputMode == 3 || outputMode == 8;
}

// A name part without the characters a file name may not hold.
std::string RunsCleanName(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (!std::strchr("\\*\"/?:<>|", c) && static_cast<unsigned char>(c) >= 32)
            out += c;
    return out;
}

bool RunsFileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string RunsFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::vector<SampleInfo*> RunsTracksOf(ProjektInfo* project)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

bool RunsHoldsObjects(SampleInfo* t)
{
    for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
        if (static_cast<PlayListEntry*>(n)->ple_Kind == PLE_KIND_OBJECT)
            return true;
    return false;
}

std::string DbText(float peak)
{
    char text[32];
    Format(text, sizeof text, "%.2f", 20.0 * std::log10(peak / 32768.0));
    return text;
}
} // namespace

void FillSettingsFromOptionWords(BouncingHandler& h, uint32_t mode, int32_t outputMode, bool rangeMarked)
{
    const bool newFormat = (mode & kRunSaveInNewFormat) != 0;
    int32_t stereo = model::Settings().writeMono();
    if (Bits(3, 0x800000))
        stereo = 3;
    if (Bits(3, 0x1000000))
        stereo = 1;
    if (Bits(3, 0x2000000))
        stereo = 2;
    if (Bits(3, 0x3000000) && (GetOptionWord(3) & 0x3000000) == 0x3000000)
        stereo = 4;
    if (Bits(7, 0x10000000))
        stereo = 6;
    h.Stereo = stereo;
    h.Range = Bits(1, 0x20) ? 2 : Bits(2, 0x400000) ? 1 : 0;
    if (!rangeMarked && h.Range == 0)
        h.Range = 1;
    if (rangeMarked)
        h.Range = 0;
    h.CalcDB = Bits(1, 0x10);
    h.SplitStereo = Bits(1, 0x1000) && KeepsSplitStereo(outputMode);
    const bool replacing = Bits(2, 0x40) || Bits(2, 0x4000);
    h.ExcludeMasterEffects = replacing ? 1 : 0;
    h.ExcludeTrackEffects = replacing ? 1 : 0;
    if (!Bits(10, 0x100))
    {
        h.ExcludeMasterEffects = model::Settings().excludeMasterEffects(h.ExcludeMasterEffects);
        if (replacing)
            h.ExcludeTrackEffects = model::Settings().excludeTrackEffects(h.ExcludeTrackEffects);
    }
    h.OnlySelectedTracks = Bits(3, 0x4000000);
    h.MultiTrackBounce = Bits(4, 0x8000);
    h.Generate = Bits(2, 0x80) ? 3 : Bits(2, 0x4000) ? 2 : Bits(2, 0x40) ? 1 : 0;
    h.CloseWaveAfterBouncing = Bits(10, 0x80);
    h.RealtimeBouncing = Bits(10, 0x100);
    h.Routing = Bits(10, 0x200) || newFormat ? 1 : 0;
    h.SurroundMode = 0;
    if (Bits(2, 0x10))
        h.SurroundTracks = 1;
    if (Bits(7, 0x400))
        h.SurroundTracks = 2;
    if (Bits(7, 0x8000000))
        h.SurroundTracks = 3;
    if (IsSurroundAllowed(h))
    {
        h.SurroundMode = Bits(2, 0x20) || (mode & kRunSurroundExport) ? 1 : 0;
        if (h.SurroundMode)
        {
            h.Routing = 2;
            h.SurroundMasterIdx = BounceRememberedSurroundBus();
            if (Bits(10, 0x200))
            {
                h.Routing = 4;
                h.SurroundMasterIdx = 0;
            }
            else if (Bits(10, 0x400))
                h.Routing = 3;
        }
    }
    else
    {
        h.SurroundTracks = 0;
        SetBits(2, 0x20, false);
    }
    if (Bits(2, 0x1000))
    {
        h.AC3Encoder = 1;
        if (h.SurroundTracks > 1)
            h.SurroundTracks = 0;
    }
    if (Bits(7, 0x1) || Bits(7, 0x2))
        h.SurroundTracks = 0;
    if (newFormat)
    {
        if (h.Range == 1)
            h.Range = 2;
        h.Generate = h.RealtimeBouncing = h.ExcludeMasterEffects = h.CloseWaveAfterBouncing = 0;
        h.ExcludeTrackEffects = h.OnlySelectedTracks = 0;
        h.SaveInNewFormat = 1;
    }
    h.Bits8 = Bits(4, 0x1);
    h.Bits24 = !h.Bits8 && Bits(4, 0x2);
    h.Bits32Float = !h.Bits8 && !h.Bits24 && Bits(4, 0x4);
    if (mode & (kRunDvdAudio | kRunVideoEditor) || newFormat)
        h.RealtimeBouncing = 0;
}

void PublishSettingsToOptionWords(const BouncingHandler& h, uint32_t mode, int32_t outputMode)
{
    SetBits(1, 0x20, h.Range == 2);
    SetBits(2, 0x400000, h.Range == 1);
    SetBits(1, 0x10, h.CalcDB != 0);
    SetBits(3, 0x4000000, h.OnlySelectedTracks != 0);
    SetBits(4, 0x8000, h.MultiTrackBounce != 0);
    if (KeepsSplitStereo(outputMode))
        SetBits(1, 0x1000, h.SplitStereo != 0);
    if (!(mode & kRunSaveInNewFormat))
    {
        model::Settings().setExcludeMasterEffects(h.ExcludeMasterEffects);
        model::Settings().setExcludeTrackEffects(h.ExcludeTrackEffects);
    }
    if (!h.WriteBackLinked)
    {
        SetBits(3, 0x3800000, false);
        SetBits(7, 0x10000000, false);
        switch (h.Stereo)
        {
        case 1: SetBits(3, 0x1000000, true); break;
        case 2: SetBits(3, 0x2000000, true); break;
        case 3: SetBits(3, 0x800000, true); break;
        case 4: SetBits(3, 0x3000000, true); break;
        case 6: SetBits(7, 0x10000000, true); break;
        default: break;
        }
        model::Settings().setWriteMono(h.Stereo);
        SetBits(2, 0x40C0, false);
        if (h.Generate == 1)
            SetBits(2, 0x40, true);
        else if (h.Generate == 2)
            SetBits(2, 0x4000, true);
        else if (h.Generate == 3)
            SetBits(2, 0x80, true);
    }
    SetBits(10, 0x80, h.CloseWaveAfterBouncing != 0);
    SetBits(10, 0x100, h.RealtimeBouncing != 0);
    if (!(mode & kRunSurroundExport))
    {
        SetBits(2, 0x10, false);
        SetBits(7, 0x8000400, false);
        if (h.SurroundTracks == 1)
            SetBits(2, 0x10, true);
        else if (h.SurroundTracks == 2)
            SetBits(7, 0x400, true);
        else if (h.SurroundTracks == 3)
            SetBits(7, 0x8000000, true);
        SetBits(2, 0x20, h.SurroundMode != 0);
        SetBits(2, 0x1000, h.AC3Encoder != 0);
    }
    SetBits(10, 0x600, false);
    if (h.Routing == 1 || h.Routing == 4)
        SetBits(10, 0x200, true);
    else if (h.Routing == 3)
        SetBits(10, 0x400, true);
    model::Settings().setDitherAlgo(h.DitherAlgo);
}

int32_t ResolveChannelMode(BouncingHandler& h)
{
    if (h.Stereo == 8)
        return h.GetAllTracksMono() ? 3 : 0;
    return h.Stereo;
}

uint64_t BuildBounceOptionWord(BouncingHandler& h, uint32_t mode, uint64_t callerBits, int32_t formatKind)
{
    uint64_t flags = callerBits;
    SetBits(4, 0x7, false);
    if (h.Bits8)
    {
        flags |= kBounce8Bit;
        SetBits(4, 0x1, true);
    }
    if (h.Bits24)
    {
        flags |= kBounce24Bit;
        SetBits(4, 0x2, true);
    }
    if (h.Bits32Float)
        SetBits(4, 0x4, true);
    if (h.DitherAlgo == 1)
        flags |= kBounceNoDither;
    if (mode & kRunSaveInNewFormat)
        flags |= kBounceTextSaving;
    if (h.DitherAlgo == 3)
        flags |= 1ull << 8;
    if (h.ExcludeTrackEffects)
        flags |= kBounceMarkTracks;
    if (Bits(6, 0x1000))
        flags |= kBounceQuality32;
    if (Bits(6, 0x2000))
        flags |= kBounceQuality256;
    if (Bits(6, 0x4000))
        flags |= kBounceQuality1024;
    if (Bits(7, 0x400) || formatKind == kExportMp3Surround)
    {
        flags |= 1ull << 25;
        if (formatKind == kExportMp3Surround)
            h.Bits32Float = 1;
    }
    if (!h.RF64)
        flags |= kBounceLargeFile;
    if (h.Routing == 1 || h.Routing == 4)
        flags |= 1ull << 32;
    if (h.Routing == 3)
        flags |= 1ull << 33;
    if (h.Routing == 4)
        flags |= kBounceSurround;
    return flags;
}

bool AllTracksHoldMono(ProjektInfo* project)
{
    if (!project)
        return false;
    bool any = false;
    for (SampleInfo* t : RunsTracksOf(project))
    {
        if (!RunsHoldsObjects(t))
            continue;
        if (!tracks::IsSampleMono(t))
            return false;
        any = true;
    }
    return any;
}

int32_t CheckBounceTarget(const char* path)
{
    if (!path || !path[0])
        return 2;
    if (::access(RunsFolderOf(path).c_str(), W_OK) != 0)
        return 2;
    if (FindProjektByName(path))
    {
        const std::string text = std::string(path) + "\nA project with this name is already open.\nCan't open HD-project twice";
        MessageBoxText(text.c_str(), 0);
        return 2;
    }
    if (RunsFileExists(path) && !Bits(2, 0x800000))
    {
        char text[MAX_PATH + 64];
        Format(text, sizeof text, "The project\n%s\nalready exists!", path);
        int32_t ask = 1;
        const int32_t overwrite = ShowMessageDialogText(text, "Overwrite", "&Cancel", &ask, 0, nullptr);
        if (ask == 0 && overwrite == 1)
            SetBits(2, 0x800000, true);
        if (overwrite != 1)
            return 2;
    }
    return 1;
}

std::string StripChannelSuffix(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string ext = hasExt ? fileName.substr(dot) : std::string();
    std::string title = hasExt ? fileName.substr(0, dot) : fileName;
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t length = title.size() - start;
    auto endsWith = [&](const char* suffix)
    {
        const size_t n = std::strlen(suffix);
        return title.size() >= n && strcasecmp(title.c_str() + title.size() - n, suffix) == 0;
    };
    const struct
    {
        const char* suffix;
        size_t minimum;
    } suffixes[] = {{"_CLFE", 6}, {"_LsRs", 6}, {"_LR", 4}, {"_L", 3}, {"_R", 3}, {"_C", 3},
                    {"_Ls", 4},   {"_Rs", 4},   {"_LFE", 5}};
    for (const auto& s : suffixes)
        if (length >= s.minimum && endsWith(s.suffix))
        {
            title.resize(title.size() - std::strlen(s.suffix));
            break;
        }
    return title + ext;
}

std::string RateConvertedName(const std::string& title, int32_t rate)
{
    std::string t = title;
    const size_t n = t.size();
    auto digit = [&](size_t fromEnd) { return std::isdigit(static_cast<unsigned char>(t[n - fromEnd])) != 0; };
    if (n >= 7 && strcasecmp(t.c_str() + n - 3, "kHz") == 0 && digit(5) && digit(4))
    {
        if (t[n - 6] == '_')
            t.resize(n - 6);
        else if (t[n - 7] == '_' && digit(6))
            t.resize(n - 7);
    }
    char suffix[32];
    Format(suffix, sizeof suffix, "_%02ldkHz.wav", rate / 1000);
    return t + suffix;
}

ProjektInfo* BounceOneTarget(BouncingHandler& h, ProjektInfo* project, const char* path, VideoExport* writer,
                             int32_t formatKind, uint32_t mode, int32_t track, uint64_t callerBits,
                             const char* name, int32_t /*group*/, BounceOutcome* outcome)
{
    if (!project)
        return nullptr;
    const uint64_t flags = BuildBounceOptionWord(h, mode, callerBits, formatKind);
    char file[MAX_PATH] = "";
    if (path)
        Format(file, sizeof file, "%s", path);
    BounceArguments a;
    a.project = project;
    a.wholeProject = h.Range == 2;
    a.splitStereo = h.SplitStereo;
    a.rangeMode = h.Range != 1 ? 1 : 0;
    a.openResult = h.Generate == 0 && !h.SaveAsRamProject && !Bits(7, 0x3) && !h.CloseWaveAfterBouncing;
    a.floatOutput = h.Bits32Float;
    a.fileName = path ? file : nullptr;
    a.writer = writer;
    a.formatKind = formatKind;
    a.monoMode = ResolveChannelMode(h);
    a.bounceFlags = flags;
    a.sampleRate = h.SampleRate == project->pi_SampleRate ? 0 : h.SampleRate;
    a.targetTrack = track;
    a.objectName = name;
    if (outcome)
    {
        // The caller wants the file and its measurements, not a wave project.
        RunBounce(a, outcome);
        return nullptr;
    }
    ProjektInfo* result =
        BouncingIntern(a.project, a.wholeProject, a.splitStereo, a.rangeMode, a.openResult, a.floatOutput, a.fileName,
                       nullptr, 0, a.writer, a.formatKind, nullptr, a.monoMode, a.bounceFlags, a.sampleRate,
                       a.targetTrack, a.objectName, nullptr, nullptr, nullptr);
    if (result && h.SaveAsRamProject)
        return MakeRamProjectFromResult(result);
    return result;
}

ProjektInfo* MakeRamProjectFromResult(ProjektInfo* result)
{
    auto* first = result ? static_cast<SampleInfo*>(GetHead(&result->pi_Tracks)) : nullptr;
    if (!first || result->pi_Kind != PI_KIND_WAVE)
        return result;
    const bool stereo = first->si_Channels >= 2;
    std::string name = result->pi_Name;
    const size_t dot = name.find_last_of('.');
    name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".rap";
    char file[MAX_PATH];
    char dir[MAX_PATH];
    Format(file, sizeof file, "%s", name.c_str());
    Format(dir, sizeof dir, "%s", result->pi_Folder);
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Tracks = 1;
    request.np_Length = result->pi_Length;
    request.np_Bits = first->si_ValueSize == 4 ? 32 : first->si_ValueSize == 1 ? 8 : 16;
    // A RAM sample, stereo or one channel.
    request.np_SampleFlags = (stereo ? 129u : 577u) | 0x10000u;
    request.np_SampleRate = result->pi_SampleRate;
    request.np_Tempo = result->pi_Tempo;
    request.np_Options = NPO_NEVER_REUSE;
    request.np_Name = file;
    request.np_ProjektDir = dir;
    ProjektInfo* ram = CreateNewProject(&request);
    auto* target = ram ? static_cast<SampleInfo*>(GetHead(&ram->pi_Tracks)) : nullptr;
    if (!target)
    {
        WriteLogFile("BounceOneTarget - the RAM project could not be made", 1);
        return result;
    }
    const int64_t values = result->pi_Length * (stereo ? 2 : 1);
    VPointer* in = CreateSamplePointer(first, 0, VP_READ, __FILE__, __LINE__, 1);
    VPointer* out = CreateSamplePointer(target, 0, VP_WRITE, __FILE__, __LINE__, 1);
    if (in && out)
        for (int64_t i = 0; i < values; ++i)
            WriteSampleScaled(out, ReadSampleAsFloat(in));
    for (VPointer* p : {in, out})
        if (p)
            FreeVPointer(p, __FILE__, __LINE__);
    if (!in || !out)
    {
        CloseProjekt(ram, 1);
        return result;
    }
    // The bounced file goes: the RAM project holds its audio now.
    char path[MAX_PATH];
    Format(path, sizeof path, "%s%s", result->pi_Folder, result->pi_Name);
    std::string data = path;
    if (result->pi_DataExtension[0])
    {
        const size_t d = data.find_last_of('.');
        data = (d == std::string::npos ? data : data.substr(0, d)) + result->pi_DataExtension;
    }
    CloseProjektAndDeleteTemp(result); // no save of a project whose file goes next
    DeleteSampleFileWithCompanions(data.c_str(), 0, 0);
    ++ram->pi_Changes;
    BuildProjektOverviews(ram);
    if (!SaveProjekt(ram, 0, 0, 0, 0))
        WriteLogFile("BounceOneTarget - the RAM project could not be saved", 1);
    return ram;
}

std::string MultiFormatJobPath(const std::string& folder, const std::string& jobName, const std::string& baseName,
                               const char* extension)
{
    // The job's name becomes one folder below the chosen one, like any new name.
    const std::string job = RunsCleanName(jobName);
    if (job.empty() || job == "." || job == "..")
        return {};
    const std::string dir = folder + "/" + job;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return {};
    std::string title = baseName;
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
        title.resize(dot);
    std::string path = dir + "/" + title + extension;
    if (!RunsFileExists(path))
        return path;
    for (int32_t n = 2; n <= 99; ++n)
    {
        char suffix[16];
        Format(suffix, sizeof suffix, "_b%02ld", n);
        path = dir + "/" + title + suffix + extension;
        if (!RunsFileExists(path))
            return path;
    }
    // Every numbered name is taken: the last one is overwritten only when the user agrees.
    char text[MAX_PATH + 64];
    Format(text, sizeof text, "The project\n%s\nalready exists!", path.c_str());
    return ShowMessageDialogText(text, "Overwrite", "&Cancel", nullptr, 0, nullptr) == 1 ? path : std::string();
}

std::string MultitrackFileName(const std::string& folder, const std::string& baseTitle, int32_t number,
                               int32_t useCount, bool threeDigits, const std::string& trackName,
                               const char* extension)
{
    char digits[32];
    if (useCount > 1)
        Format(digits, sizeof digits, threeDigits ? "%03ld%d" : "%02ld%d", number + 1, useCount);
    else
        Format(digits, sizeof digits, threeDigits ? "%03ld" : "%02ld", number + 1);
    std::string name = baseTitle + digits;
    const bool prefixed = trackName.rfind("S: ", 0) == 0 || trackName.rfind("T: ", 0) == 0
                          || trackName.rfind("P: ", 0) == 0;
    const std::string clean = prefixed ? std::string() : RunsCleanName(trackName);
    if (!clean.empty())
    {
        const int64_t room = 254 - static_cast<int64_t>(folder.size() + 1 + name.size() + std::strlen(extension)) - 1;
        if (room >= 2)
            name += "_" + clean.substr(0, static_cast<size_t>(room));
    }
    return folder + "/" + name + extension;
}

std::string FormatMultitrackPeakReport(const std::vector<float>& peaks, const std::vector<int32_t>& tracks,
                                       const std::vector<std::string>& trackNames, bool twoFilesPerTrack)
{
    if (peaks.empty())
        return {};
    const float m = *std::max_element(peaks.begin(), peaks.end());
    if (m <= 0.0f)
        return "The marked range contains zero values only!";
    std::string text = FormatPeakReport(m, 0).substr(0, FormatPeakReport(m, 0).find("(BounceTest")) + "\r\n";
    for (size_t j = 0; j < peaks.size(); ++j)
    {
        size_t t = twoFilesPerTrack ? j / 2 : j;
        const int32_t index = t < tracks.size() ? tracks[t] : static_cast<int32_t>(t);
        const std::string name =
            index >= 0 && static_cast<size_t>(index) < trackNames.size() ? trackNames[static_cast<size_t>(index)] : "";
        char line[400];
        if (peaks[j] > 0.0f)
            Format(line, sizeof line, "\r\nTrack %d:\t%s dB    \t[%s]", index + 1, DbText(peaks[j]).c_str(), name.c_str());
        else
            Format(line, sizeof line, "\r\nTrack %d:\t -inf  dB    \t[%s]", index + 1, name.c_str());
        if (text.size() + std::strlen(line) > 4096)
            break;
        text += line;
    }
    return text;
}

MultitrackResult RunMultitrackBounce(BouncingHandler& h, ProjektInfo* project, const std::string& folder,
                                     const std::string& baseTitle, VideoExport* writer, int32_t formatKind,
                                     uint32_t mode)
{
    MultitrackResult result;
    if (!project)
        return result;
    std::vector<SampleInfo*> tracks = RunsTracksOf(project);
    int32_t n = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(tracks.size()); ++i)
        if (RunsHoldsObjects(tracks[static_cast<size_t>(i)]))
            n = i + 1;
    const bool threeDigits = n > 99;
    int32_t first = 0, last = static_cast<int32_t>(tracks.size()) - 1;
    const int32_t selected = tracks::CountSelectedTracks(project);
    if (h.OnlySelectedTracks && selected <= 1)
    {
        const RangeInfo& r = project->pi_RangeInfo;
        const int32_t current = project->pi_CurrentTrack >= 0 ? project->pi_CurrentTrack : 0;
        if (r.ri_Left == r.ri_Right)
            first = last = current;
        else
        {
            first = r.ri_StartChannel >= 0 ? r.ri_StartChannel : current;
            last = r.ri_EndChannel >= 0 ? r.ri_EndChannel : current;
        }
    }
    const char* extension = writer ? GetFormatFileExtension(formatKind, nullptr) : ".wav";
    GetSampleCancelState().continueFlag.store(1);
    ResetBounceMeasureResults();
    std::map<int32_t, int32_t> uses;
    std::vector<std::string> names(tracks.size());
    bool askOverwrite = true;
    for (int32_t i = 0; i < n; ++i)
    {
        SampleInfo* t = tracks[static_cast<size_t>(i)];
        names[static_cast<size_t>(i)] = t->si_Name ? t->si_Name : "";
        const bool bus = (t->si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS)) != 0
                         || (t->si_MixerChannel && (t->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK));
        const bool takes = RunsHoldsObjects(t) && !(t->si_TrackFlags & SIT_MUTE) && !bus
                           && !(t->si_TrackFlags & kTrackNotTakingPart)
                           && (selected < 2 || (t->si_TrackFlags & SIT_SELECTED)) && i >= first && i <= last;
        t->si_TrackFlags &= ~kTrackBounced;
        if (!takes)
            continue;
        const int32_t number = t->si_Number >= 0 ? t->si_Number : i;
        const int32_t use = ++uses[number];
        const std::string path = MultitrackFileName(folder, baseTitle, number, use, threeDigits,
                                                    names[static_cast<size_t>(i)], extension);
        if (FindProjektByName(path.c_str()))
        {
            MessageBoxText((path + "\nA project with this name is already open.\nCan't open HD-project twice").c_str(), 0);
            break;
        }
        if (RunsFileExists(path) && askOverwrite && !Bits(2, 0x800000))
        {
            const std::string text = "Following files already exist:\n" + path + ", ...\n\nWould you like to overwrite them?";
            int32_t ask = 1;
            const int32_t overwrite = ShowMessageDialogText(text.c_str(), "Overwrite", "&Cancel", &ask, 0, nullptr);
            if (ask == 0 && overwrite == 1)
                SetBits(2, 0x800000, true);
            if (overwrite != 1)
                break;
            askOverwrite = false;
        }
        ClearTrackFlagsAll(project);
        MarkTracksForBounce(project, i, i);
        BounceOutcome outcome;
        BounceOneTarget(h, project, path.c_str(), writer, formatKind, mode, i, kBouncePeakToList | kBounceNoUndo,
                        names[static_cast<size_t>(i)].c_str(), 0, &outcome);
        ClearTrackFlagsAll(project);
        if (outcome.status == BounceStatus::Done)
        {
            result.files.push_back(outcome.path);
            result.tracks.push_back(i);
            result.peaks.push_back(outcome.peakMeasured ? outcome.results.peak : 0.0f);
        }
        if (!GetSampleCancelState().continueFlag.load() || outcome.status == BounceStatus::Cancelled)
        {
            result.cancelled = true;
            break;
        }
    }
    if (Bits(1, 0x10) && !result.peaks.empty())
    {
        result.report = FormatMultitrackPeakReport(result.peaks, result.tracks, names, h.Stereo == 4);
        const float m = *std::max_element(result.peaks.begin(), result.peaks.end());
        if (m > 0.0f)
        {
            // Beside the files, named after the run's base title.
            result.peakFile = PeakFilePath(folder + "/" + baseTitle + ".txt");
            if (FILE* f = std::fopen(result.peakFile.c_str(), "wb"))
            {
                std::fwrite(result.report.data(), 1, result.report.size(), f);
                std::fclose(f);
            }
        }
        const BounceUiHooks hooks = GetBounceUiHooks();
        if (hooks.showReport)
            hooks.showReport(result.report.c_str());
    }
    return result;
}
} // namespace halmora::bounce

namespace halmora::bounce
{
namespace
{
// Removes "<switch> " or " <switch>" (each once, when present), compared without case.
bool RunsTakeSwitch(std::string& text, const char* name)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool found = false;
    for (const std::string& form : {std::string(name) + " ", std::string(" ") + name})
    {
        const size_t at = lower.find(form);
        if (at == std::string::npos)
            continue;
        text.erase(at, form.size());
        lower.erase(at, form.size());
        found = true;
    }
    // A switch that is the whole text.
    if (lower == name)
    {
        text.clear();
        found = true;
    }
    return found;
}
} // namespace

BounceAutomationCommand ParseBounceAutomationCommand(const std::string& command)
{
    BounceAutomationCommand c;
    std::string text = command;
    if (RunsTakeSwitch(text, "/exit"))
        c.commandFlags |= 1;
    if (RunsTakeSwitch(text, "/force"))
        c.commandFlags |= 2;
    if (RunsTakeSwitch(text, "/overwrite"))
        c.commandFlags |= 4;
    std::string lower = text;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const size_t bou = lower.find(".bou");
    if (bou == std::string::npos)
        c.target = text;
    else
    {
        c.presetPath = text.substr(0, bou + 4);
        c.presetName = text.substr(0, bou);
        c.target = bou + 5 < text.size() ? text.substr(bou + 5) : std::string();
    }
    return c;
}
} // namespace halmora::bounce
