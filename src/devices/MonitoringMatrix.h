// Low-latency input monitoring: the gain matrix that the ASIO processing routine mixes the
// inputs (and the tracks' rendered signals) into the outputs with, built from each track's
// input, channel mode, volume, pan, routes and output pair; the driver's own (direct) input
// monitoring driven from the same matrix; the switch of the low-latency mode.
//
// Rows are sources (input buffers, then two rows per track), columns destinations (output
// buffers: columns 2q and 2q + 1 for the q-th pair of the output selection).
//
// Threads: built on the main thread into a matrix of its own and published by swapping a
// pointer; the driver's thread reads the published matrix under the device lock, so an old
// matrix is freed only after the lock was taken once after the swap.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
// The project whose inputs are monitored, or null. Any thread.
ProjektInfo* GetMonitoredProject();
// Main thread: rebuilds the matrix (reason 0 releases the monitoring effects, before a driver
// reset; 1 and 3 follow the input monitoring; 2, 4 and 5 keep the low-latency tracks).
void UpdateMonitoringMatrix(ProjektInfo* project, int32_t reason);
// Main thread: the gains again when the sizes are unchanged (else a rebuild).
void UpdateMonitoringMatrixGains(ProjektInfo* project, bool on);
// Main thread: frees the matrices.
void FreeMonitoringMatrices();
// Main thread: the low-latency monitoring mode on or off.
void ToggleLowLatencyMonitoring(bool on);
// Driver thread, under the device lock: the matrix of this block and its size, or null.
struct MonitoringMatrixView
{
    const float* gains = nullptr; // rows x columns
    int32_t rows = 0, columns = 0;
};
MonitoringMatrixView GetMonitoringMatrixView();

// A track's pan as the matrix uses it: flags 0x10 the surround panner decides, 0x20 two
// plain values (value1, value2 in Q15 above unity); else pan -32768..32767 and a width;
// the low two bits the channel mode (1 mono from the left, 2 from the right, 3 swapped).
struct MonitorPan
{
    uint32_t flags = 0;
    int32_t value1 = 0, value2 = 0;
    int32_t pan = 0;
    int32_t width = 0;
};
struct PanGains
{
    float ll = 1.0f, rr = 1.0f, lr = 0.0f, rl = 0.0f;
};
// The 2 x 2 gains of a pan; true when they differ from the identity.
bool GetPanGains(const MonitorPan& pan, PanGains* gains);

// A route (send) of a track to another track: its kind (0, 2 or 1024), target track index,
// gain and pan.
struct MonitoringRoute
{
    int32_t kind = 0;
    int32_t target = -1;
    float gain = 1.0f;
    MonitorPan pan;
    bool enabled = true;
};
// What the matrix needs of the routing and the monitoring section (installed by their owner;
// pending stand-ins until then).
struct MonitoringServices
{
    // The track's routes in chain order; the count (at most capacity).
    int32_t (*trackRoutes)(ProjektInfo* project, SampleInfo* track, MonitoringRoute* out, int32_t capacity);
    // The monitoring section's level (1 unity) and the factor of the solo state.
    float (*monitoringLevel)();
    float (*soloFactor)(ProjektInfo* project);
};
const MonitoringServices& MonitorServices();
MonitoringServices InstallMonitoringServices(const MonitoringServices& services);

// The values last handed to the driver's direct monitoring (tests): -1 after a rebuild.
int32_t DirectMonitoringSends();
} // namespace halmora
