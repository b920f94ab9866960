#include "projectio/ZezChannels.h"

#include "platform/files/Mmio.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezRecordBytes.h"

#include <cmath>
#include <cstring>

namespace
{
using zez_bytes::Get;
using zez_bytes::Put;

bool ZchAbsent(float value) { return std::fabs(value - ZEZ_UNSET_FLOAT) < 0.000001f; }

// The float copy of a value, or its older integer copy when the float is absent or the record
// is older than the float copies.
float ZchFloatOrOld(const std::vector<BYTE>& r, size_t floatAt, size_t intAt, LONG version, float fallback)
{
    const float exact = Get<float>(r, floatAt, ZEZ_UNSET_FLOAT);
    if (version >= ZEZ_EXACT_SEND_LEVEL_VERSION && !ZchAbsent(exact))
        return exact;
    return static_cast<float>(Get<LONG>(r, intAt, static_cast<LONG>(fallback)));
}
} // namespace

ZezChannelFields& ZezChannelFieldsOf(const ProjektInfo* projekt, const SampleInfo* track)
{
    return ZezKeptChunksFor(projekt).channels[track];
}

ZezChannelFields* FindZezChannelFields(const ProjektInfo* projekt, const SampleInfo* track)
{
    ZezKeptState* state = FindZezKeptChunks(projekt);
    if (!state)
        return nullptr;
    auto it = state->channels.find(track);
    return it == state->channels.end() ? nullptr : &it->second;
}

LONG ZezTrackRecordVersion(const std::vector<BYTE>& r)
{
    // A record without its alternative volume comes from before the version field: version 0,
    // older than every numbered version. A record that has it but no version counts as 5600.
    if (Get<LONG>(r, zez_track::kAltVolume, -65535) == -65535)
        return 0;
    const LONG version = Get<LONG>(r, zez_track::kVersion, 0);
    return version == 0 ? 5600 : version;
}

ZezChannelFields ZezChannelFieldsFromRecord(const std::vector<BYTE>& r, bool master)
{
    using namespace zez_track;
    const LONG version = ZezTrackRecordVersion(r);
    ZezChannelFields f;
    f.flags = Get<DWORD>(r, kChannelFlags, 0);
    f.volume = ZchFloatOrOld(r, kVolume, kVolume32, version, 32767.0f);
    f.pan2 = ZchFloatOrOld(r, kPan2, kPan2_32, version, 0.0f);
    const LONG altOld = Get<LONG>(r, kAltVolume, -65535);
    f.altVolume = ZchFloatOrOld(r, kAltVolumeF, kAltVolume, version, 32767.0f);
    if (altOld == -65535) // a record without it (version 0: always read from the older copy)
        f.altVolume = 32767.0f;
    if (master)
    {
        const float second = Get<float>(r, kVolume2, ZEZ_UNSET_FLOAT);
        f.volume2 = ZchAbsent(second) ? f.volume : second;
    }
    f.pan = Get<float>(r, kPan, 0.0f);
    f.centerReduction = Get<LONG>(r, kCenterReduction, 0);
    f.panValue = Get<float>(r, kPanValue, 0.0f);
    // Older versions kept this value one field earlier.
    const float old = Get<float>(r, kPanValueOld, 0.0f);
    if (old != 0.0f && std::fabs(f.panValue) < 0.01f)
        f.panValue = old;
    f.number = Get<LONG>(r, kChannelNumber, 0);
    f.output = Get<LONG>(r, kOutput, 0);
    if (kOrder + sizeof f.order <= r.size())
        std::memcpy(f.order, r.data() + kOrder, sizeof f.order);
    f.order[sizeof f.order - 1] = 0;
    f.eqOutputGain = Get<float>(r, kEqGain, 0.0f);
    return f;
}

