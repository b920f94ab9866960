// The records of the project file (form "QOLF" inside a RIFF chunk): the 448-byte project
// header, the warning text for older versions, and the marker and range records. Every
// record is written byte for byte as laid out here (little-endian, packed); the offsets are
// checked below because other programs read the same bytes.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

constexpr FOURCC MakeZezId(const char (&id)[5])
{
    return static_cast<FOURCC>(static_cast<BYTE>(id[0])) |
           (static_cast<FOURCC>(static_cast<BYTE>(id[1])) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(id[2])) << 16) |
           (static_cast<FOURCC>(static_cast<BYTE>(id[3])) << 24);
}

constexpr LONG ZEZ_SOFTWARE_VERSION = 15681;
constexpr LONG ZEZ_HEADER_FORMAT = 4;
constexpr LONG ZEZ_SHOW_FLAG = 5;
constexpr LONG ZEZ_MAX_TRACKS = 1000;       // a header above this is cut to ZEZ_CUT_TRACKS
constexpr LONG ZEZ_CUT_TRACKS = 999;
constexpr int64_t ZEZ_RANGE_EDGE_LIMIT32 = 2013265920; // 32-bit copies of range edges
constexpr int32_t ZEZ_CD_EXTENSION_SIZE = 1544;

// ---- project header "SZEZ" ------------------------------------------------------------------
#pragma pack(push, 1)
struct ZezHeader
{
    int64_t zh_Length;              // samples; 44100 when absent
    LONG zh_TrackCount;             // without the master track when ZH_MASTER_NOT_COUNTED
    LONG zh_FormatCode;
    LONG zh_SampleRate;
    LONG zh_HeaderFormat;           // 4; 1 or 9..131334: header of another product line
    BYTE zh_Reserved24[8];
    float zh_Tempo;                 // read only from headers of another product line
    BYTE zh_Reserved36[4];
    LONG zh_FirstVisible[3];
    LONG zh_LastVisible[3];
    LONG zh_RangeLeft32;            // ZEZ_RANGE_EDGE_LIMIT32 at most
    LONG zh_RangeRight32;
    LONG zh_ShowFlag;               // 5
    char zh_Path[260];
    double zh_ViewStart[3];         // vertical view start of the panes, in tracks
    double zh_ViewExtent[3];        // vertical view extent of the panes, in tracks
    LONG zh_SoftwareVersion;
    DWORD zh_Flags;                 // ZH_*
    LONG zh_MasterPosition;         // index + 1 of the master track, 0 when it is last
    BYTE zh_Reserved396[4];
    int64_t zh_RangeLeft;
    int64_t zh_RangeRight;
    int64_t zh_LoopLeft;
    int64_t zh_LoopRight;
    LONG zh_Constant20;
    LONG zh_SystemCodePage;
    LONG zh_UserCodePage;
    LONG zh_Constant119;
};
#pragma pack(pop)
static_assert(sizeof(ZezHeader) == 448);
static_assert(offsetof(ZezHeader, zh_Tempo) == 32);
static_assert(offsetof(ZezHeader, zh_FirstVisible) == 40);
static_assert(offsetof(ZezHeader, zh_RangeLeft32) == 64);
static_assert(offsetof(ZezHeader, zh_ShowFlag) == 72);
static_assert(offsetof(ZezHeader, zh_Path) == 76);
static_assert(offsetof(ZezHeader, zh_ViewStart) == 336);
static_assert(offsetof(ZezHeader, zh_ViewExtent) == 360);
static_assert(offsetof(ZezHeader, zh_SoftwareVersion) == 384);
static_assert(offsetof(ZezHeader, zh_RangeLeft) == 400);
static_assert(offsetof(ZezHeader, zh_LoopRight) == 424);
static_assert(offsetof(ZezHeader, zh_Constant119) == 444);

constexpr DWORD ZH_MASTER_COUNTED_OLD = 0x1;  // older files: the count includes the master track
constexpr DWORD ZH_MASTER_NOT_COUNTED = 0x2;  // a master track exists, not in zh_TrackCount
constexpr LONG ZEZ_MASTER_FLAGS_VERSION = 8502; // zh_Flags and zh_MasterPosition are read from here on

