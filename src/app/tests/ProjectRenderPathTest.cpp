// A project over eight wave files that sox wrote, saved, deleted and loaded from its file alone,
// rendered through the program's path (start-up's engine wiring, the loader, the production
// preparation and a playing unit) into float: the render equals a sum of the files' samples made
// here from the documented laws (object gain, pan and volume, fade shapes, track fader and pan
// law, the send's level, the master's fader, the unit's start and stop fades), its meters show
// the tracks' and the master's peaks and the clips of the track driven past full scale, and a
// second save and load gives the same project and a bit-identical render.
#include "app/EngineWiring.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/Solo.h"
#include "devices/DeviceOptions.h"
#include "mixer/model/MixerValueLaws.h"
#include "mixer/model/VcaGroups.h"

#include "ProgramDataTest.h"
#include "ZezProjectFixture.h"

#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "model/tracks/TrackRouteTable.h"
#include "platform/testing/ToolRunner.h"
#include "playback/AudioOutUnit.h"
#include "dsp/EngineFormat.h"
#include "playback/LevelEvents.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectPlayback.h"
#include "playback/RenderWorkers.h"
#include "playback/UnitBlockEntry.h"
#include "playback/UnitFades.h"
#include "projectio/ZezFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace halmora;

constexpr int32_t kBlock = 1024;
// The stop comes with the last block: the objects of tracks 0 to 5 have ended by then, those of
// tracks 6 and 7 still sound under the stop fade.
constexpr int32_t kBlocks = 46;
constexpr int32_t kClipTrack = 3;
constexpr uint32_t kShapeFadeOuts = 0x1000; // track flag: the objects' fade-outs are shaped
// The master's fader (curve scale) and its gain, (value + 32768) / 65535: about -2.5 dB.
constexpr float kMasterFader = 16383.0f;
constexpr double kMasterGain = (16383.0 + 32768.0) / 65535.0;

// A source as sox reads it: interleaved floats of its channels.
struct SourceData
{
    int32_t channels = 1;
    std::vector<float> values;
    double At(int64_t frame, int32_t side) const
    {
        const int64_t i = frame * channels + (channels == 1 ? 0 : side);
        return frame >= 0 && i < static_cast<int64_t>(values.size()) ? values[static_cast<size_t>(i)] : 0.0;
    }
};

SourceData ReadWithSox(const zeztest::FixtureSource& s)
{
    SourceData d;
    d.channels = s.channels;
    std::optional<std::string> raw = halmora::testing::RunTool({"sox", s.path, "-t", "f32", "-"});
    if (!raw) // a sox without RF64 support: the same samples through ffmpeg
        raw = halmora::testing::RunTool({"ffmpeg", "-v", "error", "-i", s.path, "-f", "f32le", "-"});
    if (raw)
    {
        d.values.resize(raw->size() / sizeof(float));
        std::memcpy(d.values.data(), raw->data(), d.values.size() * sizeof(float));
    }
    return d;
}

// What the project stores of a track and its object, taken before the save: the sum below is
// made from these values, not from what the loader makes of the file.
struct TrackPlan
{
    const SourceData* source = nullptr;
    int64_t start = 0, end = 0, sourceStart = 0;
    int64_t fadeIn = 0, fadeOut = 0;
    bool cosineIn = false;
    double volume = 1.0, gain = 1.0; // the object's
    int32_t objectPan = 0;
    bool shapeFadeOut = false;
    double fader = 1.0; // the track's
    int32_t pan = 0, law = 0;
    // Automation: the track's volume and pan curves as points (empty: none), the volume in
    // fader positions or gain values, or a constant volume curve.
    std::vector<std::pair<int64_t, double>> volumeCurve, panCurve;
    // The object's volume curve in object time: the object's start at its source offset.
    std::vector<std::pair<int64_t, double>> objectVolumeCurve;
    bool faderScale = false;
    std::optional<double> constantVolume;
    // The mixer's state: a muted track is silent, its main output plays at outputGain (the
    // route entry -3).
    bool muted = false;
    double outputGain = 1.0;
    double preSend = 0.0; // the level of a pre-fader send into the bus
};

// A curve's value by the evaluation's rules as the engine reads a track's curves (the first
// and last values hold outside the points): from the left end (0, first value), every point
// before the position or at the left end's position becomes the left end; the first other is
// the right end; ends less than 0.5 apart hold the left value, else the line between them.
double CurveAt(const std::vector<std::pair<int64_t, double>>& points, int64_t x)
{
    int64_t lp = 0;
    double lv = static_cast<float>(points.front().second);
    for (size_t i = 0; i <= points.size(); ++i)
    {
        const int64_t at = i < points.size() ? points[i].first : INT64_MAX;
        const double v = static_cast<float>(i < points.size() ? points[i].second : points.back().second);
        if (at < x || at == lp)
        {
            lp = at;
            lv = v;
            continue;
        }
        if (lp >= x || std::fabs(v - lv) < 0.5)
            return lv;
        return static_cast<float>(lv + static_cast<double>(x - lp) * (v - lv) / static_cast<double>(at - lp));
    }
    return lv;
}

