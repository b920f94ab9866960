// Low-latency input monitoring and the monitoring matrix: what the ASIO host and the processing
// routine call of it. Not built yet: the bodies are pending stand-ins (devices/pending.cpp).
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
// The project whose inputs are monitored, or null. Any thread.
ProjektInfo* GetMonitoredProject();
// Main thread: rebuilds the matrix (reason 0 before a driver reset, 1 after it).
void UpdateMonitoringMatrix(ProjektInfo* project, int32_t reason);
// Main thread: the driver's hardware monitoring gains of the project, on or off.
void UpdateMonitoringMatrixGains(ProjektInfo* project, bool on);
// Main thread: frees the matrices and the routing scratch.
void FreeMonitoringMatrices();
// Driver thread, under the device lock: the matrix of this block and its size, or null.
struct MonitoringMatrixView
{
    const float* gains = nullptr; // rows x columns
    int32_t rows = 0, columns = 0;
};
MonitoringMatrixView GetMonitoringMatrixView();
} // namespace halmora
