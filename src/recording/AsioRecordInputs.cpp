// The record-input step of the ASIO processing routine: each input pair of a block goes to the
// first record unit that takes it, into its record fill buffers or its pre-record ring. It
// works on the record units, so it lives with them; the device layer calls it through its
// recording table (DeviceServices.h). Driver thread: nothing allocates or waits.
#include "recording/AsioRecordInputs.h"

#include "devices/AsioConvert.h"
#include "devices/DeviceOptions.h"
#include "devices/RecordFillBuffers.h"
#include "platform/audio/AsioDriver.h"
#include "devices/RecordUnit.h"

#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cstring>

namespace
{
int32_t RecordInputFormatBits(const RecordUnit* unit) { return unit->ru_BytesPerSample * 8; }

// One side's samples in the unit's device format: a stereo unit interleaves both channels; a
// mono unit takes the left and averages the right in.
void RecordInputConvert(RecordUnit* unit, uint8_t* target, int32_t frames, int32_t leftType, const uint8_t** left,
                        int32_t rightType, const uint8_t** right, void* scratch)
{
    const int32_t bits = RecordInputFormatBits(unit);
    if (unit->ru_Channels == 2)
    {
        halmora::AsioToDeviceFormat(leftType, left, target, frames, bits, true, scratch);
        if (right && *right)
            halmora::AsioToDeviceFormat(rightType, right, target + unit->ru_BytesPerSample, frames, bits, true, scratch);
        return;
    }
    halmora::AsioToDeviceFormat(leftType, left, target, frames, bits, false, scratch);
    if (right && *right)
        halmora::MixAsioIntoDeviceFormat(rightType, right, target, frames, bits, false, scratch);
}
} // namespace

void AddAsioInputToRecordUnit(RecordUnit* unit, int32_t length, int32_t leftType, const void* leftBuffer,
                              int32_t rightType, const void* rightBuffer, void* scratch)
{
    if (!unit || length <= 0 || unit->ru_BytesPerSample <= 0)
        return;
    const auto* left = static_cast<const uint8_t*>(leftBuffer);
    const auto* right = static_cast<const uint8_t*>(rightBuffer);
    int32_t remaining = length;
    while (remaining > 0)
    {
        int32_t bytes = 0;
        uint8_t* fill = halmora::IO_GetRecordFillBuffer(unit, &bytes);
        if (!fill || bytes <= 0)
            break;
        const int32_t capacity = bytes / unit->ru_BytesPerSample / (unit->ru_Channels == 2 ? 2 : 1);
        const int32_t n = std::min(remaining, capacity);
        RecordInputConvert(unit, fill, n, leftType, &left, rightType, right ? &right : nullptr, scratch);
        const int32_t written = n * unit->ru_BytesPerSample * (unit->ru_Channels == 2 ? 2 : 1);
        if (right)
            UpdateRecordPeaks(unit, fill, written);
        halmora::IO_ReturnRecordFillBuffer(unit, fill, written);
        remaining -= n;
    }
}

void RecordRenderOutput(RecordUnit* unit, const float* floats, int32_t length, bool stereo, void* scratch)
{
    if (!floats)
        return;
    if (stereo)
        AddAsioInputToRecordUnit(unit, length, kAsioFloat32Lsb, floats, kAsioFloat32Lsb, nullptr, scratch);
    else
        AddAsioInputToRecordUnit(unit, length, halmora::kAsioStereoFloat, floats, 0, nullptr, scratch);
}

