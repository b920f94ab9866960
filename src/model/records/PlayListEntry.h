// An object: a region of a source track placed on a track of a multitrack project (object
// pool). Objects are shared by reference count between a project and its undo copies and are
// copied as a whole with memcpy, so the record stays trivially copyable: attached data hangs
// off it through pointers. The fields up to ple_Description keep the order the record has
// always had; fields read only by editing, drawing and playback follow.
#pragma once

#include "model/records/ModelTypes.h"

#include <type_traits>

// Attached data owned by other subsystems.
class VSTPluginArray;      // plug-in array
class IAudioEffect;        // entry of an effect chain
struct InstrumentState;    // instrument hand-over state of the plug-in host
class DxFilterGraph;       // DirectX filter graph
struct ObjectEqBlock;      // equaliser block of the playback engine
struct ObjectDynamicsBlock;
struct ObjectFadeBlock;    // MIDI channel block ("MIDI Realtime Effects")
struct ObjectExtension;
struct TrackRouteTable;
struct SurroundPanData;

// An auxiliary object owned by one object record and deleted with it.
struct PlayListEntryAux
{
    virtual ~PlayListEntryAux() = default;
};

struct PlayListEntry : ListNode
{
    LONG ple_LinkTag;   // travels with the links; cleared by assignment
    LONG ple_LinkHigh;  // travels with the links
    LONG ple_Kind;      // PLE_KIND_OBJECT, PLE_KIND_PROXY, MLE_KIND_MARKER, MLE_KIND_RANGE
    LONG ple_Number;    // program-wide serial number; linked copies share it
    LONG ple_Access;    // atomic use counter: claimed by threads working on the object
    LONG ple_RefCount;
    char* ple_Name;     // ple_NameBuffer or a LONG_NAME_SIZE buffer (memory type 1)

    int64_t ple_StartZeit;  // start on the track, samples
    int64_t ple_EndZeit;
    int64_t ple_SavedEnd;   // sounding end

    SampleInfo* ple_SI;          // source track, or null
    ProjektInfo* ple_MidiProjekt; // holds the object's MIDI data, or null

    LONG ple_LowerLimit;  // -30000 at creation
    LONG ple_UpperLimit;  // 30000 at creation
    char ple_NameBuffer[INLINE_NAME_SIZE];

    DWORD ple_Colour;     // 0xFFFFFF at creation
    DWORD ple_Flags;      // PLE_F_*
    DWORD ple_Flags2;     // PLE_F2_*; also records which attached data is present
    DWORD ple_Flags3;     // PLE_F3_*
    SHORT ple_GroupNumber;
    SHORT ple_SavedGroupNumber;

    LONG ple_Volume;      // 65535 = 0 dB
    LONG ple_Gain;        // 65535 = 0 dB
    LONG ple_RecordTrack; // track the object was recorded on, -1 none
    float ple_SourceTempo; // BPM

    // pan block (16 bytes) and its 8-byte companion, copied together
    LONG ple_PanMode;     // PLE_PAN_*
    float ple_Pan;        // -32768 .. 32768
    float ple_Pan2;       // -1 .. 1
    LONG ple_PanSpare;
    int64_t ple_PanCompanion;

    int64_t ple_SourceStart; // positions in the source track
    int64_t ple_SourceEnd;

    float ple_StretchFactor; // source samples per object sample, 1.0 at creation

    DxFilterGraph* ple_DxGraphs[2];
    InstrumentState* ple_InstrumentState;

    DWORD ple_Handles;    // PLE_H_*; 8 at creation

    ObjectEqBlock* ple_EqBlock;
    ObjectDynamicsBlock* ple_DynamicsBlock;
    ObjectFadeBlock* ple_FadeBlock;

    ListHeader ple_Curves;  // AutomationCurve records
    LONG ple_CurveCount;
    LONG ple_CurrentCurveId; // -1 at creation

    VSTPluginArray* ple_PluginArray;
    IAudioEffect** ple_EffectChain;
    LONG ple_EffectCount;

