#include "devices/AsioLoadStats.h"

#include "devices/AsioConvert.h"
#include "devices/AsioEngine.h"
#include "devices/AsioProcess.h"
#include "devices/DeviceServices.h"
#include "model/base/PostRing.h"
#include "devices/EngineClient.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace halmora
{
namespace
{
struct LatencyPing
{
    std::atomic<int32_t> input{-1};
    std::atomic<int32_t> stage{-1};
    std::atomic<int32_t> target{-1};
    std::atomic<HWND> dialog{nullptr};
    int32_t blocks = 0;
    int32_t samples = 0;
    std::atomic<float> noise{0.0f};
    float peak = 0.0f;
    std::atomic<float> threshold{0.0f};
};
LatencyPing g_ping;

std::atomic<int32_t> g_loadSums[kLoadSlots];
std::atomic<float> g_loadPeaks[kLoadSlots];
std::atomic<int32_t> g_blockDuration{0};
std::atomic<uint32_t> g_lastWorkerEvaluation{0};
std::atomic<int64_t> g_overloadHold{-1};

void PingPost(int32_t stage, int32_t result)
{
    const HWND dialog = g_ping.dialog.load();
    if (dialog)
        PostMessageDeferred(dialog, kLatencyPingMessage, static_cast<WPARAM>(stage), static_cast<LPARAM>(result));
}
} // namespace

void StartLatencyPing(HWND dialog, int32_t input, int32_t target)
{
    if (!dialog)
        return;
    g_ping.dialog.store(dialog);
    g_ping.stage.store(-1);
    g_ping.target.store(target);
    g_ping.blocks = 0;
    g_ping.samples = 0;
    g_ping.noise.store(0.0f);
    g_ping.peak = 0.0f;
    g_ping.input.store(input); // last: the routine starts looking at it from here
}

bool IsLatencyPingRunning() { return g_ping.input.load() >= 0; }
int32_t GetLatencyPingStage() { return g_ping.stage.load(); }
float GetLatencyPingNoiseLevel() { return g_ping.noise.load(); }
float GetLatencyPingThreshold() { return g_ping.threshold.load(); }

bool ProcessLatencyPing(int32_t pair, float* mix, int32_t blockLength, int32_t half, void* scratch)
{
    const int32_t input = g_ping.input.load();
    if (input < 0)
        return false;
    const int32_t stage = g_ping.stage.load();
    if (stage != pair && (stage >= 0 || pair != 0))
        return false;
    // The return, at gain 1, into the left channel.
    const AsioEngine& e = GetAsioEngine();
    const int32_t device = halmora::RecordClient().mapRecordInput(input);
    const int32_t buffer = device >= 0 ? FindAsioInputBuffer(device / 2) : -1;
    const int32_t channel = buffer >= 0 ? buffer + (device & 1) : -1;
    std::fill(mix, mix + 2 * blockLength, 0.0f);
    if (channel >= 0 && channel < e.inputBuffers && e.bufferInfos[channel].buffers[half])
        AddAsioToFloat(e.channelInfos[channel].type, e.bufferInfos[channel].buffers[half], mix, blockLength, true, 1.0f,
                       scratch);
    const int32_t target = g_ping.target.load();
    const int32_t blocksPerStage = blockLength == 0 ? 50 : (target < 0 ? 44100 : 88200) / blockLength;
    if (stage == -1)
    {
        float noise = g_ping.noise.load();
        for (int32_t i = 0; i < blockLength; ++i)
            noise = std::max(noise, std::fabs(mix[2 * i]));
        g_ping.noise.store(noise);
    }
    else if (g_ping.blocks >= 1)
    {
        const float threshold = std::clamp(g_ping.noise.load() * 4.0f, 0.001f, 0.8f);
        g_ping.threshold.store(threshold);
        for (int32_t i = 0; i < blockLength && threshold > g_ping.peak; ++i)
        {
            const float v = std::fabs(mix[2 * i]);
            if (v >= threshold)
            {
                g_ping.peak = v;
                PingPost(stage, g_ping.samples + i);
                g_ping.input.store(-1);
            }
        }
        if (threshold > g_ping.peak)
            g_ping.samples += blockLength;
    }
    // The return is not heard.
    std::fill(mix, mix + 2 * blockLength, 0.0f);
    ++g_ping.blocks;
    if (stage >= 0 && g_ping.blocks == 1)
    {
        std::fill(mix, mix + 2 * blockLength, 0.25f);
        g_ping.samples = blockLength;
        g_ping.peak = 0.0f;
    }
    else if (g_ping.blocks > blocksPerStage)
    {
        const int32_t next = target >= 0 && target != stage ? target : stage + 1;
        g_ping.blocks = 0;
        g_ping.samples = 0;
        g_ping.peak = 0.0f;
        g_ping.stage.store(next);
        PostToMainFrame(kDeviceStatusValueMessage, kStatusPing, next);
        PingPost(next, -1);
        if ((target >= 0 && next > target) || (target < 0 && next > 10))
            g_ping.input.store(-1);
    }
    return true;
}

void SetBlockDuration(int32_t microseconds) { g_blockDuration.store(microseconds); }

void AddAsioLoadSample(int32_t microseconds, int32_t slot)
{
    if (slot < 0 || slot >= kLoadSlots)
        return;
    g_loadSums[slot].fetch_add(microseconds, std::memory_order_relaxed);
    const int32_t duration = g_blockDuration.load();
    if (duration > 0)
    {
        const float load = static_cast<float>(microseconds) * 100.0f / static_cast<float>(duration);
        if (load > g_loadPeaks[slot].load(std::memory_order_relaxed))
            g_loadPeaks[slot].store(load, std::memory_order_relaxed);
    }
}

float GetLoadPeak(int32_t slot) { return slot >= 0 && slot < kLoadSlots ? g_loadPeaks[slot].load() : 0.0f; }

int32_t TakeLoadTime(int32_t slot)
{
    return slot >= 0 && slot < kLoadSlots ? g_loadSums[slot].exchange(0) : 0;
}

int32_t GetWorkerLoadPercent(uint32_t now)
{
    const int32_t workers = std::min(GetAsioRenderWorkerCount(), kLoadSlots - 1);
    const uint32_t previous = g_lastWorkerEvaluation.load();
    if (workers <= 0 || previous == 0 || previous == now)
    {
        g_lastWorkerEvaluation.store(now);
        return 0;
    }
    int32_t largest = 0;
    for (int32_t slot = 1; slot <= workers; ++slot)
        largest = std::max(largest, g_loadSums[slot].exchange(0));
    g_lastWorkerEvaluation.store(now);
    return largest == 0 ? 0 : static_cast<int32_t>(largest / 10 / static_cast<int32_t>(now - previous));
}

void HoldLoadPeak(int32_t load, uint32_t now)
{
    const int64_t hold = g_overloadHold.load();
    if (hold >= 0)
    {
        if (static_cast<int64_t>(now) - hold < 10001)
            return;
        g_overloadHold.store(-1);
        g_loadPeaks[0].store(0.0f);
        return;
    }
    if (load >= 100)
        g_overloadHold.store(now);
    else
        g_loadPeaks[0].store(0.0f);
}

void ResetLoadStatistics(bool keepSums)
{
    g_loadPeaks[0].store(0.0f);
    if (!keepSums)
    {
        g_loadSums[0].store(0);
        g_overloadHold.store(-1);
    }
}
} // namespace halmora