// Header defaults of a reader: a short header from an older version keeps these.
ZezHeader ZezHeaderDefaults();
// True for the header formats of another product line (1 and 9..131334).
bool IsVersionedZezHeader(LONG headerFormat);

// ---- warning text "yqvi" ------------------------------------------------------------------
#pragma pack(push, 1)
struct ZezWarningText
{
    LONG zw_RecordSize;   // 24
    LONG zw_TextLength;   // bytes, terminator included
    LONG zw_Version;      // 12300
    LONG zw_VersionLimit; // only programs below this version show the text
    LONG zw_Severity;     // 256 and more: the load stops after the text
    char zw_Language[4];  // "DE", "EN"
};
#pragma pack(pop)
static_assert(sizeof(ZezWarningText) == 24);
constexpr LONG ZEZ_WARNING_VERSION = 12300;
constexpr LONG ZEZ_WARNING_STOP_SEVERITY = 256;

// ---- marker "crsr" ------------------------------------------------------------------------
#pragma pack(push, 1)
struct ZezMarkerRecord
{
    int64_t zm_Position;
    DWORD zm_TypeFlags;       // 0x100 tempo marker, 0x200 CD track index
    char zm_Name[30];         // 29 characters at most
    char zm_Isrc[20];
    BYTE zm_Pad62[2];
    DWORD zm_DisplayFlags;
    DWORD zm_Attribute16;     // 16-bit attribute, zero-extended
    DWORD zm_Flags2;          // bits 5 and 13 belong to tempo markers
    char zm_LongName[128];    // 127 characters at most
    LONG zm_Attribute204;
    double zm_Tempo;
    LONG zm_Attribute216;
    LONG zm_Attribute220;
    double zm_MusicalPosition;
    double zm_MusicalValue;
};
#pragma pack(pop)
static_assert(sizeof(ZezMarkerRecord) == 240);
static_assert(offsetof(ZezMarkerRecord, zm_Isrc) == 42);
static_assert(offsetof(ZezMarkerRecord, zm_DisplayFlags) == 64);
static_assert(offsetof(ZezMarkerRecord, zm_LongName) == 76);
static_assert(offsetof(ZezMarkerRecord, zm_Tempo) == 208);
static_assert(offsetof(ZezMarkerRecord, zm_MusicalValue) == 232);
constexpr DWORD ZM_KIND_MASK = 0x20FF00;
constexpr DWORD ZM_FLAGS2_KIND_MASK = 0x9;
constexpr int32_t ZEZ_WIDE_NAME_MIN = 128; // names this long or longer also go into "crsW"

// ---- range "rnge" -------------------------------------------------------------------------
#pragma pack(push, 1)
struct ZezRangeRecord
{
    int64_t zr_Start;
    int64_t zr_End;
    LONG zr_FirstTrack;
    LONG zr_LastTrack;
    BYTE zr_Pad24[8];
    LONG zr_FileValue32;
    BYTE zr_Pad36[4];
    char zr_Name[30];
    BYTE zr_Pad70[2];
    LONG zr_Attribute72;
    LONG zr_Attribute76;      // -1 when absent
    int64_t zr_Attribute80;
    DWORD zr_TypeFlags;       // written, not restored
    DWORD zr_Flags2;          // ZR_F2_*
    char zr_Path[260];
    BYTE zr_Pad356[4];
    int64_t zr_FileValue;
};
#pragma pack(pop)
static_assert(sizeof(ZezRangeRecord) == 368);
static_assert(offsetof(ZezRangeRecord, zr_FileValue32) == 32);
static_assert(offsetof(ZezRangeRecord, zr_Name) == 40);
static_assert(offsetof(ZezRangeRecord, zr_Attribute72) == 72);
static_assert(offsetof(ZezRangeRecord, zr_Flags2) == 92);
static_assert(offsetof(ZezRangeRecord, zr_Path) == 96);
static_assert(offsetof(ZezRangeRecord, zr_FileValue) == 360);
constexpr DWORD ZR_F2_CURRENT = 0x4;   // written by every current version
constexpr DWORD ZR_F2_TAKE = 0x200;