int32_t WriteAsioInputToPreRecordRing(RecordUnit* unit, int32_t length, int32_t leftType, const void* leftBuffer,
                                      int32_t rightType, const void* rightBuffer, void* scratch)
{
    if (!unit || !unit->ru_PreBuf || unit->ru_PreSize <= 0)
        return 0;
    for (int32_t side = 0; side < 2; ++side)
        if (unit->ru_SideOn[side] && unit->ru_PreStart[side] != -1)
            return unit->ru_PreFill.load();
    const int32_t frameBytes = unit->ru_BytesPerSample * unit->ru_Channels;
    if (frameBytes <= 0)
        return unit->ru_PreFill.load();
    const auto* left = static_cast<const uint8_t*>(leftBuffer);
    const auto* right = static_cast<const uint8_t*>(rightBuffer);
    const bool following = unit->ru_PreAsioPos.load() == unit->ru_PreWrite.load();
    if (!following && unit->ru_PreMark == -1)
    {
        unit->ru_PreMark = unit->ru_PreAsioPos.load();
        unit->ru_PreMarkLen = 0;
    }
    int32_t bytes = length * frameBytes;
    while (bytes > 0)
    {
        const int32_t at = unit->ru_PreAsioPos.load();
        const int32_t piece = std::min(bytes, (unit->ru_PreSize - at) / frameBytes * frameBytes);
        if (piece <= 0)
        {
            unit->ru_PreAsioPos.store(0);
            if (following)
                unit->ru_PreWrite.store(0);
            continue;
        }
        RecordInputConvert(unit, unit->ru_PreBuf + at, piece / frameBytes, leftType, &left, rightType,
                           right ? &right : nullptr, scratch);
        const int32_t next = at + piece >= unit->ru_PreSize ? 0 : at + piece;
        unit->ru_PreAsioPos.store(next);
        if (following)
            unit->ru_PreWrite.store(next);
        else
            unit->ru_PreMarkLen += piece;
        unit->ru_PreFill.store(std::min(unit->ru_PreFill.load() + piece, unit->ru_PreSize));
        bytes -= piece;
    }
    return unit->ru_PreFill.load();
}

bool RecordLostBufferMark(halmora::LostBufferMark* mark)
{
    const uint32_t state = GetRecordSession().recordStateWord.load();
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        if (!u->ru_Lead || u->ru_State.load() != RU_STATE_STARTED)
            continue;
        if (halmora::OptionBit(1, 0x10) && !(state & 0x6))
            continue;
        mark->unit = i;
        mark->errorNumber = u->ru_ErrorCount++;
        mark->takeLength = u->ru_RecLen[0];
        mark->projectPosition = -1;
        if (u->ru_Proj && u->ru_Proj->pi_Kind == 2)
            mark->projectPosition = u->ru_Pos > 0 ? u->ru_Pos : u->ru_Recorded + u->ru_StartPos;
        return true;
    }
    return false;
}

bool RecordAsioInputs(const halmora::AsioInputBlock& block)
{
    bool took = false;
    // Every unit is searched for the pair, not only the first input-buffers / 2: a unit of an
    // input beyond the enabled pairs would otherwise record silence.
    const int32_t searched = kRecordUnits;
    for (int32_t i = 0; i + 1 < block.inputBuffers; i += 2)
    {
        const int32_t pair = block.buffers[i].channelNum / 2;
        RecordUnit* unit = nullptr;
        for (int32_t u = 0; u < searched && !unit; ++u)
        {
            RecordUnit* candidate = GetRecordUnit(u);
            const bool live = candidate->ru_State.load() == RU_STATE_STARTED || candidate->ru_PreFill.load() > 0;
            if (live && candidate->ru_Device.load() == pair && !(candidate->ru_Flags.load() & RU_F_TRACK_OWN))
                unit = candidate;
        }
        if (!unit || !block.buffers[i].isInput || !block.buffers[i + 1].isInput)
            continue;
        const void* left = block.buffers[i].buffers[block.half];
        const void* right = block.buffers[i + 1].buffers[block.half];
        const int32_t leftType = block.channels[i].type;
        const int32_t rightType = block.channels[i + 1].type;
        if (unit->ru_State.load() == RU_STATE_STARTED && block.recordingRuns)
        {
            const int32_t advance = block.blockLength * unit->ru_Channels * unit->ru_BytesPerSample;
            const int32_t pos = unit->ru_PreAsioPos.load() + advance;
            unit->ru_PreAsioPos.store(pos >= unit->ru_PreSize ? 0 : pos);
            const bool active = !GetRecordSession().recordPaused.load();
            unit->ru_DataFlag.store(active);
            unit->ru_Drops.store(block.lostBufferCount);
            AddAsioInputToRecordUnit(unit, block.blockLength, leftType, left, rightType, right, block.mixScratch);
            took |= active;
        }
        else if (block.preRecordMode && unit->ru_PreBuf && !(unit->ru_Mode & RU_MODE_EXPORT_WRITER))
            WriteAsioInputToPreRecordRing(unit, block.blockLength, leftType, left, rightType, right, block.workerScratch);
    }
    return took;
}