    PlayListEntryAux* ple_Aux;
    TrackRouteTable* ple_RouteTable;
    SurroundPanData* ple_SurroundPan;
    LONG ple_SourceId;
    ObjectExtension* ple_Extension;

    SHORT ple_ShortSetting; // 32767 at creation

    int64_t ple_playbackRegionRef; // ARA playback region
    int64_t ple_audioModificationRef;
    LONG ple_audioModificationID;  // multimedia timer milliseconds at creation
    CountedText* ple_Description;

    // ---- placement, fades, stretching, takes and cache --------------------------------
    ProjektInfo* ple_SourceProjekt;
    int64_t ple_StretchedSourceStart; // real source samples
    int64_t ple_StretchedSourceEnd;
    int64_t ple_LoopStart;            // object source time
    int64_t ple_LoopEnd;
    int64_t ple_StretchedLoopStart;
    int64_t ple_StretchedLoopEnd;
    int64_t ple_FadeInAnchor;         // source positions of the fade anchors
    int64_t ple_FadeOutAnchor;
    int64_t ple_ReverseOrigin;
    double ple_FadeInAnchorRatio;     // 0 .. 1
    double ple_FadeOutAnchorRatio;
    LONG ple_FadeInLen;               // user fade lengths, samples
    LONG ple_FadeOutLen;
    LONG ple_SavedFadeInLen;          // working fade lengths
    LONG ple_SavedFadeOutLen;
    SHORT ple_FadeInCurve;            // bend -200 .. 200
    SHORT ple_FadeOutCurve;
    LONG ple_SnapOffset;              // 0 none
    int64_t ple_OriginalTime;         // negative = none
    LONG ple_OriginalTrack;
    LONG ple_ListIndex;               // position in the track's object list
    DWORD ple_Mode;                   // PLE_MODE_*
    DWORD ple_PlayState;
    int64_t ple_CacheReadPos;         // timeline position up to which the data is cached
    int64_t ple_TakeNo;               // take time stamp, valid with PLE_F2_TAKE_VALID
    int64_t ple_RecordPos;            // record position of the start point, -1 none
    int64_t ple_RecordTime;           // seconds since 1970
    DWORD ple_DrawFlags;              // bit 0 spectral display, bit 1 comparison display
    DWORD ple_SampleColour;
    DWORD ple_BackColour;
    DWORD ple_StretchFlags;
    // The stretch engine's settings while the object has no effect that carries them (then
    // the effects hold them and these follow; effects/ObjectEffectSettings.h).
    float ple_TimeStretch;            // stretch factor, 1.0 at creation
    float ple_PitchFactor;            // pitch factor, 1.0 at creation
    DWORD ple_StretchSwitches;        // nine on/off options (bits 0x1 .. 0x100)
    LONG ple_StretchOption;           // an integer option
    float ple_Formant;                // formant value
    LONG ple_PanePositions[3];        // horizontal position per pane, -1 none
    SHORT ple_TransientThreshold;     // 0..32767, negative while unset
    LONG ple_MissingMedia;
    LONG ple_AlignmentWord;           // bit 31 time-alignment curve, bit 30 marked for alignment
    DWORD ple_DisplayWord;
    LONG ple_Velocity;                // 0xFFFF unity
    PlayListEntry* ple_NextTake;
    void* ple_OfflineModule;
    LONG ple_OfflineInUse;
    void* ple_Buffer;                 // attached buffer
    LONG ple_BufferSize;
    void* ple_Reader;                 // private reader
    void* ple_StereoPan;              // the object's stereo pan settings

    // ---- insertion from a wave project ---------------------------------------------------
    int64_t ple_InitialSourceStart;   // the source range the object was made with
    int64_t ple_InitialSourceEnd;
    int64_t ple_RangeCopy[4];         // start, end, source start, source end at insertion
    LONG ple_SourceLink;              // -1 none
};

static_assert(std::is_trivially_copyable_v<PlayListEntry>, "objects are copied with memcpy");

