// The project record: one per open project (kind 1 wave project, kind 2 virtual multitrack
// project "ZEZ"), also the record of an undo step. The fields that project creation sets come
// first in their fixed order; the fields of the other subsystems follow. All fields not set by
// creation start at zero.
#pragma once

#include "model/records/MarkerListEntry.h"
#include "model/records/ModelTypes.h"
#include "model/records/PaneViewState.h"

#include <cstdint>

class CTav4Doc;
struct MixerChannel;
class IAudioEffect;            // entry of an effect chain
struct ProjektCurveBlock;      // master curve block
struct TempoMapCopies;         // published tempo-map copies of the real-time threads
struct BroadcastLinkInfo;      // broadcast-system link record
struct TakeListEntry;
struct ClipStoreEntry;
struct CDTextBlock;
class SpectrumManager;
class CDspNoiseSampleManager;
class NSMProjectMixer;
namespace SCORE { class ZEZInfo; }

// The project's copy of the persistent synchronisation settings.
struct SyncSettings
{
    LONG ss_Type;           // time-code frame-rate code
    LONG ss_Flags;
    LONG ss_OffsetMillis;   // time code of project position 0, integer part
    LONG ss_Spare;
    double ss_OffsetFraction; // fraction of the offset
    BYTE ss_Further[40];
};

struct ProjektInfo : ListNode
{
    char pi_Name[MAX_PATH];          // file name: title and extension
    char pi_DataExtension[12];       // ".ZEZ", ".RAP", ".MID", ".wav" or the source's
    ListHeader pi_Tracks;            // SampleInfo records; count is pi_Mode
    ListHeader pi_BlockList;
    LONG pi_BlockCount;
    ListHeader pi_Markers[2];        // MarkerListEntry records
    LONG pi_MarkerCount[2];
    MarkerListEntry pi_BaseTempo;    // in no list; set by the tempo map
    ListHeader pi_Undo[2];           // undo steps, newest first
    LONG pi_UndoCount[2];
    LONG pi_UndoPosition[2];         // steps undone; the step at this index is shown
    LONG pi_UndoKept;                // undo step: never removed by trimming (recorded takes)
    LONG pi_UndoChanges;             // change counter when the last step was made
    LONG pi_VisibleStartChannels[PANE_COUNT];
    LONG pi_VisibleEndChannels[PANE_COUNT];
    LONG pi_ViewWord1;               // -1 at creation
    LONG pi_ViewWord2;               // 150 at creation
    float pi_PaneValues[PANE_COUNT]; // 32767.0 at creation
    LONG pi_Displays;                // panes, 1 to 3
    LONG pi_ActivePane;
    LONG pi_DrawMode;                // wave draw mode; 4 for a wave view
    LONG pi_ViewWord;
    LONG pi_FixVertically;
    int64_t pi_Length;               // samples, at most MAX_PROJEKT_LENGTH
    LONG pi_BytesPerSample;
    LONG pi_Kind;                    // PI_KIND_*
    DWORD pi_SampleFlags;            // the request's sample flags without bit 2
    LONG pi_Numerator;
    LONG pi_Denominator;
    double pi_Tempo;                 // BPM
    float pi_StandardPitch;
    LONG pi_TicksPerBeat;
    double pi_SamplesPerBeat;
    int64_t pi_DisplayOffset;
    LONG pi_GridResolution;
    DWORD pi_GridFlags;              // PI_GRID_*
    LONG pi_SnapMode;
    LONG pi_TimeUnit;                // display time unit
    DWORD pi_PlayFlags;              // 8 at creation; 0x10 while playing backwards
    LONG pi_SavedPlayFlags;          // -1 at creation
    char pi_Folder[MAX_PATH];        // with a trailing separator
    char pi_Description[360];        // undo steps keep their label here
    RangeInfo pi_RangeInfo;
    LONG pi_Internal;
    LONG pi_Changes;                 // change counter
    LONG pi_WritePending;
    DWORD pi_Flags;                  // PI_F_*
    DWORD pi_Flags2;                 // PI_F2_*; low byte: tempo-map flags
    CTav4Doc* pi_Doc;
    char pi_LinkedVideoPath[MAX_PATH];
    char pi_LinkedVideoPath2[MAX_PATH];
    DWORD pi_LinkedVideoFlags;       // 0x18 at creation
    int64_t pi_VideoPlayOffset;      // samples
    double pi_VideoSpeedFactor;      // 1.0 at creation
    LONG pi_CurveMode;               // 1 at creation
    LONG pi_TrackLayout;
    LONG pi_LoadIndex;               // -1 at creation
    int64_t pi_Created;              // seconds since 1970
    int64_t pi_Stamp2;
    ProjektCurveBlock* pi_CurveBlock;
    int64_t pi_Origin;
    ListHeader pi_MidiList;
    ListHeader pi_Children;          // ZEZ: wave projects it owns
    LONG pi_ChildCount;
    SCORE::ZEZInfo* pi_ScoreInfo;
    SyncSettings pi_SyncSettings;
    MixerChannel* pi_MasterChannel;
    IAudioEffect** pi_MasterEffects; // ZEZ: the master's effect chains (entry 0 the master chain)
    LONG pi_MasterEffectCount;
    DWORD pi_ExternalFxMask;         // bit i: external hardware effect i is on in this project
    LONG pi_DefaultStretchMode;      // 0..12: the stretch mode that objects playing this project get
    LONG pi_FirstDiscTrack;          // 1 at creation
    char pi_UpcEan[16];
    char pi_DiscTitle[128];
    CDTextBlock* pi_CDText;
    DWORD pi_DrawLock;               // PI_DL_*
    DWORD pi_PathFlags;              // PI_P_*
    LONG pi_Mode;                    // number of tracks
    LONG pi_SampleRate;
    double pi_VideoAspect;           // ZEZ: 4/3
    double pi_VideoFrameRate;        // ZEZ: 25.0
    ProjektInfo* pi_Linked;
    SpectrumManager* pi_SpectrumManager;
    CDspNoiseSampleManager* pi_NoiseSampleManager;
    BroadcastLinkInfo* pi_BroadcastLink;
    LONG pi_Extra[3];
    ClipStoreEntry* pi_ClipStore;
    LONG pi_ClipStoreCount;
    TakeListEntry* pi_Takes;         // memory type 55, null when empty
    LONG pi_TakeCount;
    int64_t pi_RestartPosition;      // -1 none