// The gain of a volume-curve value: gain values read (v + 32768) / 65535; fader positions go
// through the fader law first (-100 dB at 0, straight to -30 dB at 0.4, straight to 0 dB at 1).
double CurveGain(double v, bool faderScale)
{
    if (faderScale)
    {
        const double p = (v + 32768.0) / 65535.0;
        const double db = p <= 0.0 ? -100.0 : p <= 0.4 ? p / 0.4 * 70.0 - 100.0 : (p - 0.4) / 0.6 * 30.0 - 30.0;
        return db <= -100.0 ? 0.0 : std::pow(10.0, db / 20.0);
    }
    return (v + 32768.0) / 65535.0;
}

// The stereo pan of a channel or object: a balance without law, the pan law with one.
void PanGains(int32_t pan, int32_t law, double* left, double* right)
{
    if (law == 0)
    {
        *left = pan > 0 ? (32768.0 - pan) / 32768.0 : 1.0;
        *right = pan < 0 ? (32768.0 + pan) / 32768.0 : 1.0;
        return;
    }
    const double t = pan / 32768.0, base = 32768.0 - law;
    *left = (t >= 0 ? base * (1.0 - t) : base - law * t) / 32768.0;
    *right = (t >= 0 ? base + law * t : base * (1.0 + t)) / 32768.0;
}

// A track's processed frame p: its object (post gain, pan, volume with the fade shapes at bend
// 0: linear, the cosine fade-in taking each value's own index) through the fader and the pan;
// with `preFader` as a pre-fader send hears it, before fader and pan.
void TrackFrame(const TrackPlan& t, int64_t p, double out[2], bool preFader = false)
{
    out[0] = out[1] = 0.0;
    if (p < t.start || p >= t.end)
        return;
    const int64_t f = p - t.start, length = t.end - t.start;
    double l = t.source->At(t.sourceStart + f, 0) * t.gain;
    double r = t.source->At(t.sourceStart + f, 1) * t.gain;
    double pl, pr;
    PanGains(t.objectPan, 0, &pl, &pr);
    double gl = t.volume, gr = t.volume;
    if (f < t.fadeIn)
    {
        gl = t.volume * static_cast<double>(2 * f) / static_cast<double>(2 * t.fadeIn);
        gr = t.cosineIn ? t.volume * static_cast<double>(2 * f + 1) / static_cast<double>(2 * t.fadeIn) : gl;
    }
    else if (f >= length - t.fadeOut && t.shapeFadeOut)
        gl = gr = t.volume * static_cast<double>(length - f) / static_cast<double>(t.fadeOut);
    double tl, tr;
    PanGains(t.pan, t.law, &tl, &tr);
    if (!t.objectVolumeCurve.empty())
    {
        const double g = CurveGain(CurveAt(t.objectVolumeCurve, t.sourceStart + f), false);
        gl *= g;
        gr *= g;
    }
    if (preFader)
    {
        out[0] = l * pl * gl;
        out[1] = r * pr * gr;
        return;
    }
    double fader = t.fader;
    if (t.constantVolume)
        fader = CurveGain(*t.constantVolume, false);
    else if (!t.volumeCurve.empty())
        fader = CurveGain(CurveAt(t.volumeCurve, p), t.faderScale);
    if (!t.panCurve.empty())
    {
        const double v = std::clamp(CurveAt(t.panCurve, p), -32768.0, 32767.0);
        tl = v < 0 ? (v + 32768.0) / 32768.0 : 1.0;
        tr = v < 0 ? 1.0 : (32767.0 - v) / 32768.0;
    }
    out[0] = l * pl * gl * fader * tl;
    out[1] = r * pr * gr * fader * tr;
}

// The unit's fades: the volume ramp 0 -> 16383 of 16384 at scale 65535 over the first 1024
// frames after the start, and back over the last 1024 frames of the stopping block.
double UnitFadeGain(int64_t p, int64_t end)
{
    const double top = 16383.0 / 16384.0 * 65535.0 / 65536.0;
    if (p < 1024)
        return top * static_cast<double>(p) / 1024.0;
    if (p >= end - 1024)
        return top * (1.0 - static_cast<double>(p - (end - 1024)) / 1024.0);
    return 1.0;
}

// Compares a render with a sum made here, frame by frame and side by side (within 1e-6); the
// first ten differences are reported.
template <typename Want> void ExpectRenderIsSum(const std::vector<float>& out, int64_t end, Want want)
{
    int32_t mismatches = 0;
    for (int64_t p = 0; p < end && mismatches < 10; ++p)
        for (int32_t c = 0; c < 2; ++c)
        {
            const double expected = want(p, c);
            const float got = out[static_cast<size_t>(2 * p + c)];
            if (std::fabs(got - expected) > 1e-6)
            {
                ++mismatches;
                ADD_FAILURE() << "frame " << p << " side " << c << ": " << got << ", the sum " << expected;
            }
        }
}

