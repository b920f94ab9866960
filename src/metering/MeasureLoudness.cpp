#include "metering/MeasureLoudness.h"

#include "metering/OfflineLoudnessMeter.h"
#include "metering/VisuAnalLoudness.h"
#include "metering/VisuDataEngine.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektLists.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleCancel.h"
#include "model/store/VPointer.h"
#include "osal/ProjectFileTypes.h"
#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/ProjectPlayback.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halmora
{
namespace measureloudness
{
// Track flags that mark a first track whose values cannot be measured (MIDI, instrument and
// placeholder tracks).
constexpr DWORD kNotMeasurable = 0xA018;

std::atomic<int32_t>& ContinueFlag() { return GetSampleCancelState().continueFlag; }
bool Continuing() { return ContinueFlag().load(std::memory_order_relaxed) != 0; }

// The analyser of one measurement on its own engine (no ring: the engine only sets the channels up).
struct Measurement
{
    CVisuDataEngine engine{1};
    VisuAnalLoudness analyser{&engine};
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;

    Measurement(const LoudnessAnalyzerParas& params, int32_t rate, int32_t blockLength, int32_t channels)
    {
        engine.SetChannelLayout(channels, false);
        analyser.SetLoudnessParams(&params);
        analyser.SetRmsRate(rate);
        analyser.SetLoudnessFormat(0, blockLength, channels, false);
        buffers.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(blockLength)));
        for (auto& b : buffers)
            pointers.push_back(b.data());
    }
    ~Measurement() = default;
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    void Process(LoudnessResults& results, int32_t frames)
    {
        analyser.ProcessBlock(pointers.data(), results, frames, static_cast<int32_t>(pointers.size()));
    }
};

// The weights of a layout that measures loudness as the recommendation asks (LFE out,
// surrounds 1.41); the analyser's own weights otherwise.
void ApplyLayoutWeights(Measurement& m, int32_t channels, int32_t layoutType)
{
    std::vector<double> weights;
    if (LoudnessChannelWeights(channels, layoutType, &weights))
        m.analyser.SetChannelWeights(weights);
}

void Report(LoudnessProgress* progress, int64_t done, int64_t total)
{
    if (progress)
        progress->SetPosition(done, total);
}

struct FreePointer
{
    void operator()(VPointer* vp) const { FreeVPointer(vp, __FILE__, __LINE__); }
};
using PointerHolder = std::unique_ptr<VPointer, FreePointer>;

// The first track's values, interleaved, read from `start` (frames).
bool MeasureWaveProject(ProjektInfo* project, LoudnessResults& results, const LoudnessAnalyzerParas& params,
                        int64_t start, int64_t length, double gain, bool dualMono, LoudnessProgress* progress)
{
    auto* track = static_cast<SampleInfo*>(GetHead(&project->pi_Tracks));
    if (!track || (track->si_Flags & kNotMeasurable) || track->si_Channels <= 0)
        return false;
    const int32_t stored = track->si_Channels;
    const int32_t channels = dualMono && stored == 1 ? 2 : stored;
    const int32_t rate = project->pi_SampleRate > 0 ? project->pi_SampleRate : 48000;
    const int32_t blockLength = static_cast<int32_t>(rate * 0.1);
    if (blockLength <= 0)
        return false;
    PointerHolder vp(CreateSamplePointer(track, stored * start, VP_READ, __FILE__, __LINE__, 1));
    if (!vp)
        return false;
    Measurement m(params, rate, blockLength, channels);
    // The layout's weights: the measurement must not count a 5.1 file's LFE nor weigh its
    // surrounds as front channels.
    ApplyLayoutWeights(m, channels, 0);
    const auto scale = static_cast<float>(gain / 32768.0);
    ContinueFlag().store(1);
    int64_t done = 0;
    while (done < length && Continuing())
    {
        const auto n = static_cast<int32_t>(std::min<int64_t>(blockLength, length - done));
        for (int32_t j = 0; j < n; ++j)
        {
            for (int32_t c = 0; c < stored; ++c)
                m.buffers[static_cast<size_t>(c)][static_cast<size_t>(j)] = ReadSampleAsFloat(vp.get()) * scale;
            for (int32_t c = stored; c < channels; ++c)
                m.buffers[static_cast<size_t>(c)][static_cast<size_t>(j)] = m.buffers[0][static_cast<size_t>(j)];
        }
        m.Process(results, n);
        done += n;
        Report(progress, done, length);
    }
    return true;
}

