// The record-input functions of the ASIO processing routine (see AsioRecordInputs.cpp).
// Driver thread.
#pragma once

#include "devices/DeviceServices.h"

#include <cstdint>

struct RecordUnit;

// A block of one input pair into the unit's record fill buffers, converted to its device format.
void AddAsioInputToRecordUnit(RecordUnit* unit, int32_t length, int32_t leftType, const void* leftBuffer,
                              int32_t rightType, const void* rightBuffer, void* scratch);
// Interleaved float render output (mixer bus recording) into a unit.
void RecordRenderOutput(RecordUnit* unit, const float* floats, int32_t length, bool stereo, void* scratch);
// A block into the unit's pre-record ring; returns its fill level.
int32_t WriteAsioInputToPreRecordRing(RecordUnit* unit, int32_t length, int32_t leftType, const void* leftBuffer,
                                      int32_t rightType, const void* rightBuffer, void* scratch);
// The whole step for one block: each input pair to the first unit (started, or holding
// pre-recorded data, not a track's own unit) whose device is the pair.
bool RecordAsioInputs(const halmora::AsioInputBlock& block);
// After a lost block while recording: the lead unit's marker positions, its error counter
// raised; false when no unit qualifies (the markers are placed on the main thread).
bool RecordLostBufferMark(halmora::LostBufferMark* mark);
// The level peaks of the bytes a unit just took (device threads; recording/RecordBufferDone.cpp).
void UpdateRecordPeaks(RecordUnit* unit, const uint8_t* data, int32_t bytes);
