#include "recording/RecordTrackSwitches.h"

#include "recording/RecordBlockInternal.h"

#include "devices/DeviceOptions.h"

namespace
{
// A punched-in take is stopped through the record-stop question only when that question is
// on ("Flags11" bit 1, not switched off by "Flags7" bit 2); otherwise the track punches out.
constexpr uint32_t kFlags11StopRequest = 0x2; // the record-stop question is on
constexpr uint32_t kFlags7NoDialog = 0x4;      // no dialog after recording (overrides it)
} // namespace

int32_t ConfirmPunchStop(ProjektInfo*)
{
    if (!halmora::OptionBit(11, kFlags11StopRequest) || halmora::OptionBit(7, kFlags7NoDialog))
        return -1;
    return ConfirmRecordStop() != 0 ? 1 : 0;
}
