#include "dsp/StatusProgress.h"

#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"

namespace halmora
{
void BeginStatusProgress(int64_t from, int64_t to, int32_t textId)
{
    seams::App().beginStatusProgress(from, to, GetProgramText(static_cast<unsigned>(textId), ""));
}
void StepStatusProgress(int64_t position) { seams::App().setStatusProgress(position, false); }
void CloseStatusProgress() { seams::App().closeStatusProgress(); }
} // namespace halmora