    // ---- further fields of the project's users -------------------------------------------
    LONG pi_Access;                  // atomic use counter
    LONG pi_TakeSourceId;
    ListHeader pi_MidiSources;
    LONG pi_MidiSourceCount;
    HANDLE pi_LockHandle;            // project file kept open while the project is open
    char* pi_LockFileName;           // present exactly while pi_LockHandle is held
    ListHeader pi_RangeList;         // named ranges
    LONG pi_RangeCount;
    RangeInfo pi_LoopRange;
    RangeInfo pi_EditRange;
    int64_t pi_Cursor;
    int64_t pi_PlayPosition;         // negative when none
    int64_t pi_LastPlayPosition;
    LONG pi_CurrentTrack;
    LONG pi_OutputMode;              // 1 single output, 2 multi-output
    DWORD pi_RecordFlags;
    DWORD pi_SyncFlags;
    DWORD pi_EngineState;
    DWORD pi_WaveOptions;
    DWORD pi_DisplayFlags;
    DWORD pi_StateWord;
    DWORD pi_RecordInUse;
    LONG pi_TakeNumber;
    char pi_TakeName[MAX_PATH];
    char pi_RecordFolder[MAX_PATH];
    LONG pi_AutoCrossfade;
    LONG pi_AutoCrossfadeLength;
    LONG pi_MonitorLatency;
    LONG pi_LatencyOffset;
    PaneViewState pi_EmptyPanes[PANE_COUNT]; // area below the last track
    PaneViewState pi_ScrollPanes[6];         // vertical of panes 0..2, then horizontal
    double pi_VerticalPosition;
    NSMProjectMixer* pi_Mixer;
    char pi_MixerPreset[100];
    LONG pi_InputAttenuation;        // 0 .. 3
    double pi_TimecodeOffset;
    LONG pi_EditFade;

    // texts, disc and files
    char* pi_InfoTexts[9];           // INAM ICMT ISBJ IKEY ISFT IENG ITCH ICOP IART; owned, may be null
    char* pi_Comment;                // owned, may be null (apart from ICMT)
    char pi_ImportSource[MAX_PATH];  // the file the project was imported or made from
    char pi_SavedPath[MAX_PATH];     // project path stored in the file header at the last save
    char pi_CoverPath[MAX_PATH];
    LONG pi_Named;                   // 1: the project has a file of its own and saves in place
    void* pi_BroadcastExtension;     // project-level bext image of a virtual project
    BYTE pi_MusicalRecord[176];      // the "kelv" record: tempos, time signature, texts
    BYTE* pi_SamplerRecord;          // the kept "smpl" chunk (36-byte header, 24-byte loops); memory type 7
    DWORD pi_SamplerRecordSize;
    BYTE pi_ChrpRecord[12];          // the "chrp" record, kept as it is
    MarkerListEntry* pi_CurrentMarker;
    MarkerListEntry* pi_CurrentRange;
    LONG pi_TimecodeFormat;          // frame-rate code
    DWORD pi_BatchFlags;
    LONG pi_LastEditTime;

