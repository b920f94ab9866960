#include "devices/MonitoringMatrix.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "devices/RecordUnit.h"
#include "devices/WaveOut.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/base/seams/MixerServices.h"
#include "model/seams/RoutingServices.h"
#include "platform/audio/AsioDriver.h"
#include "platform/base/Pending.h"
#include "devices/LowLatencyMonitor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace halmora
{
namespace
{
constexpr int32_t kSettingDirectRemapping = 84;
constexpr int32_t kSettingDirectPanLaw = 96;
constexpr uint32_t kFlags3InputMonitoring = 0x2;
constexpr uint32_t kProjectPrepared = 0x20;
constexpr int32_t kMaxMonitorRoutes = 64;

struct MatrixTable
{
    std::vector<float> gains;
    int32_t rows = 0, columns = 0;
};

// The live matrix the driver's thread reads (under the device lock); the last direct-monitoring
// values sent per element (-1 after a rebuild).
std::atomic<MatrixTable*> g_live{nullptr};
std::unique_ptr<MatrixTable> g_owned; // the table g_live points at
std::vector<float> g_sent;
std::atomic<int32_t> g_directSends{0};

int32_t MatrixSetting(int32_t id) { return model::Hooks().factorSetting(id); }

std::vector<SampleInfo*> MatrixTracks(ProjektInfo* project)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

float MatrixVolume(float v) { return v == 32767.0f ? 1.0f : (v + 32768.0f) / 65535.0f; }

MonitorPan MatrixPanOf(const ChannelMixValues& c)
{
    MonitorPan p;
    p.flags = c.panFlags & 0x33;
    p.pan = static_cast<int32_t>(std::clamp(c.pan, -32768.0f, 32767.0f));
    return p;
}

// Swaps the published matrix; the old one goes once no block can use it any more.
void MatrixPublish(std::unique_ptr<MatrixTable> next)
{
    g_live.store(next.get(), std::memory_order_release);
    std::unique_ptr<MatrixTable> old = std::move(g_owned);
    g_owned = std::move(next);
    if (old)
    {
        // The driver's thread holds the device lock for the whole block that reads a matrix.
        LockListAccess wait(true, kDeviceLock);
    }
}

struct FillContext
{
    ProjektInfo* project;
    MatrixTable* m;
    int32_t inputs, outputs, tracks;
    bool monitoring; // the monitoring value a
    bool direct;
};

// One pass over the tracks into the matrix.
void FillMonitoringMatrix(const FillContext& x)
{
    const int32_t d = x.inputs + 2 * x.tracks; // sources of a track row
    std::vector<float> rows(static_cast<size_t>(2 * x.tracks * d), 0.0f);
    std::vector<bool> part(static_cast<size_t>(x.tracks), false);
    auto row = [&](int32_t t, int32_t side) { return rows.data() + static_cast<size_t>((2 * t + side) * d); };
    const bool low = GetLowLatencyMonitorMode(x.project) != 0;
    const bool renderMix = !x.direct && low;
    const bool ownRender = OptionBit(4, kFlags4MultiProcessor) && !x.direct;
    const std::vector<SampleInfo*> tracks = MatrixTracks(x.project);
    ChannelMixValues master;
    const bool hasMaster = EngineClient().channelMix(x.project->pi_MasterChannel, &master);
    int32_t solos = 0;
    for (int32_t t = 0; t < x.tracks; ++t)
    {
        SampleInfo* track = tracks[static_cast<size_t>(t)];
        if (track->si_TrackFlags & SIT_SOLO)
            ++solos;
        const bool monitored = renderMix || (x.monitoring && halmora::RecordClient().isTrackInputMonitored(track, 0) != 0) ||
                               ((track->si_TrackFlags & SIT_RECORD_ARMED) && x.monitoring);
        if (!monitored && !part[static_cast<size_t>(t)])
            continue;
        float* left = row(t, 0);
        float* right = row(t, 1);
        if (ownRender)
        {
            part[static_cast<size_t>(t)] = true;
            left[x.inputs + 2 * t] += 1.0f;
            right[x.inputs + 2 * t + 1] += 1.0f;
        }
        else if (monitored && track->si_RecInput >= 0 && 2 * track->si_RecInput + 1 < x.inputs)
        {
            part[static_cast<size_t>(t)] = true;
            const int32_t i = 2 * track->si_RecInput;
            const LONG mode = track->si_RecChannelMode;
            const bool mix = mode == SI_REC_MONO_MIX, leftOnly = mode == SI_REC_LEFT, rightOnly = mode == SI_REC_RIGHT;
            left[i] += mix ? 0.5f : rightOnly ? 0.0f : 1.0f;
            left[i + 1] += mix ? 0.5f : rightOnly ? 1.0f : 0.0f;
            right[i] += mix ? 0.5f : leftOnly ? 1.0f : 0.0f;
            right[i + 1] += mix ? 0.5f : leftOnly ? 0.0f : 1.0f;
        }
        if (!part[static_cast<size_t>(t)] || EngineClient().trackSilent(x.project, track, 2) ||
            (track->si_TrackFlags & 0x80000))
            continue;
        ChannelMixValues mix;
        const bool channel = EngineClient().channelMix(track->si_MixerChannel, &mix);
        // The channel's stages in the order of its chain: volume, pan, then its routes.
        if (channel && !renderMix && (!ownRender || x.monitoring))
        {
            const float v = MatrixVolume(mix.volume);
            for (int32_t s = 0; s < d; ++s)
                left[s] *= v, right[s] *= v;
        }
        if (channel && !ownRender)
        {
            PanGains g;
            if (GetPanGains(MatrixPanOf(mix), &g))
                for (int32_t s = 0; s < d; ++s)
                {
                    const float l = left[s], r = right[s];
                    left[s] = l * g.ll + r * g.rl;
                    right[s] = l * g.lr + r * g.rr;
                }
        }
        if (!renderMix)
        {
            MonitoringRoute routes[kMaxMonitorRoutes];
            const int32_t n = std::min(seams::Routing().monitoringRoutes(x.project, track, routes, kMaxMonitorRoutes),
                                       kMaxMonitorRoutes);
            for (int32_t r = 0; r < n; ++r)
            {
                const MonitoringRoute& route = routes[r];
                // Only later tracks: a route back (or to itself) would be a loop in one block.
                if (!route.enabled || route.target <= t || route.target >= x.tracks)
                    continue;
                PanGains g;
                GetPanGains(route.pan, &g);
                float* ul = row(route.target, 0);
                float* ur = row(route.target, 1);
                for (int32_t s = 0; s < d; ++s)
                {
                    ul[s] += route.gain * (left[s] * g.ll + right[s] * g.rl);
                    ur[s] += route.gain * (left[s] * g.lr + right[s] * g.rr);
                }
                part[static_cast<size_t>(route.target)] = true;
            }
        }
        const int32_t p = channel ? mix.output : -1;
        if (p < 0 || 2 * p + 1 >= x.outputs)
            continue;
        float gl = 1.0f, gr = 1.0f;
        if (hasMaster && master.output == p)
        {
            const float level =
                seams::Mixer().monitoringLevel() * (solos ? seams::Mixer().monitoringSoloFactor(x.project) : 1.0f);
            gl = MatrixVolume(master.volume) * level;
            gr = MatrixVolume(master.rightVolume) * level;
        }
        if (renderMix)
            gl = gr = 0.0f;
        for (int32_t s = 0; s < d; ++s)
        {
            x.m->gains[static_cast<size_t>(s * x.m->columns + 2 * p)] += left[s] * gl;
            x.m->gains[static_cast<size_t>(s * x.m->columns + 2 * p + 1)] += right[s] * gr;
        }
    }
}

// The driver's direct monitoring after the pan law: gain 2^29 = unity, pan 0 left to
// 2^31 - 1 right.
void DirectMonitorValues(float u, float w, int32_t law, bool odd, double* gainOut, double* panOut)
{
    constexpr double kUnity = 536870912.0;
    double gain = (law == 0 || law == -3) ? std::max(u, w) * kUnity : (u + w) * kUnity;
    double pan = odd ? 2147483647.0 : 0.0;
    if (gain > 1.0)
    {
        if (law == 0)
            pan = gain > w * kUnity ? w * kUnity / gain * 1073741823.0 : 2147483647.0 - u * kUnity / gain * 1073741823.0;
        else if (law == -3)
        {
            const double a = std::min(u, w) * kUnity, b = std::max(u, w) * kUnity;
            if (a > 1e-9)
            {
                const double k = 1.0 / (b / a * 1.41588 + 0.58412);
                pan = k * 2147483648.0;
                if (w > u)
                    pan = 2147483647.0 - pan;
                gain = b / (1.0 - k * 0.58412);
            }
            else
                pan = u > w ? 0.0 : 2147483647.0;
        }
        else
            pan = w * kUnity / gain * 2147483647.0;
    }
    *gainOut = gain;
    *panOut = pan >= 2147483646.5 ? 2147483647.0 : pan;
}

void SendDirectMonitoring(const MatrixTable& m, int32_t inputs, int32_t outputs)
{
    AsioEngine& e = GetAsioEngine();
    const bool remap = MatrixSetting(kSettingDirectRemapping) != 0;
    int32_t law = MatrixSetting(kSettingDirectPanLaw);
    if (law < -100)
        law /= 1000;
    g_sent.resize(m.gains.size(), -1.0f);
    auto send = [&](int32_t input, int32_t output, double gain, double pan) {
        AsioInputMonitor im{input, output, static_cast<int32_t>(std::min(gain, 2147483647.0)), gain > 0.0 ? 1 : 0,
                            static_cast<int32_t>(pan)};
        ASIOFuture(kAsioSetInputMonitor, &im);
        g_directSends.fetch_add(1);
    };
    for (int32_t i = 0; i < inputs; ++i)
    {
        int32_t c = halmora::RecordClient().mapRecordInput(i / 2) * 2 + (i & 1);
        if (remap)
            c = c >= 0 && c <= 255 ? AsioInputChannelMap[c] : -1;
        if (c < 0)
            continue;
        for (int32_t j = 0; j < outputs; j += 2)
        {
            int32_t o = (e.bufferInfos[e.inputBuffers + j].channelNum / 2) * 2;
            if (remap)
                o = o >= 0 && o <= 255 ? AsioOutputChannelMap[o] : -1;
            if (o < 0)
                continue;
            const size_t at = static_cast<size_t>(i * m.columns + j);
            const float u = m.gains[at];
            const bool pair = j + 1 < outputs;
            const float w = pair ? m.gains[at + 1] : 0.0f;
            const bool changed = std::fabs(u - g_sent[at]) > 2e-9f || (pair && std::fabs(w - g_sent[at + 1]) > 2e-9f);
            if (!changed)
                continue;
            double gain = 0, pan = 0;
            if (pair)
                DirectMonitorValues(u, w, law, (i & 1) != 0, &gain, &pan);
            else
                gain = u * 536870912.0, pan = (i & 1) ? 2147483647.0 : 0.0;
            send(c, o, gain, pan);
            g_sent[at] = u;
            if (pair)
                g_sent[at + 1] = w;
        }
    }
}

bool MatrixPreconditions(ProjektInfo* project)
{
    return project && GetAsioFlags().monitoringMatrixActive.load() && IsAsioRunning() &&
           project == GetMonitoredProject();
}

std::unique_ptr<MatrixTable> MatrixBuild(ProjektInfo* project, bool monitoring)
{
    const AsioEngine& e = GetAsioEngine();
    auto m = std::make_unique<MatrixTable>();
    const int32_t tracks = project->pi_Mode;
    m->rows = e.inputBuffers + 2 * tracks;
    m->columns = e.outputBuffers;
    m->gains.assign(static_cast<size_t>(m->rows * m->columns), 0.0f);
    FillContext x{project, m.get(), e.inputBuffers, e.outputBuffers, tracks, monitoring, false};
    const bool direct = OptionBit(4, kFlags4DirectMonitoring);
    const bool low = GetLowLatencyMonitorMode(project) != 0;
    if (direct && low)
    {
        x.direct = true;
        FillMonitoringMatrix(x);
        SendDirectMonitoring(*m, e.inputBuffers, e.outputBuffers);
        std::fill(m->gains.begin(), m->gains.end(), 0.0f);
        x.direct = false;
    }
    FillMonitoringMatrix(x);
    if (direct && !low)
        SendDirectMonitoring(*m, e.inputBuffers, e.outputBuffers);
    return m;
}
} // namespace

bool GetPanGains(const MonitorPan& p, PanGains* out)
{
    PanGains g;
    if (p.flags & 0x10)
        HALMORA_PENDING("SurroundPanGains"); // the surround panner's gains; plain pan meanwhile
    if ((p.flags & 0x20) && (p.value1 || p.value2))
    {
        g.ll = p.value1 / 32768.0f + 1.0f;
        g.rr = p.value2 / 32768.0f + 1.0f;
    }
    else if (p.width)
    {
        const float e = 32768.0f - p.width;
        if (p.pan < 0)
        {
            g.ll = (e + p.width * (-p.pan / 32768.0f)) / 32768.0f;
            g.rr = (1.0f + p.pan / 32768.0f) * e / 32768.0f;
        }
        else
        {
            g.ll = (1.0f - p.pan / 32768.0f) * e / 32768.0f;
            g.rr = (e + p.width * (p.pan / 32768.0f)) / 32768.0f;
        }
    }
    else if (p.pan < 0)
        g.rr = (p.pan + 32768.0f) / 32768.0f;
    else if (p.pan > 0)
        g.ll = (32768.0f - p.pan) / 32768.0f;
    switch (p.flags & 0x3)
    {
    case 1:
        g.rl = 0.0f;
        g.ll += g.rl;
        g.lr = g.rr;
        g.rr = 0.0f;
        break;
    case 2:
        g.lr = 0.0f;
        g.rr += g.lr;
        g.rl = g.ll;
        g.ll = 0.0f;
        break;
    case 3:
        std::swap(g.ll, g.rl);
        std::swap(g.rr, g.lr);
        break;
    default:
        break;
    }
    const bool changed = g.ll != 1.0f || g.rr != 1.0f || g.lr != 0.0f || g.rl != 0.0f;
    if (out)
        *out = g;
    return changed;
}

ProjektInfo* GetMonitoredProject()
{
    ProjektInfo* project = GetActiveProject();
    if ((EngineClient().playing() || GetRecordSession().recordRunning.load() || (project && (project->pi_PlayFlags & 0x200))))
        if (ProjektInfo* play = EngineClient().playProject(); play && play != project && play->pi_Kind == PI_KIND_ZEZ)
            return play;
    return project;
}

void UpdateMonitoringMatrix(ProjektInfo* project, int32_t reason)
{
    if (!MatrixPreconditions(project))
        return;
    const bool inputMonitoring = OptionBit(3, kFlags3InputMonitoring);
    bool a = reason != 0;
    bool keep = false;
    if (reason == 1 || reason == 3)
        a = inputMonitoring;
    else if (reason == 5)
        keep = EngineClient().playing() && GetLowLatencyMonitorMode(project);
    else if (reason == 2 || reason == 4)
        keep = GetLowLatencyMonitorMode(project) != 0;
    if (!inputMonitoring && !keep)
        a = false;
    if (reason == 4 && !a && !(project->pi_DrawLock & kProjectPrepared))
        a = true;
    // The monitoring effects of the tracks are the effect chain's (not built yet).
    if (reason == 0)
        project->pi_DrawLock &= ~kProjectPrepared;
    g_sent.assign(g_sent.size(), -1.0f);
    MatrixPublish(MatrixBuild(project, a));
}

void UpdateMonitoringMatrixGains(ProjektInfo* project, bool on)
{
    if (!MatrixPreconditions(project))
        return;
    const bool a = on && OptionBit(3, kFlags3InputMonitoring);
    const MatrixTable* live = g_live.load(std::memory_order_acquire);
    const AsioEngine& e = GetAsioEngine();
    if (!live || live->rows != e.inputBuffers + 2 * project->pi_Mode || live->columns != e.outputBuffers)
    {
        UpdateMonitoringMatrix(project, a ? 1 : 0);
        return;
    }
    // Built aside and published whole: the driver's thread never sees a half-written matrix.
    MatrixPublish(MatrixBuild(project, a));
}

void FreeMonitoringMatrices()
{
    MatrixPublish(nullptr);
    g_sent.clear();
}

void ToggleLowLatencyMonitoring(bool on)
{
    ProjektInfo* project = GetActiveProject();
    if (on)
    {
        if (project)
            project->pi_DrawLock &= ~kProjectPrepared;
        SetOptionBits(4, kFlags4LowLatencyMonitor, true);
        GetAsioFlags().monitoringMatrixActive.store(true);
        if (!EnsureAsioRunning(1))
        {
            SetOptionBits(4, kFlags4LowLatencyMonitor, false);
            GetAsioFlags().monitoringMatrixActive.store(false);
            return;
        }
        if (project)
            UpdateMonitoringMatrix(project, 1);
        return;
    }
    if (project)
        UpdateMonitoringMatrix(project, 0);
    SetOptionBits(4, kFlags4LowLatencyMonitor, false);
    GetAsioFlags().monitoringMatrixActive.store(false);
}

MonitoringMatrixView GetMonitoringMatrixView()
{
    const MatrixTable* m = g_live.load(std::memory_order_acquire);
    if (!m || m->gains.empty())
        return MonitoringMatrixView{};
    return MonitoringMatrixView{m->gains.data(), m->rows, m->columns};
}

int32_t DirectMonitoringSends() { return g_directSends.load(); }
} // namespace halmora
