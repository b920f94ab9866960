// A stream of audio values: a channel of a wave project, a track of a multitrack project, or
// an overview level of such a channel (memory type 8, zero-filled at allocation). The data is
// cut into BlockEntry records of at most one page. The fields of the sample store come first
// in their fixed order; the fields of the track, mixer, recording and streaming code follow.
#pragma once

#include "model/records/ExtensionBlocks.h"
#include "model/records/ModelTypes.h"
#include "model/records/PaneViewState.h"

#include <cstdint>

struct SiExtension;
struct MixerChannel;          // mixer channel record of the mixer
class IAudioEffect;           // entry of an effect chain
struct TrackRouteTable;
struct SurroundPanData;
struct TrackSettingsBlock;
struct TrackCurves;
struct MIDIStatusStruct;      // MIDI record of a track
class VelocityDynamics;
namespace MIDI { class QuantInfo; }
namespace SCORE { class TTrackSetting; }

// A small record the sample store creates with the text "--".
struct TrackLabelRecord
{
    char tlr_Text[16];
};

struct SampleInfo : ListNode
{
    // ---- sample store --------------------------------------------------------------------
    LONG si_Access;         // atomic; serialises reads of the sample's file
    int64_t si_Length;      // values; an interleaved sample counts both channels
    LONG si_ValueSize;      // 1, 2 or 4 bytes per value in memory
    LONG si_FileValueSize;  // bytes per value for file offsets; equal to si_ValueSize
    LONG si_Bits;           // bit resolution as requested
    DWORD si_Flags;         // SI_*: the request flags without 0x4
    LONG si_Channels;       // 2 for SI_STEREO, else 1
    LONG si_OverviewLevel;  // 0 audio, 1 and 2 the overview samples
    DWORD si_State;         // SIS_*
    DWORD si_ProcFlags;     // SIP_*
    LONG si_SampleRate;
    LONG si_MinValue;
    LONG si_MaxValue;
    LONG si_Users;          // objects using this sample as their source (lock 0)
    ListHeader si_BlockList;
    LONG si_Blocks;
    ListHeader si_Pointers; // VPointers open on this sample (lock 2)
    LONG si_PointerCount;
    SampleInfo* si_Linked;  // first overview level, or null
    PaneViewState si_Panes[PANE_COUNT];
    SiExtension* si_Extension; // null for MEM_RAM samples
    ListHeader si_Objects;  // PlayListEntry records of a track
    LONG si_ObjectCount;
    ListHeader si_CurvePoints;
    LONG si_CurvePointCount;

    // ---- set up at creation for their owners ---------------------------------------------
    LONG si_MidiInDevice;
    LONG si_MidiOutDevice;
    LONG si_TableValues[4];    // program-wide table values, each plus one
    TrackLabelRecord* si_Label;
    SurroundPanData* si_SurroundPan;
    DWORD si_CreationTime;     // low 32 bits of the time in seconds
    ListHeader si_List1;
    LONG si_List1Count;
    ListHeader si_List2;
    LONG si_List2Count;
    LONG si_MixerStart[4];     // -1 at creation
    int64_t si_MixerStart64[2]; // -1 at creation
    SHORT si_MixerStart16;     // -1 at creation
    LONG si_MixerStart4;       // 4 at creation
    LONG si_MixerStart1;       // 1 at creation

    // ---- the track -----------------------------------------------------------------------
    char* si_Name;             // memory type 8, length + 4 bytes
    ProjektInfo* si_Projekt;   // owning project
    LONG si_Index;             // 0-based position
    LONG si_Number;            // display number
    LONG si_VisibleIndex;
    int64_t si_Identifier;
    DWORD si_Colour;           // -1 none
    DWORD si_TrackFlags;       // SIT_*
    DWORD si_TrackFlags2;      // SIT2_*
    DWORD si_TypeFlags;        // SITY_*: the track's state word (bus roles, engine marks)
    DWORD si_TrackKind;
    DWORD si_PlayState;
    DWORD si_State2;           // bit 8 colour data pending
    DWORD si_MarkWord;         // 0x1 source, 0x2 destination of a point edit
    LONG si_FolderSpan;        // tracks a folder covers, itself included; 0 no folder
    LONG si_FolderDepth;
    LONG si_GroupNumber;
    LONG si_CurrentCurveId;    // current automation curve, set by lane selection
    TrackLane* si_Lanes;       // C heap, top to bottom
    LONG si_LaneCount;
    ListHeader si_MovedList;
    LONG si_MovedCount;
    CountedText* si_Description;

