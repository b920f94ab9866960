// A marker or range entry of a project (marker pool). Kind 3 is a marker, kind 4 a range
// entry; both kinds can also be handed out as objects, so the kind lies at the same offset as
// in PlayListEntry. The tempo fields follow the position in the order the tempo map keeps them.
#pragma once

#include "model/records/ModelTypes.h"

struct MarkerExtension; // owned by the marker and disc code (memory type 1)

struct MarkerListEntry : ListNode
{
    void* mle_Reserved;
    LONG mle_Kind; // MLE_KIND_MARKER or MLE_KIND_RANGE
    LONG mle_Word;
    int64_t mle_Position; // samples

    // tempo map
    int64_t mle_SegmentEnd;  // next active tempo marker, -1 for the last
    LONG mle_Numerator;
    LONG mle_Denominator;
    DWORD mle_Flags;         // MLE_FLAG_*
    DWORD mle_TempoFlags;    // MLE_TEMPO_*
    DWORD mle_WorkFlags;     // MLE_WORK_*
    int64_t mle_Further;     // belongs to the marker code; copied with the tempo fields
    double mle_BarPosition;     // bars from the project start
    double mle_QuarterPosition; // quarter notes from the project start
    double mle_Tempo;           // BPM
    double mle_Slope;           // BPM per second over the segment starting here
    double mle_EndTempo;        // tempo arriving here; 0 when not in use

    char* mle_Name;                      // mle_NameBuffer or a LONG_NAME_SIZE buffer
    char mle_NameBuffer[INLINE_NAME_SIZE];
    MarkerExtension* mle_Extension;      // memory type 1, or null
    char* mle_FilePath;                  // PROJEKT_PATH_SIZE bytes, memory type 1, or null

    // marker, range and disc code
    int64_t mle_End;            // range entries: end position
    LONG mle_FirstTrack;        // range entries
    LONG mle_LastTrack;
    DWORD mle_DisplayFlags;
    LONG mle_CDTrack;
    LONG mle_CDIndex;
    DWORD mle_PartWord;
    DWORD mle_TypeWord;         // low four bits: type
    LONG mle_AnchorObject;      // number of the object the marker is anchored to, 0 none
    int64_t mle_AnchorOffset;   // offset from that object's start
    int64_t mle_OriginalTime;   // negative = none
    LONG mle_ChannelPair;
    DWORD mle_Colour;

    // wave files: the cue point a marker or range was written as or read from, and takes
    LONG mle_CueId;
    LONG mle_Number;            // a marker named by number (-1 none)
    DWORD mle_Flags2;           // MLE_F2_*
    DWORD mle_RangeKind;        // MLE_RANGE_TAKE for a take range
    int64_t mle_TakeValue;
    char* mle_TakeText;         // MLE_TAKE_TEXT_SIZE bytes, memory type 1, or null
    int64_t mle_TakeReference;  // the take's start reference (a file's time stamp)
    int64_t mle_TakeWord;
    LONG mle_TakeIndex;
};

constexpr int32_t MLE_TAKE_TEXT_SIZE = 260;
// mle_Flags2
constexpr DWORD MLE_F2_IMPORTED = 0x100; // made or named from a file
// mle_RangeKind
constexpr DWORD MLE_RANGE_TAKE = 0x200;

// mle_Flags
constexpr DWORD MLE_FLAG_TEMPO = 0x100;        // tempo or time-signature marker
constexpr DWORD MLE_FLAG_CD_TRACK = 0x200;     // CD track index
constexpr DWORD MLE_FLAG_CD_SUBINDEX = 0x400;
constexpr DWORD MLE_FLAG_CD_PAUSE = 0x800;
constexpr DWORD MLE_FLAG_END = 0x1000;
constexpr DWORD MLE_FLAG_SPECIAL1 = 0x2000;
constexpr DWORD MLE_FLAG_SPECIAL2 = 0x4000;
constexpr DWORD MLE_FLAG_BIT21 = 0x200000;     // tested by the marker code
constexpr DWORD MLE_FLAG_LINKED = 0x400000;

// mle_TempoFlags
constexpr DWORD MLE_TEMPO_BEAT_POSITION = 0x10;
constexpr DWORD MLE_TEMPO_INTERPOLATE = 0x20;
constexpr DWORD MLE_TEMPO_ONLY_SIGNATURE = 0x40;
constexpr DWORD MLE_TEMPO_BYPASS = 0x80;
constexpr DWORD MLE_TEMPO_AND_SIGNATURE = 0x400;
constexpr DWORD MLE_TEMPO_END_TEMPO = 0x2000;
constexpr DWORD MLE_TEMPO_SIGNATURE_PINNED = 0x40000; // signature marker kept on its bar

// mle_WorkFlags
constexpr DWORD MLE_WORK_SELECT_POINT = 0x4;
constexpr DWORD MLE_WORK_CURVE_UPDATE = 0x10; // consumed by the objects' stretch-curve rewrite
constexpr DWORD MLE_WORK_PENDING = 0x40000;