// ---- chunk identifiers --------------------------------------------------------------------
constexpr FOURCC ZEZ_FORM = MakeZezId("QOLF");
constexpr FOURCC ZEZ_ID_HEADER = MakeZezId("SZEZ");
constexpr FOURCC ZEZ_ID_WARNING = MakeZezId("yqvi");
constexpr FOURCC ZEZ_ID_RANGES = MakeZezId("rngs");
constexpr FOURCC ZEZ_ID_RANGE = MakeZezId("rnge");
constexpr FOURCC ZEZ_ID_MARKERS0 = MakeZezId("crss");
constexpr FOURCC ZEZ_ID_MARKERS1 = MakeZezId("crsd");
constexpr FOURCC ZEZ_ID_MARKER = MakeZezId("crsr");
constexpr FOURCC ZEZ_ID_MARKER_WIDE = MakeZezId("crsW");
constexpr FOURCC ZEZ_ID_MARKER_NAME = MakeZezId("crsn");
constexpr FOURCC ZEZ_ID_MARKER_CD = MakeZezId("ccdt");

// The 32-bit and 64-bit copies of a range edge.
void ClampRangeEdge(int64_t value, LONG* copy32, int64_t* copy64);
int64_t CombineRangeEdge(LONG copy32, int64_t copy64);

