// The mixer channel of a track as the project file carries it: the channel fields of the track
// record ("trci") and the route table written as one send record ("taux"/"Taux") per used slot.
// The same send records serve the route tables of objects.
//
// projectio keeps these fields per track with the project (ZezKeptChunks.h), as it keeps what
// other unbuilt owners store; the routing code takes them over into the tracks' mixer channels
// when a load ends and hands the channels' values back before a save, through the services
// below (installed at start-up).
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "platform/base/WinTypes.h"
#include "projectio/ZezFormat.h"

#include <cstdint>
#include <vector>

constexpr FOURCC ZEZ_ID_SEND = MakeZezId("taux");
constexpr FOURCC ZEZ_ID_SEND_WIDE = MakeZezId("Taux"); // a send whose flags have any of 0xF00
constexpr FOURCC ZEZ_ID_SEND_TARGET = MakeZezId("xaux");
constexpr DWORD ZEZ_SEND_RECORD_SIZE = 36;
constexpr DWORD ZEZ_SEND_TARGET_SIZE = 140;
constexpr DWORD ZEZ_CHANNEL_MASTER = 0x20000;  // channel flag of the master track
constexpr DWORD ZEZ_CHANNEL_TRACK = 0x40;      // set on every track's channel when it is made
constexpr DWORD ZEZ_CHANNEL_EQ_OFF = 0x400000; // the channel equaliser is off
constexpr float ZEZ_UNSET_FLOAT = -131072.0f;  // an absent float of a record
constexpr LONG ZEZ_EXACT_SEND_LEVEL_VERSION = 12091; // from here on a send's level is the float

// A route table owned by value: copies copy the table (without surround panners), and the
// table goes with its holder.
class ZezRoutes
{
public:
    ZezRoutes() = default;
    ~ZezRoutes() { FreeTrackRouteTable(&table_); }
    ZezRoutes(const ZezRoutes& other) { CopyTrackRouteTable(&table_, other.table_); }
    ZezRoutes& operator=(const ZezRoutes& other)
    {
        if (this != &other)
            CopyTrackRouteTable(&table_, other.table_);
        return *this;
    }
    TrackRouteTable* get() const { return table_; }
    TrackRouteTable** address() { return &table_; }

private:
    TrackRouteTable* table_ = nullptr;
};

// The channel fields of one track (values in the mixer channel's own scales).
struct ZezChannelFields
{
    DWORD flags = ZEZ_CHANNEL_TRACK | ZEZ_CHANNEL_EQ_OFF; // ZEZ_CHANNEL_MASTER: the master track
    float volume = 32767.0f;       // curve scale: gain (value + 32768) / 65535
    float volume2 = ZEZ_UNSET_FLOAT; // second volume, master tracks only
    float pan = 0.0f;
    float pan2 = 0.0f;
    float altVolume = 32767.0f;
    int32_t centerReduction = 0;
    float panValue = 0.0f;         // the channel value after the second pan coordinate
    int32_t number = 0;            // 1-based channel number, 0 none
    int32_t output = 0;            // main output: a bus track index with the track's state bit
                                   // 0x1, else an audio-out unit; negative: none
    BYTE order[20] = {};           // processing order; empty: the program's default order
    float eqOutputGain = 0.0f;     // dB
    ZezRoutes routes;              // sends, bus and output routes
};

// The routing code takes these fields over after a load and hands them back before a save
// (seams::Routing().takeOverChannels / handBackChannels).

// The kept fields of a track: created on first use, or null when there are none.
ZezChannelFields& ZezChannelFieldsOf(const ProjektInfo* projekt, const SampleInfo* track);
ZezChannelFields* FindZezChannelFields(const ProjektInfo* projekt, const SampleInfo* track);

// The channel fields of a track record as read (872 bytes or an older, shorter form), with the
// conversions of older versions; routes are not part of the record (see ApplyZezSendRecord).
ZezChannelFields ZezChannelFieldsFromRecord(const std::vector<BYTE>& record, bool master);
// Writes the fields into a track record (the second volume only for a master track).
void PutZezChannelFields(std::vector<BYTE>& record, const ZezChannelFields& fields, bool master);
// The track record's version as the reader counts it: 0 for a record without its alternative
// volume (from before the version field), 5600 for one with it but without a version.
LONG ZezTrackRecordVersion(const std::vector<BYTE>& record);
// The version handed to the mixer's chunk reader, which takes 0 for "current": a record of
// version 0 is handed on as the oldest numbered version, so that every older file's conversion
// applies to it.
constexpr LONG ZEZ_TRACK_VERSION_OLDEST = 1;

// Applies one send record to a route table of `slots` slots (made when missing); a send whose
// index lies outside the table is ignored. The level is the float of the record for versions
// from ZEZ_EXACT_SEND_LEVEL_VERSION on (unless absent), else the older integer copy. A pending
// target description ("xaux", may be null) gives the route its target's identity and name.
void ApplyZezSendRecord(TrackRouteTable** table, int32_t slots, const BYTE* data, size_t size, LONG version,
                        const BYTE* target, size_t targetSize);
// Writes one send record per used slot of the table. False on the first failed chunk.
bool WriteZezSends(HMMIO file, const char* path, const TrackRouteTable* table);
