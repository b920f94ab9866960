// Low-latency input monitoring: the gain matrix that the ASIO processing routine mixes the
// inputs (and the tracks' rendered signals) into the outputs with, built from each track's
// input, channel mode, volume, pan, routes and output pair; the driver's own (direct) input
// monitoring driven from the same matrix; the switch of the low-latency mode. The track's routes
// come from the routing (seams::RoutingServices::monitoringRoutes), the monitoring section's
// level and solo factor from the mixer (seams::MixerServices).
//
// Rows are sources (input buffers, then two rows per track), columns destinations (output
// buffers: columns 2q and 2q + 1 for the q-th pair of the output selection).
//
// Threads: built on the main thread into a matrix of its own and published by swapping a
// pointer; the driver's thread reads the published matrix under the device lock, so an old
// matrix is freed only after the lock was taken once after the swap.
#pragma once

#include "model/seams/RoutingServices.h"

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

struct PanGains
{
    float ll = 1.0f, rr = 1.0f, lr = 0.0f, rl = 0.0f;
};
// The 2 x 2 gains of a pan (MonitorPan: model/seams/RoutingServices.h); true when they differ
// from the identity.
bool GetPanGains(const MonitorPan& pan, PanGains* gains);

// The values last handed to the driver's direct monitoring (tests): -1 after a rebuild.
int32_t DirectMonitoringSends();
} // namespace halmora