struct Expected
{
    std::vector<std::vector<double>> tracks; // per track, interleaved, before the unit
    std::vector<double> master;              // the unit's sum before its fades
};

struct Render
{
    std::vector<float> out;
    // Per block: each track's left peak (restarts every block) and the master's left peak.
    std::vector<std::vector<float>> trackPeaks;
    std::vector<float> masterPeaks;
    std::vector<int32_t> eventPeak;   // per track: the highest left chunk peak of its level events
    std::vector<int32_t> eventCount;
    std::vector<int32_t> clipEvents;  // per track: events that mark a clip
};

class ProjectRenderPath : public apptest::ProgramDataTest, public ::testing::WithParamInterface<LONG>
{
protected:
    void SetUp() override
    {
        apptest::ProgramDataTest::SetUp();
        previousFormat_ = GetEngineSampleFormat();
        SetEngineSampleFormat(kEngineFloat);
        // Low-latency monitoring off, as with a wave device: the default options switch it on
        // for virtual projects, and in that mode a unit's output stage measures no master
        // peaks, which this test reads.
        previousFlags4_ = GetOptionWord(4);
        SetOptionBits(4, kFlags4LowLatencyMonitor, false);
    }
    void TearDown() override
    {
        zeztest::DeleteAllProjects();
        SetOptionWord(4, previousFlags4_);
        SetEngineSampleFormat(previousFormat_);
        apptest::ProgramDataTest::TearDown();
    }

    static std::vector<SampleInfo*> Tracks(ProjektInfo* p)
    {
        std::vector<SampleInfo*> tracks;
        for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
            tracks.push_back(static_cast<SampleInfo*>(n));
        return tracks;
    }

    // The fixture, with what it leaves at its defaults set so that each law shows: shaped and
    // unshaped fade-outs, pan laws and balances, one track driven past full scale, and the
    // master's fader below unity (its master chain runs it).
    void Adjust(ProjektInfo* p)
    {
        const std::vector<SampleInfo*> tracks = Tracks(p);
        for (int32_t i = 0; i < zeztest::kFixtureAudioTracks; ++i)
        {
            SampleInfo* t = tracks[static_cast<size_t>(i)];
            if (i % 2 == 0)
                t->si_TrackFlags |= kShapeFadeOuts;
            t->si_MixerChannel->mc_CenterReduction = i % 4 == 1 ? 9598 : 0;
        }
        halmora::model::SetObjectVolumeWord(
            *static_cast<PlayListEntry*>(GetHead(&tracks[kClipTrack]->si_Objects)), 65535 * 5 / 2);
        MixerChannel* master = tracks.back()->si_MixerChannel;
        master->mc_Volume = master->mc_Volume2 = kMasterFader;
    }

    std::vector<TrackPlan> Plan(ProjektInfo* p)
    {
        std::vector<TrackPlan> plans;
        const std::vector<SampleInfo*> tracks = Tracks(p);
        for (int32_t i = 0; i <= zeztest::kFixtureBusTrack; ++i)
        {
            const SampleInfo* t = tracks[static_cast<size_t>(i)];
            TrackPlan plan;
            plan.fader = (t->si_MixerChannel->mc_Volume + 32768.0) / 65535.0;
            plan.pan = static_cast<int32_t>(t->si_MixerChannel->mc_Pan);
            plan.law = t->si_MixerChannel->mc_CenterReduction;
            plan.shapeFadeOut = (t->si_TrackFlags & kShapeFadeOuts) != 0;
            if (const auto* o = static_cast<const PlayListEntry*>(GetHead(&t->si_Objects)))
            {
                plan.source = &sources_[static_cast<size_t>(i)];
                plan.start = o->ple_StartZeit;
                plan.end = o->ple_EndZeit;
                plan.sourceStart = o->ple_SourceStart;
                plan.fadeIn = o->ple_FadeInLen;
                plan.fadeOut = o->ple_FadeOutLen;
                plan.cosineIn = (o->ple_Flags & PLE_F_FADEIN_COSINE) != 0;
                plan.volume = halmora::model::ObjectVolumeGain(*o);
                plan.gain = o->ple_Gain / 65535.0;
                plan.objectPan = static_cast<int32_t>(o->ple_Pan);
            }
            plans.push_back(plan);
        }
        int32_t slot = -1;
        const TrackRoute* send = FindTrackRouteSlot(reinterpret_cast<TrackRouteTable**>(&tracks[0]->si_MixerChannel->mc_Routes),
                                                    zeztest::kFixtureBusTrack, false, &slot, 0, -1);
        sendGain_ = send ? send->tr_Gain : 0.0;
        return plans;
    }

