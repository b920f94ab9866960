// Automation curves and display lanes in the project file: per track one "cntr" per curve
// with its "rubb" points, then one "lane" per lane; per object one "orul" per curve with its
// "orup"/"orux" points.
//
// The reader gathers a track's or an object's curves in their file form and hands them to the
// curve records at the end of the track or object; the writer takes the file form from the
// records. Lanes are the model's own (SampleInfo::si_Lanes).
//
// Threads: main thread.
#pragma once

#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/WinTypes.h"
#include "projectio/ZezFormat.h"

#include <cstdint>
#include <vector>

constexpr FOURCC ZEZ_ID_CURVE = MakeZezId("cntr");
constexpr FOURCC ZEZ_ID_CURVE_POINT = MakeZezId("rubb");
constexpr FOURCC ZEZ_ID_LANE = MakeZezId("lane");
constexpr FOURCC ZEZ_ID_OBJECT_CURVE = MakeZezId("orul");
constexpr FOURCC ZEZ_ID_OBJECT_POINT = MakeZezId("orup");
constexpr FOURCC ZEZ_ID_OBJECT_POINT_WIDE = MakeZezId("orux");

constexpr DWORD ZEZ_CURVE_HEADER_SIZE = 116;
constexpr DWORD ZEZ_CURVE_POINT_SIZE = 24;
constexpr DWORD ZEZ_CURVE_EXACT_POINT_SIZE = 32;
constexpr DWORD ZEZ_LANE_SIZE = 12;
constexpr DWORD ZEZ_OBJECT_CURVE_HEADER_SIZE = 92;
constexpr DWORD ZEZ_OBJECT_POINT_SIZE = 24;
constexpr DWORD ZEZ_OBJECT_POINT_WIDE_SIZE = 40;

constexpr DWORD ZEZ_CURVE_EXACT = 0x80;        // curve flag: points carry exact fader values
constexpr DWORD ZEZ_CURVE_PLUGIN_ALT = 0x80000; // curve flag: plug-in identity stored with bit 30
constexpr DWORD ZEZ_POINT_EXACT = 0x200;       // point flag of the long point forms
constexpr LONG ZEZ_CURVE_VOLUME = 0;
constexpr LONG ZEZ_CURVE_PAN = 1;
constexpr LONG ZEZ_CURVE_KIND19 = 19;
constexpr LONG ZEZ_CURVE_NO_POINTS = 21;       // written without points
constexpr LONG ZEZ_CURVE_UNNAMED = 4095;       // a curve the reader could not place; dropped
constexpr size_t ZEZ_MAX_CURVES = 4096;        // per track or object; more is a damaged file

struct ZezCurvePoint
{
    int64_t position = 0;
    double value = 0.0;      // signed 16-bit curve scale
    DWORD flags = 0;         // without ZEZ_POINT_EXACT
    int64_t extra = 0;       // the 64-bit point value of "orux"
};

struct ZezTrackCurve
{
    LONG id = 0;             // curve identity
    LONG subIndex = -1;      // bus, send or channel number of an indexed curve
    DWORD flags = 0;
    LONG setting16 = -1;     // first setting word
    char name[30] = {};
    LONG pluginSlot = 0;
    LONG parameter = 0;
    LONG setting96 = -65536; // second setting word
    float float104 = 0.0f;
    float float108 = 0.0f;
    std::vector<ZezCurvePoint> points; // position order
};

struct ZezObjectCurve
{
    LONG id = 0;
    DWORD flags = 0;
    LONG setting16 = -1;
    BYTE data[24] = {};
    LONG setting44 = 0;
    uint16_t setting48 = 0;
    float lower = -32767.0f;
    float upper = 32767.0f;
    std::vector<ZezCurvePoint> points;
};

// The hand-over between the file form and the curve records (model/records/CurveRecords.h):
// the reader makes a track's or an object's records from what it read (replacing the curves it
// had), the writer asks for the file form of the records. Nothing is kept beside the records.
bool SetZezTrackCurves(SampleInfo* track, const std::vector<ZezTrackCurve>& curves);
bool SetZezObjectCurves(PlayListEntry* object, const std::vector<ZezObjectCurve>& curves);
std::vector<ZezTrackCurve> ZezTrackCurvesOf(const SampleInfo* track);
std::vector<ZezObjectCurve> ZezObjectCurvesOf(const PlayListEntry* object);

// The number of a track curve in the file: 0, 1 and 19 keep theirs, the others are numbered
// from *next (start with 2) upwards, skipping 19.
LONG ZezTrackCurveFileKind(LONG id, LONG* next);
// The identity a plug-in curve is stored with (bit 28 moved to bit 30 with ZEZ_CURVE_PLUGIN_ALT).
LONG ZezStoredCurveIdentity(LONG id, DWORD flags);
// The kind of an object curve in the file (0/1 and 17/18 exchanged) and back.
LONG ZezObjectCurveFileKind(LONG storedIdentity);

// Writers; false on the first failed chunk.
bool WriteZezTrackCurves(HMMIO file, const char* path, const std::vector<ZezTrackCurve>& curves);
bool WriteZezTrackLanes(HMMIO file, const char* path, SampleInfo* track);
bool WriteZezObjectCurves(HMMIO file, const char* path, const std::vector<ZezObjectCurve>& curves);

// Reads the curve chunks of one track in file order. Each call gets the bytes read from the
// chunk (at most the record's size; shorter ones keep the defaults).
class ZezTrackCurveReader
{
public:
    ZezTrackCurveReader(std::vector<ZezTrackCurve>& curves, LONG version) : curves_(curves), version_(version) {}
    // False when the track would get more than ZEZ_MAX_CURVES curves.
    bool Header(const BYTE* bytes, size_t size);
    void Point(const BYTE* bytes, size_t size);
    // A point of the other product line's files (32 bytes: position, integer value, flags of
    // which bit 0 counts, and the curve it belongs to: 0 volume, 30 pan; other points are
    // dropped). False when the track would get more than ZEZ_MAX_CURVES curves.
    bool ForeignPoint(const BYTE* bytes, size_t size);
    // After the track's last chunk: points into position order, the fix-ups of older versions
    // and dropping what had no place.
    void Finish(DWORD trackFlags);

private:
    ZezTrackCurve* Find(LONG id);
    // The curve, added when missing; null when the track has ZEZ_MAX_CURVES already.
    ZezTrackCurve* FindOrAdd(LONG id);
    std::vector<ZezTrackCurve>& curves_;
    LONG version_;
    size_t last_ = SIZE_MAX;
    LONG lastKind_ = -1;
};

class ZezObjectCurveReader
{
public:
    ZezObjectCurveReader(std::vector<ZezObjectCurve>& curves, LONG version) : curves_(curves), version_(version) {}
    bool Header(const BYTE* bytes, size_t size);
    bool Point(const BYTE* bytes, size_t size, bool wide);
    // After the object's last chunk: points into position order.
    void Finish();

private:
    size_t FindOrCreate(LONG id);
    std::vector<ZezObjectCurve>& curves_;
    LONG version_;
    size_t last_ = SIZE_MAX;
};

// Appends a lane read from a file to the track (a lane of a kind already shown is updated).
// False when the track already has ZEZ_MAX_LANES lanes.
constexpr LONG ZEZ_MAX_LANES = 256;
bool AddZezLane(SampleInfo* track, DWORD flags, LONG height, LONG kind);