    // ---- mixer, routing, curves and extension blocks -------------------------------------
    MixerChannel* si_MixerChannel; // first mixer channel record
    IAudioEffect** si_EffectChains; // the track's effect chains (entry 0 its main chain; effects)
    LONG si_EffectChainCount;
    ListHeader si_ExtraChannels;
    LONG si_ExtraChannelCount;
    TrackRouteTable* si_RouteTable;
    TrackCurves* si_Curves;
    TrackSettingsBlock* si_SettingsBlock;
    VelocityDynamics* si_VelocityDynamics;
    MIDI::QuantInfo* si_ScoreQuantInfo;
    SCORE::TTrackSetting* si_ScoreSetting;
    MIDIStatusStruct* si_MidiStatus;
    void* si_TrackWindow;      // the track's window record
    void* si_AraData;
    void* si_WaveColourData;
    void* si_OptionalBuffers;  // record of three optional buffers
    LONG si_OutputWord;
    LONG si_InstrumentIndex;

    // ---- MIDI ----------------------------------------------------------------------------
    LONG si_MidiInputSelection;  // 998 = all inputs
    LONG si_MidiInput2;
    LONG si_MidiOutput2;
    DWORD si_MidiInputFlags;
    DWORD si_MidiMonitorFlags;   // bit 0 monitoring
    DWORD si_MidiThruFlags;
    DWORD si_MidiThruOptions;
    DWORD si_MidiKeyFilter;
    BYTE si_MidiChannel;         // 255 none
    LONG si_DrumMapId;           // 0 none
    void* si_MidiPlayer;         // notes to switch off; null without MIDI output
    int64_t si_MidiSlicePos;
    LONG si_ControllerLanes[4];  // lane type + 1, 0 none
    SHORT si_TakeValue;          // copied into new takes

    // ---- routing, devices and display ----------------------------------------------------
    LONG si_OutputDevice;
    LONG si_OutputDeviceAlt;     // for the other driver mode
    LONG si_InputDevice;
    LONG si_InputDeviceAlt;
    LONG si_PartnerIndex;
    LONG si_BusIndex;
    LONG si_ChannelMaps[2][32];
    LONG si_OutputRouting[3];
    DWORD si_AutomationMode;
    void* si_SpeakerLayout;
    void* si_StereoPan;          // the track's stereo pan settings
    void* si_Metadata;           // broadcast metadata record of the file
    LONG si_CollapsedHeight;     // negative = collapsed
    LONG si_SubTrackSpan;
    LONG si_ContentCount;
    void* si_StoredVersions;

    // ---- recording -----------------------------------------------------------------------
    DWORD si_RecFlags;
    DWORD si_RecFlags2;
    LONG si_RecInput;          // logical record input 0..255
    LONG si_RecChannelMode;    // SI_REC_*
    DWORD si_RecLock;          // bit 17: the track cannot record
    LONG si_MidiRecObj;        // -1 none
    char si_RecordName[MAX_PATH];
    DWORD si_RecordExclusion;

    // ---- disk cache ----------------------------------------------------------------------
    ListHeader si_CacheSegs;
    LONG si_CacheSegCount;
    int64_t si_CachePlayPos;   // timeline position at the last cache read
    int64_t si_CacheNeedPos;   // earliest needed position not in the cache
};

