#include "bounce/BounceVariants.h"

#include "bounce/BouncingIntern.h"
#include "bounce/BounceUnitSource.h"
#include "model/base/ExecListOps.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/SampleInfo.h"
#include "model/store/VPointer.h"
#include "osal/LogWriter.h"
#include "dsp/Dither.h"
#include "playback/SampleConvert.h"
#include "model/projects/WaveProjektCommit.h"
#include "devices/DeviceOptions.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjektInfo.h"
#include "platform/base/WinFormat.h"
#include "projectio/ProjectLookup.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace halmora::bounce
{
namespace
{
constexpr UINT kVariantsMessageBoxOk = 0;

// Clears the option bits that would add a peak report, a range override, a surround hand-over
// or a generated object or project around one core call, and puts them back.
class QuietBounceOptions
{
public:
    QuietBounceOptions() : flags_(GetOptionWord(1)), flags2_(GetOptionWord(2))
    {
        SetOptionBits(1, 0x10 | 0x20 | 0x1000, false);
        SetOptionBits(2, 0x20 | 0x40 | 0x80, false);
    }
    ~QuietBounceOptions()
    {
        SetOptionBits(1, flags_ & (0x10 | 0x20 | 0x1000), true);
        SetOptionBits(2, flags2_ & (0x20 | 0x40 | 0x80), true);
    }
    QuietBounceOptions(const QuietBounceOptions&) = delete;
    QuietBounceOptions& operator=(const QuietBounceOptions&) = delete;

private:
    uint32_t flags_, flags2_;
};
} // namespace

ProjektInfo* BounceSimple(ProjektInfo* project, char* fileName, int32_t wholeContent, int32_t keep,
                          int32_t openResult, VideoExport* writer, int32_t formatKind, int32_t floatOutput,
                          int32_t monoMode, uint64_t bounceFlags)
{
    if (!project)
        return nullptr;
    QuietBounceOptions quiet;
    return BouncingIntern(project, 0, 0, wholeContent ? 0 : 1, openResult, floatOutput, fileName, nullptr,
                          keep ? 0 : 1, writer, formatKind, nullptr, monoMode, bounceFlags, 0, -1, nullptr, nullptr,
                          nullptr, nullptr);
}

std::string BounceToTemporaryWave(ProjektInfo* project, bool highResolution)
{
    if (!project)
        return {};
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    std::string title = project->pi_Name;
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
        title.resize(dot);
    char fileName[MAX_PATH];
    Format(fileName, sizeof fileName, "%s/%s.wav", folder.string().c_str(), title.empty() ? "Temp" : title.c_str());
    const int64_t bytesPerFrame = highResolution ? 8 : 4;
    int32_t rangeMode = 0;
    const RangeInfo saved = project->pi_RangeInfo;
    if (project->pi_Length * bytesPerFrame > 0x7FFFFC00ll)
    {
        MessageBoxText("The resulting file can't have a size larger than 2 GB.\nThe audio length will be truncated.",
                       kVariantsMessageBoxOk);
        project->pi_RangeInfo.ri_Left = 0;
        project->pi_RangeInfo.ri_Right = 0x7FFFFC00ll / bytesPerFrame;
        rangeMode = 1;
    }
    BounceArguments a;
    a.project = project;
    a.rangeMode = rangeMode;
    a.floatOutput = highResolution ? 1 : 0;
    a.fileName = fileName;
    a.temporaryTarget = 1;
    BounceOutcome outcome;
    {
        QuietBounceOptions quiet;
        RunBounce(a, &outcome);
    }
    project->pi_RangeInfo = saved;
    return outcome.status == BounceStatus::Done ? outcome.path : std::string();
}

int32_t DeleteTemporaryProject(ProjektInfo* project)
{
    if (!project)
        return 0;
    char path[MAX_PATH];
    Format(path, sizeof path, "%s%s", project->pi_Folder, project->pi_Name);
    // Closed without the save a wave project's close makes; a project over files it did not
    // make keeps them, so they are deleted by name.
    CloseProjektAndDeleteTemp(project);
    DeleteSampleFileWithCompanions(path, 0, 0);
    return 0;
}

int32_t WriteProjectRangeAsWave(ProjektInfo* project, const char* path, int64_t length, int64_t start)
{
    if (!project || !path || !path[0] || length <= 0)
        return 0;
    constexpr int64_t kMaxFrames = 0x1FFFFF00;
    length = std::min(length, project->pi_Length);
    if (length > kMaxFrames)
    {
        MessageBoxText("The resulting file can't have a size larger than 2 GB.\nThe audio length will be truncated.",
                       kVariantsMessageBoxOk);
        length = kMaxFrames;
    }
    const RangeInfo saved = project->pi_RangeInfo;
    project->pi_RangeInfo.ri_Left = start;
    project->pi_RangeInfo.ri_Right = start + length;
    char fileName[MAX_PATH];
    Format(fileName, sizeof fileName, "%s", path);
    BounceArguments a;
    a.project = project;
    a.rangeMode = 1;
    a.fileName = fileName;
    a.bounceFlags = kBounceNoProgress;
    BounceOutcome outcome;
    {
        QuietBounceOptions quiet;
        RunBounce(a, &outcome);
    }
    project->pi_RangeInfo = saved;
    // A short write ends the bounce and removes its file: the caller learns it failed.
    return outcome.status == BounceStatus::Done ? 1 : 0;
}

int32_t BounceRangeIntoWave(ProjektInfo* project, ProjektInfo* target, int64_t position)
{
    if (!project || !target)
        return 0;
    const int64_t lo = std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    const int64_t hi = std::max(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
    if (lo == hi)
    {
        MessageBoxText("No range marked!", kVariantsMessageBoxOk);
        return 0;
    }
    // The block is written as 16-bit stereo values: a target of another format would be
    // overwritten with values it does not hold.
    auto* first = static_cast<SampleInfo*>(GetHead(&target->pi_Tracks));
    if (target->pi_Kind != PI_KIND_WAVE || !first || first->si_Channels != 2 || first->si_ValueSize != 2)
    {
        WriteLogFile("BounceRangeIntoWave - the target is not a 16-bit stereo wave project", 1);
        return 0;
    }
    const int64_t length = hi - lo;
    if (position < 0 || 2 * (position + length) > first->si_Length)
    {
        WriteLogFile("BounceRangeIntoWave - the range does not fit into the target", 1);
        return 0;
    }
    FlushModifiedSamplePages(project);
    const int32_t block = model::Settings().studioBuffer();
    BounceRange range;
    range.start = lo;
    range.rangeEnd = hi;
    range.length = length;
    const RangeInfo saved = project->pi_RangeInfo;
    int32_t result = 1;
    {
        BounceUnitSource source;
        if (!source.Open(project, range, block, 0))
        {
            WriteLogFile("BounceRangeIntoWave - PlayUnits not open", 1);
            return 0;
        }
        VPointer* vp = CreateSamplePointer(first, 2 * position, VP_WRITE, __FILE__, __LINE__, 1);
        if (!vp)
            return 0;
        OutputDither dither;
        PrepareDitherPair(16, project->pi_SampleRate > 0 ? project->pi_SampleRate : 44100, &dither.left,
                          &dither.right);
        std::vector<int16_t> words(2 * static_cast<size_t>(block));
        const BounceUiHooks hooks = GetBounceUiHooks();
        int64_t done = 0;
        while (done < length)
        {
            if ((hooks.abortRequested && hooks.abortRequested()) || BounceStopRequested())
            {
                result = 0;
                break;
            }
            int32_t frames = 0;
            const float* data = source.Next(&frames);
            if (!data || frames <= 0)
            {
                result = 0;
                break;
            }
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, length - done));
            if (words.size() < 2 * static_cast<size_t>(n))
                words.resize(2 * static_cast<size_t>(n));
            FloatTo16BitDithered(words.data(), data, 2 * n, dither.left.get(), dither.right.get(), &dither.gateState,
                                 0, &dither.noise);
            for (int32_t i = 0; i < 2 * n; ++i)
                WriteSampleRaw(vp, words[static_cast<size_t>(i)]);
            done += n;
            if (hooks.progress && length > 80000)
                hooks.progress("Processing track bouncing...", done, length);
        }
        FreeVPointer(vp, __FILE__, __LINE__);
        FreeDitherPair(&dither.left, &dither.right);
    }
    project->pi_RangeInfo = saved;
    BuildProjektOverviews(target);
    if (!CommitWaveProjektEdit(target))
        result = 0;
    return result;
}
} // namespace halmora::bounce
