#include "dsp/StatusProgress.h"

namespace halmora
{
// Defined in pending.cpp.
void DspPendingProgressBegin(int64_t from, int64_t to, int32_t textId);
void DspPendingProgressStep(int64_t position);
void DspPendingProgressClose();

namespace
{
StatusProgressServices g_progressServices{DspPendingProgressBegin, DspPendingProgressStep, DspPendingProgressClose};
} // namespace

StatusProgressServices InstallStatusProgressServices(const StatusProgressServices& services)
{
    const StatusProgressServices previous = g_progressServices;
    if (services.begin)
        g_progressServices.begin = services.begin;
    if (services.step)
        g_progressServices.step = services.step;
    if (services.close)
        g_progressServices.close = services.close;
    return previous;
}

void BeginStatusProgress(int64_t from, int64_t to, int32_t textId) { g_progressServices.begin(from, to, textId); }
void StepStatusProgress(int64_t position) { g_progressServices.step(position); }
void CloseStatusProgress() { g_progressServices.close(); }
} // namespace halmora