    // The eight tracks, the bus fed by the first track's send, the master's sum.
    Expected Sum(const std::vector<TrackPlan>& plans) const
    {
        const int64_t frames = static_cast<int64_t>(kBlock) * kBlocks;
        Expected e;
        e.tracks.assign(plans.size(), std::vector<double>(static_cast<size_t>(2 * frames), 0.0));
        e.master.assign(static_cast<size_t>(2 * frames), 0.0);
        const TrackPlan& bus = plans[zeztest::kFixtureBusTrack];
        double bl, br;
        PanGains(bus.pan, bus.law, &bl, &br);
        for (int64_t p = 0; p < frames; ++p)
            for (size_t i = 0; i < plans.size(); ++i)
            {
                double v[2];
                if (static_cast<int32_t>(i) == zeztest::kFixtureBusTrack)
                {
                    const std::vector<double>& first = e.tracks[0];
                    double in[2] = {sendGain_ * first[static_cast<size_t>(2 * p)],
                                    sendGain_ * first[static_cast<size_t>(2 * p + 1)]};
                    for (size_t k = 0; k < plans.size(); ++k)
                        if (plans[k].preSend != 0.0 && !plans[k].muted)
                        {
                            double pre[2];
                            TrackFrame(plans[k], p, pre, true);
                            in[0] += plans[k].preSend * pre[0];
                            in[1] += plans[k].preSend * pre[1];
                        }
                    v[0] = in[0] * bus.fader * bl;
                    v[1] = in[1] * bus.fader * br;
                }
                else
                    TrackFrame(plans[i], p, v);
                if (plans[i].muted)
                    v[0] = v[1] = 0.0;
                for (int32_t c = 0; c < 2; ++c)
                {
                    e.tracks[i][static_cast<size_t>(2 * p + c)] = v[c];
                    e.master[static_cast<size_t>(2 * p + c)] += v[c] * plans[i].outputGain * kMasterGain;
                }
            }
        return e;
    }

    // Plays the project through unit 0 from its start as a start of playback does (a fade-in
    // pending), the stop requested with the last block, with `workers` render workers; the
    // meters are read after every block as the position display would.
    Render Play(ProjektInfo* p, int32_t workers)
    {
        Render r;
        PlaybackProject playback;
        PlaybackSetupSettings settings;
        settings.maxFrames = kBlock;
        if (PreparePlaybackProject(p, settings, playback) != 1)
        {
            ADD_FAILURE() << "prepare";
            return r;
        }
        UnitOpenSettings unitSettings;
        unitSettings.block.studioBuffer = kBlock;
        AudioOutUnit* unit = GetAudioOutUnit(0);
        if (OpenAudioOutUnit(unit, &playback.Engine(), p, -1, nullptr, 0, unitSettings) != 1 ||
            PreLoadRenderUnit(unit) != 1)
        {
            ADD_FAILURE() << "open";
            return r;
        }
        StartPlayMultiCpuThreads(workers);
        unit->aou_Port = 0; // the master's output
        unit->aou_FadeFlags = UNIT_FADE_IN_NEXT;
        const std::vector<SampleInfo*> tracks = Tracks(p);
        r.eventPeak.assign(tracks.size(), 0);
        r.eventCount.assign(tracks.size(), 0);
        r.clipEvents.assign(tracks.size(), 0);
        for (int32_t b = 0; b < kBlocks; ++b)
        {
            if (b == kBlocks - 1)
                unit->aou_FadeFlags |= UNIT_STOP_REQUESTED;
            if (RenderUnitBlock(unit, 0, true) != 1)
            {
                ADD_FAILURE() << "block " << b;
                break;
            }
            const float* w = unit->aou_WorkBuffer.get();
            r.out.insert(r.out.end(), w, w + 2 * kBlock);
            std::vector<float> peaks;
            for (size_t i = 0; i < tracks.size(); ++i)
            {
                const auto* block = reinterpret_cast<const float*>(GetTrackSettingsBlock(tracks[i], 0));
                peaks.push_back(block ? block[1608] : -1.0f);
                LevelEvent event;
                while (LevelEventRing* q = playback.TrackLevels(static_cast<int32_t>(i)))
                {
                    if (!q->Pop(&event))
                        break;
                    ++r.eventCount[i];
                    if (event.left == kClipPeak || event.right == kClipPeak)
                        ++r.clipEvents[i];
                    else
                        r.eventPeak[i] = std::max(r.eventPeak[i], event.left);
                }
            }
            r.trackPeaks.push_back(peaks);
            r.masterPeaks.push_back(playback.Engine().masterPeaks[0]);
        }
        StartPlayMultiCpuThreads(0);
        CloseAudioOutUnit(unit);
        return r;
    }

    // The fixture's files, written by sox and read back into sources_; false when a tool is
    // missing.
    bool WriteSources(LONG rate, std::vector<zeztest::FixtureSource>* files)
    {
        if (!zeztest::WriteFixtureSources(dir_.string(), rate, files))
            return false;
        for (const zeztest::FixtureSource& f : *files)
        {
            sources_.push_back(ReadWithSox(f));
            EXPECT_GE(sources_.back().values.size(), static_cast<size_t>(rate * f.channels)) << f.path;
        }
        return true;
    }