void PutZezChannelFields(std::vector<BYTE>& r, const ZezChannelFields& f, bool master)
{
    using namespace zez_track;
    const TrackRouteTable* routes = f.routes.get();
    Put<DWORD>(r, kChannelFlags, f.flags);
    Put<LONG>(r, kVolume32, static_cast<LONG>(f.volume));
    Put<LONG>(r, kPan2_32, static_cast<LONG>(f.pan2));
    Put<LONG>(r, kOutput, f.output);
    Put<LONG>(r, kAltVolume, static_cast<LONG>(f.altVolume));
    Put<LONG>(r, kRouteCount, routes ? routes->rt_Count : 0);
    if (kOrder + sizeof f.order <= r.size())
        std::memcpy(r.data() + kOrder, f.order, sizeof f.order);
    Put<float>(r, kEqGain, f.eqOutputGain);
    Put<LONG>(r, kCenterReduction, f.centerReduction);
    Put<float>(r, kPan, f.pan);
    Put<float>(r, kPanValueOld, 0.0f);
    Put<float>(r, kPanValue, f.panValue);
    Put<LONG>(r, kChannelNumber, f.number);
    Put<DWORD>(r, kRouteFlags, routes ? routes->rt_Flags : 0);
    Put<float>(r, kVolume, f.volume);
    Put<float>(r, kPan2, f.pan2);
    Put<float>(r, kAltVolumeF, f.altVolume);
    // A master channel without its own second volume plays the first on both sides.
    Put<float>(r, kVolume2, !master ? ZEZ_UNSET_FLOAT : ZchAbsent(f.volume2) ? f.volume : f.volume2);
}

void ApplyZezSendRecord(TrackRouteTable** table, int32_t slots, const BYTE* data, size_t size, LONG version,
                        const BYTE* target, size_t targetSize)
{
    std::vector<BYTE> r(ZEZ_SEND_RECORD_SIZE, 0);
    Put<float>(r, 32, ZEZ_UNSET_FLOAT);
    std::memcpy(r.data(), data, std::min<size_t>(size, r.size()));
    const LONG index = Get<LONG>(r, 0, -1);
    if (index < 0 || index >= slots)
        return;
    if ((!*table || (*table)->rt_Count < slots) && !ResizeTrackRouteTable(table, slots))
        return;
    TrackRoute& e = (*table)->Entries()[index];
    e.tr_Target = Get<LONG>(r, 4, -1);
    e.tr_Flags = Get<DWORD>(r, 8, 0);
    e.tr_Pan.tp_Flags = Get<DWORD>(r, 12, 0);
    e.tr_Pan.tp_LawDepth = Get<LONG>(r, 20, 0);
    e.tr_Pan.tp_Pan = Get<float>(r, 24, 0.0f);
    e.tr_Pan.tp_Extra = Get<float>(r, 28, 0.0f);
    const float exact = Get<float>(r, 32, ZEZ_UNSET_FLOAT);
    e.tr_Gain = version >= ZEZ_EXACT_SEND_LEVEL_VERSION && !ZchAbsent(exact) ? exact
                                                                            : static_cast<float>(Get<LONG>(r, 16, 0));
    if (target && targetSize >= 12)
    {
        std::vector<BYTE> t(ZEZ_SEND_TARGET_SIZE, 0);
        std::memcpy(t.data(), target, std::min<size_t>(targetSize, t.size()));
        if (Get<LONG>(t, 0, -1) == e.tr_Target)
        {
            e.tr_TargetId = Get<int64_t>(t, 4, 0);
            SetTrackRouteTargetName(&e, zez_bytes::GetText(t, 12, 128).data());
        }
    }
}

bool WriteZezSends(HMMIO file, const char* path, const TrackRouteTable* table)
{
    if (!table)
        return true;
    for (int32_t i = 0; i < table->rt_Count; ++i)
    {
        const TrackRoute& e = table->Entries()[i];
        if (e.tr_Target == kRouteFree)
            continue;
        std::vector<BYTE> r(ZEZ_SEND_RECORD_SIZE, 0);
        Put<LONG>(r, 0, i);
        Put<LONG>(r, 4, e.tr_Target);
        Put<DWORD>(r, 8, e.tr_Flags);
        Put<DWORD>(r, 12, e.tr_Pan.tp_Flags);
        Put<LONG>(r, 16, static_cast<LONG>(e.tr_Gain)); // the older integer copy of the level
        Put<LONG>(r, 20, e.tr_Pan.tp_LawDepth);
        Put<float>(r, 24, e.tr_Pan.tp_Pan);
        Put<float>(r, 28, e.tr_Pan.tp_Extra);
        Put<float>(r, 32, e.tr_Gain);
        const FOURCC id = (e.tr_Flags & 0xF00) ? ZEZ_ID_SEND_WIDE : ZEZ_ID_SEND;
        if (!WriteZezChunk(file, path, id, r.data(), static_cast<LONG>(r.size())))
            return false;
    }
    return true;
}