// ---- track record "trci"/"trkx" and object record "objc" --------------------------------
// Only the fields that the data model holds are named; the others are kept byte for byte.
constexpr DWORD ZEZ_TRACK_RECORD_SIZE = 872;
constexpr DWORD ZEZ_OBJECT_RECORD_SIZE = 488;
namespace zez_track
{
constexpr size_t kChannelFlags = 0;
constexpr size_t kVolume32 = 36;      // older integer copy of kVolume
constexpr size_t kTrackFlags = 40;    // bit 0x200 cleared
constexpr size_t kName30 = 44;
constexpr size_t kPan2_32 = 76;       // older integer copy of kPan2
constexpr size_t kNumber = 84;
constexpr size_t kOutput = 88;        // the channel's main output
constexpr size_t kName128 = 136;
constexpr size_t kAltVolume = 316;    // older integer copy of kAltVolumeF; -65535: absent
constexpr size_t kTrackFlags2 = 320;  // bits 6 and 10..13 cleared
constexpr size_t kRouteCount = 324;   // slots of the channel's route table
constexpr size_t kOrder = 328;        // 20 bytes
constexpr size_t kInstrument = 620;
constexpr size_t kEqGain = 632;
constexpr size_t kCenterReduction = 636;
constexpr size_t kPan = 640;
constexpr size_t kPanValueOld = 644;
constexpr size_t kPanValue = 652;
constexpr size_t kVersion = 664;
constexpr size_t kExtraIndex = 672;
constexpr size_t kIdentifier = 680;   // two 32-bit halves
constexpr size_t kValues696 = 696;    // two values, -1 when absent
constexpr size_t kSetting784 = 784;   // -1 when absent
constexpr size_t kChannelNumber = 804;
constexpr size_t kRouteFlags = 808;   // bit 0 is kept
constexpr size_t kStateFlags = 812;   // the track's state word (bus kinds, routed to a bus)
constexpr size_t kFloats816 = 816;    // four floats, -131072 when absent:
constexpr size_t kVolume = 816;
constexpr size_t kPan2 = 820;
constexpr size_t kAltVolumeF = 824;
constexpr size_t kVolume2 = 828;      // master tracks only
} // namespace zez_track
namespace zez_object
{
constexpr size_t kFileNumber = 0;      // -1 none
constexpr size_t kSourceTrack = 4;
constexpr size_t kSourceStart32 = 8;   // 0 when it does not fit
constexpr size_t kSourceEnd32 = 12;    // -1 when it does not fit
constexpr size_t kStart = 16;
constexpr size_t kEnd = 24;
constexpr size_t kFlags = 48;
constexpr size_t kGroup = 60;
constexpr size_t kSavedGroup = 64;
constexpr size_t kFadeIn = 72;         // 64-bit
constexpr size_t kFadeOut = 80;
constexpr size_t kName30 = 120;
constexpr size_t kReserved176 = 176;  // 16 bytes, written as zero
constexpr size_t kFadeInShape = 192;  // float 0..1, -1 when absent
constexpr size_t kFadeOutShape = 196; // float, 1 minus the shape
constexpr size_t kFlags2 = 200;
constexpr size_t kName128 = 204;
constexpr size_t kVolume = 336;       // float, 1.0 = unity
constexpr size_t kPan = 348;          // float
constexpr size_t kStretchMode = 352;  // mode code
constexpr size_t kGain = 356;         // 65535 = unity; -65535 when absent
constexpr size_t kSendCount = 360;
constexpr size_t kStretchFactor = 364; // float
constexpr size_t kMidiSequence = 408; // number of the MIDI sequence played, 0 for audio
constexpr size_t kVersion = 412;
constexpr size_t kSourceStart = 432;
constexpr size_t kSourceEnd = 440;
constexpr size_t kShortSetting = 452; // 16-bit, sign-extended; negative: 32767
constexpr size_t kSendFlags = 460;    // bit 0 is kept
constexpr size_t kStateFlags = 472;    // the third flag word; bit 0: the field is present
} // namespace zez_object
constexpr FOURCC ZEZ_ID_TRACKS = MakeZezId("trks");
constexpr FOURCC ZEZ_ID_SETTINGS = MakeZezId("PROI");
constexpr FOURCC ZEZ_ID_TRACK = MakeZezId("trck");
constexpr FOURCC ZEZ_ID_MASTER_TRACK = MakeZezId("trcm");
constexpr FOURCC ZEZ_ID_MASTER_TRACK_OLD = MakeZezId("trcv");
constexpr FOURCC ZEZ_ID_TRACK_RECORD = MakeZezId("trci");
constexpr FOURCC ZEZ_ID_LINK_ENTRY = MakeZezId("nsml"); // a mixer link entry (track list and top level)
constexpr FOURCC ZEZ_ID_OBJECTS = MakeZezId("objs");
constexpr FOURCC ZEZ_ID_OBJECT_RECORD = MakeZezId("objc");

// ---- view snapshot "stve"/"stvz" ------------------------------------------------------------
#pragma pack(push, 1)
struct ZezViewSnapshotRecord
{
    LONG zv_Pane;              // 0..2
    LONG zv_Slot;              // 0..3
    LONG zv_FirstTrackA;
    LONG zv_LastTrackA;
    DWORD zv_FirstSampleA32;
    DWORD zv_LastSampleA32;
    LONG zv_UsedA;
    LONG zv_FirstTrackB;
    LONG zv_LastTrackB;
    DWORD zv_FirstSampleB32;
    DWORD zv_LastSampleB32;
    LONG zv_UsedB;
    double zv_ViewStartA;
    double zv_ViewExtentA;
    LONG zv_PaneValue1A;
    LONG zv_PaneValue2A;
    int64_t zv_FirstSampleA;
    int64_t zv_LastSampleA;
    int64_t zv_FirstSampleB;
    int64_t zv_LastSampleB;
};
#pragma pack(pop)
static_assert(sizeof(ZezViewSnapshotRecord) == 104);
static_assert(offsetof(ZezViewSnapshotRecord, zv_ViewStartA) == 48);
static_assert(offsetof(ZezViewSnapshotRecord, zv_FirstSampleA) == 72);
constexpr FOURCC ZEZ_ID_VIEWS = MakeZezId("stvl");
constexpr FOURCC ZEZ_ID_VIEW = MakeZezId("stve");
constexpr FOURCC ZEZ_ID_VIEW_ZOOM = MakeZezId("stvz");