    // The sources written, the engine wired and the fixture project built over them (*built
    // null when that failed); false when a tool is missing.
    bool BuildFromSources(LONG rate, ProjektInfo** built)
    {
        std::vector<zeztest::FixtureSource> files;
        if (!WriteSources(rate, &files))
            return false;
        app::InstallEngineServices();
        *built = zeztest::BuildFixtureProject(dir_.string(), rate, files);
        return true;
    }

    std::vector<SourceData> sources_;
    double sendGain_ = 0.0;

private:
    int32_t previousFormat_ = kEngineFloat;
    uint32_t previousFlags4_ = kFlags4Default;
};

TEST_P(ProjectRenderPath, LoadedProjectRendersTheSumOfItsFilesAndComesBackTheSame)
{
    const LONG rate = GetParam();
    ProjektInfo* built = nullptr;
    if (!BuildFromSources(rate, &built))
        GTEST_SKIP() << "sox or ffmpeg missing";
    ASSERT_NE(built, nullptr);
    Adjust(built);
    const std::vector<TrackPlan> plans = Plan(built);
    ASSERT_EQ(sendGain_, 0.5);
    ProjektInfo* loaded = SaveAndLoad(built, "First.ZEZ", true);
    ASSERT_NE(loaded, nullptr);
    const Render render = Play(loaded, 0);
    ASSERT_EQ(render.out.size(), static_cast<size_t>(2 * kBlock * kBlocks));

    const Expected e = Sum(plans);
    const int64_t end = static_cast<int64_t>(kBlock) * kBlocks;
    ExpectRenderIsSum(render.out, end,
                      [&](int64_t p, int32_t c) { return e.master[static_cast<size_t>(2 * p + c)] * UnitFadeGain(p, end); });
    EXPECT_EQ(render.out[1], 0.0f) << "the start fade begins at silence";
    EXPECT_NE(render.out[2 * (end - 1)], 0.0f) << "the stop fade ends one step above it";
    EXPECT_LT(std::fabs(render.out[2 * (end - 1)]), 0.005f);

    // Meters: every track's left peak of each block, in 16-bit scale, with the clip mark where
    // the block reached full scale; the master's peak before the unit's fades.
    bool clipped = false;
    for (int32_t b = 0; b < kBlocks; ++b)
    {
        double masterPeak = 0.0;
        std::vector<double> trackPeak(plans.size(), 0.0);
        for (int64_t p = static_cast<int64_t>(b) * kBlock; p < static_cast<int64_t>(b + 1) * kBlock; ++p)
        {
            masterPeak = std::max(masterPeak, std::fabs(e.master[static_cast<size_t>(2 * p)]));
            for (size_t i = 0; i < plans.size(); ++i)
                trackPeak[i] = std::max(trackPeak[i], std::fabs(e.tracks[i][static_cast<size_t>(2 * p)]));
        }
        for (size_t i = 0; i < plans.size(); ++i)
        {
            SCOPED_TRACE("block " + std::to_string(b) + " track " + std::to_string(i));
            const float peak = render.trackPeaks[static_cast<size_t>(b)][i];
            if (trackPeak[i] >= 1.0)
            {
                EXPECT_EQ(peak, static_cast<float>(kClipPeak));
                clipped = true;
            }
            else
                EXPECT_NEAR(peak, trackPeak[i] * 32768.0, 0.1);
        }
        if (masterPeak < 1.0)
            EXPECT_NEAR(render.masterPeaks[static_cast<size_t>(b)], masterPeak * 32768.0, 0.1) << "block " << b;
        else
            EXPECT_GE(render.masterPeaks[static_cast<size_t>(b)], 32768.0f) << "block " << b;
    }
    EXPECT_TRUE(clipped) << "track " << kClipTrack << " is driven past full scale";
    for (size_t i = 0; i < plans.size(); ++i)
    {
        SCOPED_TRACE("level events of track " + std::to_string(i));
        EXPECT_GE(render.eventCount[i], kBlocks * 10);
        double highest = 0.0;
        for (size_t v = 0; v < e.tracks[i].size(); v += 2)
            highest = std::max(highest, std::fabs(e.tracks[i][v]));
        EXPECT_NEAR(render.eventPeak[i], std::floor(highest * 32768.0), 1.0);
        EXPECT_EQ(render.clipEvents[i] > 0, static_cast<int32_t>(i) == kClipTrack) << render.clipEvents[i];
    }

    // Saved and loaded again: the same project, and the same render to the bit (rendered by
    // two workers beside the block thread this time: the sum's order does not depend on it).
    ProjektInfo* again = SaveAndLoad(loaded, "Second.ZEZ", false);
    ASSERT_NE(again, nullptr);
    zeztest::ExpectSameZezProject(loaded, again);
    const Render twice = Play(again, 2);
    ASSERT_EQ(twice.out.size(), render.out.size());
    EXPECT_EQ(std::memcmp(twice.out.data(), render.out.data(), render.out.size() * sizeof(float)), 0);
}