// A virtual project is rendered by the playback engine's bounce units, as a bounce renders it,
// and its stereo mix measured. Refused while a unit or a bounce is busy: the units are shared.
bool MeasureVirtualProject(ProjektInfo* project, LoudnessResults& results, const LoudnessAnalyzerParas& params,
                           int64_t start, int64_t end, LoudnessProgress* progress)
{
    AudioOutUnit* unit = GetAudioOutUnit(0);
    if (!unit || unit->aou_State != UnitClosed || GetBounceStateWord() != 0)
        return false;
    const int32_t rate = project->pi_SampleRate > 0 ? project->pi_SampleRate : 48000;
    const int32_t blockLength = static_cast<int32_t>(rate * 0.1);
    PlaybackProject playback;
    PlaybackSetupSettings settings;
    settings.maxFrames = blockLength;
    settings.rangeStart = start;
    settings.rangeEnd = end;
    settings.meters = false;
    if (PreparePlaybackProject(project, settings, playback) != 1)
        return false;
    UnitOpenSettings unitSettings;
    unitSettings.block.studioBuffer = blockLength;
    unitSettings.block.ramBuffer = blockLength;
    unitSettings.block.sampleRate = rate;
    unitSettings.playMode = 0x8; // stop at the range's end
    bool ok = false;
    if (OpenBounceOutputUnits(&playback.Engine(), project, 0, 0, unitSettings) == 1)
    {
        const int32_t frames = unit->aou_CurrentBlockFrames > 0 ? unit->aou_CurrentBlockFrames : blockLength;
        Measurement m(params, rate, frames, 2);
        // The engine's 16-bit resolution renders at 16-bit scale.
        const float scale = GetEngineSampleFormat() == kEngine16Bit ? 1.0f / 32768.0f : 1.0f;
        const int64_t length = end - start;
        ContinueFlag().store(1);
        ok = true;
        int64_t done = 0;
        while (done < length && Continuing())
        {
            if (RenderUnitBlock(unit, -1, true) != 1)
            {
                ok = false;
                break;
            }
            const auto n = static_cast<int32_t>(std::min<int64_t>(frames, length - done));
            const float* w = unit->aou_WorkBuffer.get();
            for (int32_t j = 0; j < n; ++j)
            {
                m.buffers[0][static_cast<size_t>(j)] = w[2 * j] * scale;
                m.buffers[1][static_cast<size_t>(j)] = w[2 * j + 1] * scale;
            }
            m.Process(results, n);
            done += n;
            Report(progress, done, length);
        }
    }
    CloseBounceOutputUnits(&playback.Engine());
    ReleasePlaybackProject(playback);
    return ok;
}

// The file of a split-channel set's member without its "_chNNN" title end and extension.
std::string SplitSetBase(const char* path)
{
    std::string s(path);
    const size_t dot = s.find_last_of('.');
    const size_t slash = s.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        s.resize(dot);
    const size_t ch = s.rfind("_ch");
    return ch != std::string::npos && ch + 6 == s.size() ? s.substr(0, ch) : s;
}

const char* TrackFileName(const SampleInfo* track)
{
    return track && track->si_Extension ? track->si_Extension->ext_FileName : nullptr;
}

// The first track of each member of the project's split set, by channel: every open wave
// project of the same base whose first track carries the split flag.
std::map<int32_t, SampleInfo*> SplitSetTracks(ProjektInfo* project)
{
    std::map<int32_t, SampleInfo*> members;
    auto* first = static_cast<SampleInfo*>(GetHead(&project->pi_Tracks));
    const char* name = TrackFileName(first);
    if (!name || !g_ProjectStore)
        return members;
    const std::string base = SplitSetBase(name);
    int32_t walked = 0;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List);
         n && walked < g_ProjectStore->sb_Projekts.cl_Count; n = GetSucc(n), ++walked)
    {
        auto* p = static_cast<ProjektInfo*>(n);
        auto* t = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
        const char* file = TrackFileName(t);
        if (!t || !file || !(t->si_Flags & SI_SPLIT_CHANNELS) || SplitSetBase(file) != base)
            continue;
        int32_t c = GetChannelIndexFromFileName(file);
        if (c >= 200)
            c -= 200;
        if (c >= 0 && !members.count(c))
            members[c] = t;
    }
    return members;
}
} // namespace measureloudness

namespace ml = measureloudness;

ProjektInfo* RenderObjectToTempProject(PlayListEntry*, bool, LoudnessProgress*);
void CloseTempProject(ProjektInfo*);