    // MIDI, mixer and meters
    ListHeader pi_DrumMaps;
    LONG pi_DrumMapCount;
    LONG pi_LastDrumMapId;
    void* pi_InstrumentRack;
    void* pi_MeterSelection[2];      // playback and recording engine; released with the project
    DWORD pi_ExternalEffectMask;
    LONG pi_RecorderMode;

    // video
    char pi_VideoPath[MAX_PATH];
    void* pi_VideoStream;
    void* pi_PictureDrawHandle;
    void* pi_VideoDrawHandle;
    void* pi_VideoImportSettings;
    LONG pi_VideoWidth;
    LONG pi_VideoHeight;
    DWORD pi_VideoWindowFlags;
    void* pi_VideoThumbnails;
    void* pi_PictureCache;

    // tempo map
    TempoMapCopies* pi_TempoCopies;  // created by the first publication; FreeTempoMapCopies

    // insert as object: an object (kind 0) or a marker/range entry (kind 3, 4) whose source
    // range, edge values and name the next insertion of this project takes; null: the range
    void* pi_InsertTemplate;

    // wave project: its undo history (objects naming the undo projects), newest first; the entry the
    // next undo or redo works on; the last action (the edit code's constants)
    ListHeader pi_WaveUndo;
    LONG pi_WaveUndoCount;
    LONG pi_WaveUndoPosition;
    LONG pi_WaveUndoAction;
    // undo project of a wave history: the step kind it was recorded for
    LONG pi_WaveUndoKind;
};

constexpr LONG PI_KIND_WAVE = 1;
constexpr LONG PI_KIND_ZEZ = 2;

// pi_Flags
constexpr DWORD PI_F_RAM = 0x1;
constexpr DWORD PI_F_READ_ONLY = 0x10;
constexpr DWORD PI_F_READ_ONLY2 = 0x20;
constexpr DWORD PI_F_PLAIN_WAVE = 0x100;        // a wave project kept as a plain wave file
constexpr DWORD PI_F_XFADE_EDITOR = 0x20000;
constexpr DWORD PI_F_CUT_MODE = 0x100000;       // source/destination cut mode
constexpr DWORD PI_F_CHILD = 0x40000;
constexpr DWORD PI_F_OWN_OUTPUT_FOLDER = 0x80000;
constexpr DWORD PI_F_FOLDER_SET = 0x1000000;
constexpr DWORD PI_F_WAVE_VIEW = 0x4000000;
constexpr DWORD PI_F_DESTRUCTIVE_EDIT = 0x10000000;
constexpr DWORD PI_F_OVERVIEWS_MISSING = 0x20000000;
constexpr DWORD PI_F_ZEZ = 0x40000000;

// pi_Flags2
constexpr DWORD PI_F2_IGNORE_TEMPO_MARKERS = 0x1;
constexpr DWORD PI_F2_HIDE_TEMPO_MARKERS = 0x2;
constexpr DWORD PI_F2_KEEP_WAVE_PROJEKTS = 0x4;

// pi_GridFlags
constexpr DWORD PI_GRID_SNAP = 0x1;
constexpr DWORD PI_GRID_OFFSET = 0x2;
constexpr DWORD PI_GRID_QUARTERS = 0x4;

// pi_DrawLock
constexpr DWORD PI_DL_UNDO_STEP = 0x2; // an undo step also suppresses wave-header rewrites
constexpr DWORD PI_DL_UNDO_KEEP = 0x10000;  // restored with a full undo step
constexpr DWORD PI_DL_REOPEN_WRITABLE = 0x8000000;
constexpr DWORD PI_DL_OVERVIEW_PENDING = 0x10000000;

// pi_PathFlags
constexpr DWORD PI_P_OVERVIEW_BLOCKED = 0x2000;
constexpr DWORD PI_P_GROUPING_SUSPENDED = 0x1000;
constexpr DWORD PI_P_UNDO_CLEARED = 0x20;    // cleared by every undo restore
constexpr DWORD PI_P_TEMPO_GRID = 0x800000;
constexpr DWORD PI_P_ANSI_CHANGES = 0x1000000;   // folder, name or source change under the ANSI code page
constexpr DWORD PI_P_CLOSING = 0x2000000;
constexpr DWORD PI_P_NEW_FOLDER = 0x4000000;
constexpr DWORD PI_P_FOREIGN_FILES = 0x8000000;  // made over existing files: deleting keeps them
constexpr DWORD PI_P_TEMP_SOURCE = 0x10000000; // made for one wave view's edit; deleted with it