// Three objects on one track, arranged as the arranger leaves them: the first crossfades into
// the second (which allows it), the third cuts the second off. The load gives every object its
// working fade lengths and sounding end; with the track soloed (the others silenced through the
// engine's track silencing) the render equals a sum made from those working values alone.
TEST_P(ProjectRenderPath, ArrangedCrossfadesRenderByTheirWorkingLengths)
{
    const LONG rate = GetParam();
    ProjektInfo* built = nullptr;
    if (!BuildFromSources(rate, &built))
        GTEST_SKIP() << "sox or ffmpeg missing";
    ASSERT_NE(built, nullptr);
    constexpr int32_t kTrack = 2;
    SampleInfo* track = Tracks(built)[kTrack];
    track->si_TrackFlags |= kShapeFadeOuts;
    track->si_MixerChannel->mc_Volume = 32767.0f;
    track->si_MixerChannel->mc_Pan = 0.0f;
    track->si_MixerChannel->mc_CenterReduction = 0;
    MixerChannel* master = Tracks(built).back()->si_MixerChannel;
    master->mc_Volume = master->mc_Volume2 = 32767.0f;
    auto* a = static_cast<PlayListEntry*>(GetHead(&track->si_Objects));
    ASSERT_NE(a, nullptr);
    struct Layout
    {
        int64_t start, length, sourceStart;
        LONG fadeIn, fadeOut;
        DWORD flags;
    } const layout[3] = {{2000, 20000, 1000, 0, 3000, 0}, {19000, 15000, 5000, 3000, 0, PLE_F_CROSSFADE},
                         {32000, 8000, 200, 0, 0, 0}};
    PlayListEntry* objects[3] = {a, nullptr, nullptr};
    for (int i = 0; i < 3; ++i)
    {
        PlayListEntry* o = objects[i];
        if (!o)
        {
            o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
            ASSERT_NE(o, nullptr);
            AssignPlayListEntry(built, o, a, 0, nullptr, nullptr, track);
            objects[i] = o;
        }
        const Layout& l = layout[i];
        o->ple_StartZeit = l.start;
        o->ple_EndZeit = l.start + l.length;
        o->ple_SourceStart = o->ple_StretchedSourceStart = l.sourceStart;
        o->ple_SourceEnd = o->ple_StretchedSourceEnd = l.sourceStart + l.length;
        o->ple_StretchFactor = 1.0f;
        o->ple_FadeInLen = l.fadeIn;
        o->ple_FadeOutLen = l.fadeOut;
        o->ple_FadeInCurve = o->ple_FadeOutCurve = 0;
        o->ple_Flags = (o->ple_Flags & ~(PLE_F_CROSSFADE | PLE_F_FADEIN_COSINE | PLE_F_FADEOUT_COSINE)) | l.flags;
        o->ple_Gain = 65535;
        halmora::model::SetObjectVolumeWord(*o, 65535);
        o->ple_Pan = 0.0f;
        if (i > 0)
            InsertObjectSorted(o, track);
    }
    ProjektInfo* loaded = SaveAndLoad(built, "Arranged.ZEZ", true);
    ASSERT_NE(loaded, nullptr);
    SampleInfo* t = Tracks(loaded)[kTrack];
    std::vector<const PlayListEntry*> objs;
    for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
        objs.push_back(static_cast<const PlayListEntry*>(n));
    ASSERT_EQ(objs.size(), 3u);
    // The working values of the load: the crossfade over the second object's fade-in, and the
    // cut where the third object starts.
    EXPECT_EQ(objs[0]->ple_SavedEnd, 22000);
    EXPECT_EQ(objs[0]->ple_SavedFadeOutLen, 3000);
    EXPECT_EQ(objs[1]->ple_SavedFadeInLen, 3000);
    EXPECT_EQ(objs[1]->ple_SavedEnd, 32000);
    EXPECT_EQ(objs[1]->ple_SavedFadeOutLen, 0);
    EXPECT_EQ(objs[2]->ple_SavedEnd, 40000);
    // The other audio tracks fall silent; the bus (fed by track 0 alone) is muted only by a bus
    // solo, and the master's track never.
    SetTrackSolo(loaded, kTrack, 0, 1);
    for (int32_t i = 0; i < zeztest::kFixtureAudioTracks; ++i)
        EXPECT_EQ((Tracks(loaded)[static_cast<size_t>(i)]->si_TrackFlags & 0x10) != 0, i != kTrack) << i;
    EXPECT_FALSE(Tracks(loaded)[zeztest::kFixtureBusTrack]->si_TrackFlags & 0x10);

    const Render render = Play(loaded, 0);
    const int64_t end = static_cast<int64_t>(kBlock) * kBlocks;
    ASSERT_EQ(render.out.size(), static_cast<size_t>(2 * end));
    const SourceData& source = sources_[kTrack];
    ExpectRenderIsSum(render.out, end, [&](int64_t p, int32_t c) {
        double want = 0.0;
        for (const PlayListEntry* o : objs)
        {
            if (p < o->ple_StartZeit || p >= o->ple_SavedEnd)
                continue;
            const int64_t f = p - o->ple_StartZeit;
            double g = 1.0;
            if (f < o->ple_SavedFadeInLen)
                g = static_cast<double>(f) / o->ple_SavedFadeInLen;
            else if (p >= o->ple_SavedEnd - o->ple_SavedFadeOutLen)
                g = static_cast<double>(o->ple_SavedEnd - p) / o->ple_SavedFadeOutLen;
            want += source.At(o->ple_SourceStart + f, c) * g;
        }
        return want * UnitFadeGain(p, end);
    });
}