// si_Flags: kind in 0x800F
constexpr DWORD SI_KIND_MASK = 0x800F;
constexpr DWORD SI_KIND_MEMORY = 1;
constexpr DWORD SI_KIND_NEW_FILE = 2;
constexpr DWORD SI_KIND_EXISTING_FILE = 6;
constexpr DWORD SI_KIND_PLACEHOLDER = 8;
constexpr DWORD SI_MEM_RAM = 0x1;
constexpr DWORD SI_FILE = 0x2;
constexpr DWORD SI_NO_SIZE_FLAG = 0x4;         // a request bit; never stored
constexpr DWORD SI_MIDI = 0x8;               // MIDI track
constexpr DWORD SI_WAVE_FILE = 0x20;
constexpr DWORD SI_ONE_CHANNEL = 0x40;
constexpr DWORD SI_STEREO = 0x80;              // two channels interleaved, left first
constexpr DWORD SI_LENGTH_ONLY = 0x100;
constexpr DWORD SI_MONO_TRACK = 0x200;         // one channel of its own: named "M: n"
constexpr DWORD SI_EVEN_TRACK = 0x800;
constexpr DWORD SI_ODD_TRACK = 0x1000;
constexpr DWORD SI_PLAIN_HANDLE = 0x20000;
constexpr DWORD SI_INSTRUMENT = 0x8000;       // instrument track (inside the kind mask)
constexpr DWORD SI_SPLIT_CHANNELS = 0x40000;
constexpr DWORD SI_FORMAT_12 = 0x200000;
constexpr DWORD SI_NO_PLAIN_HANDLE = 0x400000;
constexpr DWORD SI_FORMAT_2 = 0x800000;
constexpr DWORD SI_FORMAT_7 = 0x2000000;
constexpr DWORD SI_PACKED_24 = 0x4000000;
constexpr DWORD SI_FORMAT_5 = 0x8000000;
constexpr DWORD SI_OPEN_EXISTING_READ = 0x10000000;
constexpr DWORD SI_DECODED = 0x20000000;
constexpr DWORD SI_FORMAT_1 = 0x80000000;
constexpr DWORD SI_NOT_CACHEABLE = 0xA019;

// si_State
constexpr DWORD SIS_INITIAL = 0x803000;
constexpr DWORD SIS_EXCLUDED = 0x10;
constexpr DWORD SIS_OVERVIEW_PENDING = 0x20;
constexpr DWORD SIS_LEFT_OF_PAIR = 0x1000;
constexpr DWORD SIS_RIGHT_OF_PAIR = 0x2000;
constexpr DWORD SIS_READ_ONLY = 0x20000;
constexpr DWORD SIS_CACHE_FADE_IN = 0x10000000;

// si_ProcFlags
constexpr DWORD SIP_FILE_ERROR = 0x4;
constexpr DWORD SIP_QUIET_READS = 0x8;
constexpr DWORD SIP_PROTECT_LEFT = 0x1000;
constexpr DWORD SIP_PROTECT_RIGHT = 0x2000;
constexpr DWORD SIP_SAVED_READ_ONLY = 0x40000;
constexpr DWORD SIP_MINMAX_PAIRS = 0x4000000;

// si_TrackFlags
constexpr DWORD SIT_MUTE = 0x1;
constexpr DWORD SIT_SOLO = 0x4;
constexpr DWORD SIT_LANES_HIDDEN = 0x20;
constexpr DWORD SIT_LOCKED = 0x40;
constexpr DWORD SIT_RECORD_ARMED = 0x100;
constexpr DWORD SIT_VIDEO = 0x400;
constexpr DWORD SIT_MONITOR = 0x800;
constexpr DWORD SIT_SURROUND = 0x10000;
constexpr DWORD SIT_FOLDER = 0x100000;
constexpr DWORD SIT_SELECTED = 0x8000000;
constexpr DWORD SIT_ECONOMY = 0x80000000;

// si_TypeFlags, the track's state word. The recording code knows it as the bus flags: bits 1
// and 2 (mixer bus) and bit 9 (excluded from bus recording) are the same bits as below.
constexpr DWORD SITY_OUTPUT_TO_BUS = 0x1; // the main output (mc_Output) is a bus track, else a unit
constexpr DWORD SITY_SUBMIX_BUS = 0x2;
constexpr DWORD SITY_AUX_BUS = 0x4;
constexpr DWORD SITY_RECEIVES_NOTHING = 0x200; // sends to it are not rendered
constexpr DWORD SITY_SURROUND_MASTER = 0x800;
constexpr DWORD SITY_DIRECT_MASTER_DEVICE = 0x800000; // main output set to the master's device
constexpr DWORD SITY_NO_SETTINGS_BLOCK = 0x40000000;

// si_RecChannelMode
constexpr LONG SI_REC_LEFT = 1;
constexpr LONG SI_REC_RIGHT = 2;
constexpr LONG SI_REC_STEREO = 4;
constexpr LONG SI_REC_MONO_MIX = 8;
