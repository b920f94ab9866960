// Optional blocks of objects and tracks, created on demand by one accessor each and freed
// with their owner: the object extension, the MIDI channel block of an object, and the lane
// table entries of a track. The track's settings and curve blocks are defined by their users.
#pragma once

#include "model/base/ExecList.h"
#include "model/records/AutomationCurve.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

// Object extension (memory type 1): musical positions kept by the tempo map, the saved group
// numbers of the object's grouping and, at its end, the MIDI engine record.
struct ObjectExtension
{
    LONG oe_Word;          // -1 at creation
    ListHeader oe_List;    // empty at creation
    double oe_StartQuarter; // quarter notes
    double oe_EndQuarter;
    double oe_StartFromOrigin; // relative to the source origin (start minus source offset)
    double oe_EndFromOrigin;
    double oe_OriginCorrection; // samples
    SHORT oe_SavedGroupNumber;
    SHORT oe_SavedGroupNumber2;
    void* oe_MidiEngine[2];     // null at creation
};

// MIDI channel block of an object ("MIDI Realtime Effects"; memory type 1). Entry i is MIDI
// channel i + 1.
struct ObjectFadeBlock
{
    int8_t ofb_Transpose[16];     // semitones -127..127
    uint8_t ofb_OutChannel[16];   // low four bits
    uint8_t ofb_Program[16];      // 255 none
    uint8_t ofb_Bank[16][2];      // low and high byte; 255 none
    uint8_t ofb_ValueE[16];       // 255 not set
    uint8_t ofb_ValueF[16];
    uint16_t ofb_InputChannels;   // bit i: input channel i + 1 is played
    uint16_t ofb_Mask2;
    uint16_t ofb_ChannelsToReset;
    uint8_t ofb_Flags;            // OFB_*
    uint8_t ofb_Quantise;         // 4 x index of the grid
};
constexpr uint8_t OFB_RELATIVE_QUANTISE = 0x1;
constexpr uint8_t OFB_BYPASS = 0x2;
constexpr uint8_t OFB_MUTE_CONTROLLERS = 0x4;
constexpr uint8_t OFB_MUTE_SYSEX = 0x8;
constexpr uint8_t OFB_EDITED = 0x80;

// One display lane below a track, showing one automation curve.
struct TrackLane
{
    DWORD tl_Flags;      // TL_*
    LONG tl_Height;      // pixels
    float tl_Relative;   // height / (track height + all lane heights)
    LONG tl_Kind;        // curve id, -1 for an empty lane
    BYTE tl_Spare[8];    // travels with the entry
    void* tl_Data;       // travels with the entry
};
constexpr DWORD TL_SELECTED = 0x1; // the selected lane of the whole project
constexpr DWORD TL_MARKED = 0x2;   // used while dragging lanes
constexpr LONG TL_KIND_EMPTY = -1;
constexpr LONG TL_KIND_UNIQUE = 21; // shown by one lane of the whole project only

struct MixerGroupEntry;
struct TrackSettingsBlock; // track meter and level block (7232 bytes)

// Automation-curve block of a track (memory type 8, cleared at creation): the release length of
// the silence detection (settings entry 151) taken when the block is made. The curves themselves
// are the track's curve list (si_CurvePoints). The arranger keeps the track's ripple link range
// and its repaint marks here.
struct TrackCurves
{
    ListHeader tc_Further;
    LONG tc_FurtherCount;
    int32_t tc_SilenceReleaseLength;
    int64_t tc_LinkStart;       // where the track's carried material begins; -1 none
    int64_t tc_LinkEnd;         // where it ends; -1 open
    int32_t tc_ChangeMarks[2];  // non-zero: the arranger repaints the track
    int32_t tc_ChangeCounter;   // second change counter
    // The mixer's link array of the track (memory type 57; model/records/MixerGroupEntry.h):
    // its room and the captured count (-1: never captured).
    MixerGroupEntry* tc_GroupEntries;
    int32_t tc_GroupCapacity;
    int32_t tc_GroupCount;
    // When the visible curve was last confirmed by a throttled switch (milliseconds of the tick
    // count; routing/CurveAutomationState.h).
    uint32_t tc_VisibleCurveTime;
};
constexpr int32_t TRACK_SETTINGS_BLOCK_SIZE = 7232;
constexpr float NO_LEVEL = -131072.0f;