// Volume curves in gain values and in fader positions, stepped pan curves and a constant curve,
// with points far beyond the rendered range, saved, deleted and loaded: the render follows an
// evaluation of the curves made here, blocks cut inside ramps and at steps (block starts at
// 10240 and 30720), and a second save and load keeps every curve.
TEST_P(ProjectRenderPath, AutomationCurvesRenderByTheirEvaluation)
{
    const LONG rate = GetParam();
    ProjektInfo* built = nullptr;
    if (!BuildFromSources(rate, &built))
        GTEST_SKIP() << "sox or ffmpeg missing";
    ASSERT_NE(built, nullptr);
    const std::vector<SampleInfo*> tracks = Tracks(built);
    auto addCurve = [](SampleInfo* t, int32_t id, uint32_t flags, const std::vector<std::pair<int64_t, double>>& points) {
        AutomationCurve* c = FindCurveInList(&t->si_CurvePoints, &t->si_CurvePointCount, id, 2);
        c->ac_Flags = flags;
        for (const auto& [at, value] : points)
            InsertPointSorted(c, at, static_cast<float>(value), 0, 0.0, 0, false);
        return c;
    };
    const int64_t far = 3000000000LL; // beyond 2^31
    const std::vector<std::pair<int64_t, double>> gainRamp = {
        {1000, 32767.0}, {20000, -10000.0}, {30720, 5000.0}, {30720, 20000.0}, {far, 40000.0}};
    const std::vector<std::pair<int64_t, double>> faderRamp = {{0, 32767.0}, {12345, -20000.0}, {40000, 30000.0}};
    const std::vector<std::pair<int64_t, double>> panSteps = {
        {0, -20000.0}, {10240, -20000.0}, {10240, 25000.0}, {15000, 25000.0}, {15000, 0.0}, {far, -32768.0}};
    Adjust(built);
    addCurve(tracks[1], 0, 0x3, gainRamp);
    addCurve(tracks[2], 0, 0x3 | kCurveFaderLaw, faderRamp);
    addCurve(tracks[2], 1, 0x3, panSteps);
    AutomationCurve* constant = addCurve(tracks[5], 0, 0x3 | kCurveConstant, {{0, 123.0}});
    constant->ac_ConstantValue = 9000;
    addCurve(tracks[6], 1, 0x1, panSteps); // shown but not active: the pan setting applies
    // An object's volume curve at time factor 2: stored positions are twice the object time, and
    // the object's start lies at its source offset (a step sits at object time 6000).
    auto* object = static_cast<PlayListEntry*>(GetHead(&tracks[4]->si_Objects));
    ASSERT_NE(object, nullptr);
    object->ple_SourceStart += 1500;
    object->ple_SourceEnd += 1500;
    object->ple_StretchFactor = 2.0f;
    const int64_t w = object->ple_SourceStart;
    const std::vector<std::pair<int64_t, double>> objectStored = {
        {2 * w, 32767.0}, {2 * (w + 5000), -20000.0}, {2 * (w + 6000), -20000.0}, {2 * (w + 6000), 5000.0},
        {2 * (w + 9000) + 1, 10000.0}, {2 * far + 1, -30000.0}};
    AutomationCurve* objectVolume = CreateObjectCurve(object, 0);
    ASSERT_NE(objectVolume, nullptr);
    objectVolume->ac_Flags = 0x3;
    std::vector<std::pair<int64_t, double>> objectRamp;
    for (const auto& [at, value] : objectStored)
    {
        InsertPointSorted(objectVolume, at, static_cast<float>(value), 0, 0.0, 0, false);
        objectRamp.emplace_back(at / 2, value); // object time: the stored position halved, truncated
    }
    std::vector<TrackPlan> plans = Plan(built);
    plans[4].objectVolumeCurve = objectRamp;
    plans[1].volumeCurve = gainRamp;
    plans[2].volumeCurve = faderRamp;
    plans[2].faderScale = true;
    plans[2].panCurve = panSteps;
    plans[5].constantVolume = 9000.0;

    ProjektInfo* loaded = SaveAndLoad(built, "Curves.ZEZ", true);
    ASSERT_NE(loaded, nullptr);
    const Render render = Play(loaded, 0);
    ASSERT_EQ(render.out.size(), static_cast<size_t>(2 * kBlock * kBlocks));
    const Expected e = Sum(plans);
    const int64_t end = static_cast<int64_t>(kBlock) * kBlocks;
    ExpectRenderIsSum(render.out, end,
                      [&](int64_t p, int32_t c) { return e.master[static_cast<size_t>(2 * p + c)] * UnitFadeGain(p, end); });

    ProjektInfo* again = SaveAndLoad(loaded, "Curves2.ZEZ", false);
    ASSERT_NE(again, nullptr);
    zeztest::ExpectSameZezProject(loaded, again);
    const Render twice = Play(again, 2);
    ASSERT_EQ(twice.out.size(), render.out.size());
    EXPECT_EQ(std::memcmp(twice.out.data(), render.out.data(), render.out.size() * sizeof(float)), 0);
}