bool MeasureSplitChannelLoudness(ProjektInfo* project, LoudnessResults* results, LoudnessAnalyzerParas params,
                                 int64_t start, int64_t end, double gain, uint32_t flags)
{
    if (!project || !results)
        return false;
    const std::map<int32_t, SampleInfo*> members = ml::SplitSetTracks(project);
    int32_t channels = 0;
    while (members.count(channels))
        ++channels;
    if (channels < 1 || channels > 99 || static_cast<size_t>(channels) != members.size())
        return false;
    if (start < 0)
        start = 0;
    if (end < 0)
        end = project->pi_Length;
    const int64_t length = end - start;
    if (length <= 0)
        return false;
    std::vector<ml::PointerHolder> pointers;
    for (int32_t c = 0; c < channels; ++c)
    {
        pointers.emplace_back(CreateSamplePointer(members.at(c), start, VP_READ, __FILE__, __LINE__, 1));
        if (!pointers.back())
            return false;
    }
    const int32_t rate = project->pi_SampleRate > 0 ? project->pi_SampleRate : 48000;
    ml::Measurement m(params, rate, rate, channels);
    ml::ApplyLayoutWeights(m, channels, (flags & kLoudnessSplitLastPair) ? 2 : 0);
    LoudnessResults r = *results;
    const auto scale = static_cast<float>(gain / 32768.0);
    ml::ContinueFlag().store(1);
    int64_t done = 0;
    while (done < length && ml::Continuing())
    {
        const auto n = static_cast<int32_t>(std::min<int64_t>(rate, length - done));
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t j = 0; j < n; ++j)
                m.buffers[static_cast<size_t>(c)][static_cast<size_t>(j)] =
                    ReadSampleAsFloat(pointers[static_cast<size_t>(c)].get()) * scale;
        m.Process(r, n);
        done += n;
    }
    *results = r;
    // A cancel is a failure: callers must not take a part of the programme for the whole.
    return ml::Continuing();
}

bool MeasureLoudness(ProjektInfo* project, LoudnessResults* results, LoudnessAnalyzerParas params, int64_t start,
                     int64_t end, uint32_t flags, LoudnessProgress* progress, PlayListEntry* object)
{
    if (!results)
        return false;
    ml::ContinueFlag().store(1);
    ProjektInfo* temp = nullptr;
    bool dualMono = false;
    if (object && (flags & kLoudnessBounceObject))
    {
        ml::Report(progress, 0, 1);
        if (!ml::Continuing())
            return false;
        temp = RenderObjectToTempProject(object, (flags & kLoudnessBounceSwitch) != 0,
                                         (flags & kLoudnessBounceProgress) ? progress : nullptr);
        if (temp)
        {
            project = temp;
            start = 0;
            end = temp->pi_Length;
        }
        else if (object->ple_SI)
        {
            project = object->ple_SI->si_Projekt;
            dualMono = true;
        }
    }
    else
    {
        // The caller names the object's source project; without one it is taken from the object.
        if (object && object->ple_SI)
        {
            if (!project)
                project = object->ple_SI->si_Projekt;
            dualMono = true;
        }
        ml::Report(progress, 0, 1);
    }
    struct TempCloser
    {
        ProjektInfo* p;
        ~TempCloser()
        {
            if (p)
                CloseTempProject(p);
        }
    } closer{temp};

    if (!ml::Continuing() || !project || !IsProjektOrPLProjekt(project) || project->pi_Length <= 0 ||
        !GetHead(&project->pi_Tracks))
        return false;
    double gain = 1.0;
    if (temp && !(flags & kLoudnessKeepObjectGain) && object->ple_Gain > 0)
        gain = 65535.0 / object->ple_Gain;
    if (start < 0)
        start = 0;
    if (end < 0)
        end = project->pi_Length;
    if (end <= start)
        return false;

    auto* first = static_cast<SampleInfo*>(GetHead(&project->pi_Tracks));
    if (first->si_Flags & SI_SPLIT_CHANNELS)
        return MeasureSplitChannelLoudness(project, results, params, start, end, gain, flags);

    LoudnessResults r = *results;
    bool measured;
    if (project->pi_Kind == PI_KIND_ZEZ)
        measured = ml::MeasureVirtualProject(project, r, params, start, end, progress);
    else
        measured = ml::MeasureWaveProject(project, r, params, start, end - start, gain, dualMono && !temp, progress);
    if (!measured)
        return false;
    *results = r;
    return ml::Continuing();
}

int32_t MeasureProjectBextLoudness(ProjektInfo* project, int16_t fields[5])
{
    LoudnessResults results;
    OfflineLoudnessMeter meter; // the current loudness settings, with the block list
    meter.Measure(project, 0, 0);
    results.channels = meter.Results().channels;
    if (!MeasureLoudness(project, &results, meter.Params(), 0, -1, 0, nullptr, nullptr))
        return ml::Continuing() ? -1 : 1;
    BroadcastRecord bext{};
    StoreBextLoudness(&bext, results);
    fields[0] = bext.LoudnessValue;
    fields[1] = bext.LoudnessRange;
    fields[2] = bext.MaxTruePeakLevel;
    fields[3] = bext.MaxMomentaryLoudness;
    fields[4] = bext.MaxShortTermLoudness;
    return 0;
}
} // namespace halmora