// ple_Flags
constexpr DWORD PLE_F_SELECTED = 0x1;
constexpr DWORD PLE_F_SELECTION_SHOWN = 0x2;
constexpr DWORD PLE_F_LOCKED = 0x4;
constexpr DWORD PLE_F_MARK_SHOWN = 0x8;
constexpr DWORD PLE_F_LOOPED = 0x40;
constexpr DWORD PLE_F_MUTE_RIGHT = 0x80;
constexpr DWORD PLE_F_CROSSFADE = 0x100;
constexpr DWORD PLE_F_FX_BYPASSED = 0x20000;
constexpr DWORD PLE_F_MUTE_LEFT = 0x200000;
constexpr DWORD PLE_F_LINKED = 0x400000;
constexpr DWORD PLE_F_FADEIN_COSINE = 0x2000000;
constexpr DWORD PLE_F_FADEOUT_COSINE = 0x4000000;
constexpr DWORD PLE_F_TEMPO_SET = 0x20000000;
constexpr DWORD PLE_F_ASYMMETRIC_XFADE = 0x80000000;

// ple_Flags2 (0x100, 0x400, 0x2000 travel with the plug-in array, equaliser and effect chain)
constexpr DWORD PLE_F2_PLUGINS = 0x100;
constexpr DWORD PLE_F2_EQ = 0x400;
constexpr DWORD PLE_F2_EFFECTS = 0x2000;
constexpr DWORD PLE_F2_REVERSED = 0x40000;
constexpr DWORD PLE_F2_OUTPUT_ROUTE = 0x4000000;
constexpr DWORD PLE_F2_TAKE_VALID = 0x20000000;

// ple_Flags3
constexpr DWORD PLE_F3_FOLLOWS_TEMPO = 0x1000;
constexpr DWORD PLE_F3_STRETCH_MASK = 0xCEDCF0CF;
constexpr DWORD PLE_F3_HQ_RESAMPLING = 0x80;

// ple_Handles
constexpr DWORD PLE_H_LEFT = 0x1;
constexpr DWORD PLE_H_RIGHT = 0x2;
constexpr DWORD PLE_H_SELECTION_SAVED = 0x4;
constexpr DWORD PLE_H_DEFAULT = 0x8;
constexpr DWORD PLE_H_END_FIXED = 0x40;
constexpr DWORD PLE_H_XFADE_START = 0x400;
constexpr DWORD PLE_H_XFADE_END = 0x800;
constexpr DWORD PLE_H_TEMPO_UPDATE = 0x2000; // stretched by tempo; due for the next tempo update
constexpr DWORD PLE_H_MUTED = 0x4000;
constexpr DWORD PLE_H_NEEDS_TRACK = 0x40000; // built-in plug-ins still need their track
constexpr DWORD PLE_H_VIDEO_MARK1 = 0x200000;
constexpr DWORD PLE_H_VIDEO_MARK2 = 0x400000;
constexpr DWORD PLE_H_BIT23 = 0x800000;
constexpr DWORD PLE_H_LOCK_RAISED = 0x2000000;

// ple_PanMode
constexpr LONG PLE_PAN_SWAP = 0x3;
constexpr LONG PLE_PAN_PHASE_LEFT = 0x4;
constexpr LONG PLE_PAN_PHASE_RIGHT = 0x8;
constexpr LONG PLE_PAN_MODE_MASK = 0x70;

// ple_Mode
constexpr DWORD PLE_MODE_SKIP = 0x1;
constexpr DWORD PLE_MODE_FROM_SOURCE_START = 0x2;

// Parts of the attached data (copying and release).
constexpr DWORD PLE_PART_PLUGINS = 0x8;
constexpr DWORD PLE_PART_ROUTING = 0x10;
constexpr DWORD PLE_PART_VOLUME = 0x20;
constexpr DWORD PLE_PART_PAN = 0x40;
constexpr DWORD PLE_PART_GAIN = 0x80;
constexpr DWORD PLE_PART_EQ = 0x100;
constexpr DWORD PLE_PART_DYNAMICS = 0x200;
constexpr DWORD PLE_PART_EFFECTS = 0x400;
constexpr DWORD PLE_PART_SURROUND = 0x1000;
constexpr DWORD PLE_PART_DXGRAPHS = 0x400000;
constexpr DWORD PLE_PART_ALL = 0xFFFFFFFF;