// The mixer's state as the loaded project keeps it: a muted track, a main output at half level
// (its route entry -3), the first track's sends all bypassed, a pre-fader send into the bus
// from a track whose fader is down, and a VCA
// master at -6 dB over two member tracks (their gain times the master's; the master's own
// fader plays as ever).
TEST_P(ProjectRenderPath, MixerStateRendersByTheModel)
{
    const LONG rate = GetParam();
    ProjektInfo* built = nullptr;
    if (!BuildFromSources(rate, &built))
        GTEST_SKIP() << "sox or ffmpeg missing";
    ASSERT_NE(built, nullptr);
    Adjust(built);
    std::vector<SampleInfo*> tracks = Tracks(built);
    constexpr int32_t kMuted = 2, kHalfOutput = 3, kVcaMaster = 6;
    tracks[kMuted]->si_TrackFlags |= SIT_MUTE;
    int32_t slot = -1;
    TrackRoute* main = FindTrackRouteSlot(&tracks[kHalfOutput]->si_MixerChannel->mc_Routes, kRouteMainOutput, true,
                                          &slot, ROUTE_OUTPUT, -1);
    ASSERT_NE(main, nullptr);
    main->tr_Gain = 0.5f;
    tracks[0]->si_MixerChannel->mc_Routes->rt_Flags |= RT_BYPASS_SENDS;
    // A pre-fader send hears the track before its fader and pan.
    constexpr int32_t kPreSource = 1;
    TrackRoute* pre = FindTrackRouteSlot(&tracks[kPreSource]->si_MixerChannel->mc_Routes, zeztest::kFixtureBusTrack,
                                         true, &slot, 0, ROUTE_PRE);
    ASSERT_NE(pre, nullptr);
    pre->tr_Gain = 0.5f;
    tracks[kPreSource]->si_MixerChannel->mc_Volume = 8000.0f;
    std::vector<TrackPlan> plans = Plan(built);
    plans[kMuted].muted = true;
    plans[kHalfOutput].outputGain = 0.5;
    plans[kPreSource].preSend = 0.5;

    ProjektInfo* loaded = SaveAndLoad(built, "Mixer.ZEZ", true);
    ASSERT_NE(loaded, nullptr);
    tracks = Tracks(loaded);
    EXPECT_TRUE(tracks[kMuted]->si_TrackFlags & SIT_MUTE);
    EXPECT_TRUE(tracks[0]->si_MixerChannel->mc_Routes->rt_Flags & RT_BYPASS_SENDS);
    sendGain_ = 0.0; // bypassed
    // The VCA group, made on the loaded project.
    tracks[kVcaMaster]->si_MixerChannel->mc_Volume = mixer::DbToVolumeWord(-6.0);
    EXPECT_EQ(mixer::AssignToVca(loaded, tracks[4], tracks[kVcaMaster], 1), 1);
    EXPECT_EQ(mixer::AssignToVca(loaded, tracks[5], tracks[kVcaMaster], 1), 1);
    const double vca = std::pow(10.0, -6.0 / 20.0);
    plans[kVcaMaster].fader = (tracks[kVcaMaster]->si_MixerChannel->mc_Volume + 32768.0) / 65535.0;
    EXPECT_NEAR(plans[kVcaMaster].fader, vca, 2e-5);
    plans[4].fader *= plans[kVcaMaster].fader;
    plans[5].fader *= plans[kVcaMaster].fader;

    const Render render = Play(loaded, 2);
    const int64_t end = static_cast<int64_t>(kBlock) * kBlocks;
    ASSERT_EQ(render.out.size(), static_cast<size_t>(2 * end));
    const Expected e = Sum(plans);
    ExpectRenderIsSum(render.out, end,
                      [&](int64_t p, int32_t c) { return e.master[static_cast<size_t>(2 * p + c)] * UnitFadeGain(p, end); });
}

INSTANTIATE_TEST_SUITE_P(Rates, ProjectRenderPath, ::testing::Values(44100, 48000),
                         [](const ::testing::TestParamInfo<LONG>& info) { return std::to_string(info.param); });
} // namespace
