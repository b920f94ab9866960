#include "projectio/ZezRecordFields.h"

#include "model/records/ObjectVolume.h"

#include "projectio/ZezFormat.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezRecordBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using zez_bytes::Get;
using zez_bytes::Put;

// Time-stretch modes and the bits of the stretch-mode word that stand for them, in the order in
// which a word is matched (the last row whose bits are all set wins).
struct ZrfStretchRow
{
    LONG mode;
    DWORD bits;
};
constexpr ZrfStretchRow kZrfStretchRows[] = {
    {8, 0},             {512, 0x200000},     {4, 0x10},          {16, 0x10000},       {32, 0x20000},
    {1024, 0x1000000},  {2048, 0x10000000},  {4096, 0x20000000}, {1, 0x20},           {128, 0x20 | 0x80},
    {65536, 0x100},     {131072, 0x200},     {262144, 0x400},    {524288, 0x800},
};
constexpr DWORD kZrfStretchBits = ~PLE_F3_STRETCH_MASK;

// Fade lengths sign-extended to 64 bits; one that does not fit the object is none.
LONG ZrfFade(int64_t length, int64_t room)
{
    length = std::max<int64_t>(length, 0);
    return length > room || length > INT32_MAX ? 0 : static_cast<LONG>(length);
}
} // namespace

std::vector<BYTE> NewZezTrackRecord()
{
    std::vector<BYTE> r(ZEZ_TRACK_RECORD_SIZE, 0);
    Put<float>(r, 4, 1.0f);
    Put<float>(r, 8, 90.0f);
    Put<float>(r, 12, 1.0f);
    Put<float>(r, 28, -100.0f);
    Put<float>(r, 32, -100.0f);
    Put<LONG>(r, 92, 4);
    Put<LONG>(r, zez_track::kAltVolume, -65535);
    Put<LONG>(r, zez_track::kValues696, -1);
    Put<LONG>(r, zez_track::kValues696 + 4, -1);
    Put<LONG>(r, zez_track::kSetting784, -1);
    for (int i = 0; i < 4; ++i)
        Put<float>(r, zez_track::kFloats816 + 4 * i, -131072.0f);
    return r;
}

std::vector<BYTE> NewZezObjectRecord()
{
    std::vector<BYTE> r(ZEZ_OBJECT_RECORD_SIZE, 0);
    Put<LONG>(r, 164, -1);
    Put<float>(r, zez_object::kFadeInShape, -1.0f);
    Put<float>(r, zez_object::kFadeOutShape, -1.0f);
    Put<float>(r, zez_object::kVolume, 1.0f);
    Put<LONG>(r, 340, -1);
    Put<LONG>(r, 344, -1);
    Put<LONG>(r, zez_object::kGain, -65535);
    Put<float>(r, zez_object::kStretchFactor, 1.0f);
    Put<LONG>(r, 448, -1);
    Put<LONG>(r, zez_object::kFileNumber, -1);
    Put<DWORD>(r, zez_object::kStateFlags, 1);
    return r;
}

std::vector<BYTE> ConvertForeignObjectRecord(const BYTE* data, size_t size)
{
    using namespace zez_object;
    std::vector<BYTE> old(ZEZ_FOREIGN_OBJECT_RECORD_SIZE, 0);
    std::memcpy(old.data(), data, std::min(size, old.size()));
    std::vector<BYTE> r = NewZezObjectRecord();
    // The front is the current layout's; the rest moved.
    std::memcpy(r.data(), old.data(), 176);
    const LONG sequence = Get<LONG>(old, 256, 0);
    Put<float>(r, kVolume, sequence > 0 ? 1.0f : Get<float>(old, 188, 1.0f));
    Put<LONG>(r, 340, Get<LONG>(old, 192, -1));
    Put<LONG>(r, 344, Get<LONG>(old, 196, -1));
    Put<float>(r, kPan, Get<float>(old, 200, 0.0f));
    Put<LONG>(r, kStretchMode, Get<LONG>(old, 204, 0));
    Put<LONG>(r, kMidiSequence, sequence);
    // Only the selection, lock and loop bits mean the same; the older mute bit is both mutes.
    const DWORD flags = Get<DWORD>(old, kFlags, 0);
    Put<DWORD>(r, kFlags, (flags & 0x7Fu) | ((flags & 0x20000u) ? PLE_F_MUTE_RIGHT | PLE_F_MUTE_LEFT : 0u));
    Put<int64_t>(r, kReserved176, 0);
    Put<int64_t>(r, kReserved176 + 8, 0);
    return r;
}

std::vector<BYTE> ConvertForeignTrackRecord(const BYTE* data, size_t size)
{
    // The fields this reader takes from it are those the current layout holds in the same
    // place: channel flags, volume, track flags, both names and what lies between them. The
    // rest of the older record is not read; its fields keep the defaults.
    constexpr size_t kShared = zez_track::kName128 + 128;
    std::vector<BYTE> r = NewZezTrackRecord();
    std::memcpy(r.data(), data, std::min(size, kShared));
    return r;
}

LONG ZezStretchModeOf(DWORD flags3)
{
    LONG mode = 8;
    for (const ZrfStretchRow& row : kZrfStretchRows)
        if (row.bits && (flags3 & row.bits) == row.bits)
            mode = row.mode;
    return mode;
}

DWORD ZezWithStretchMode(DWORD flags3, LONG mode)
{
    for (const ZrfStretchRow& row : kZrfStretchRows)
        if (row.mode == mode)
        {
            const DWORD keep = (mode == 1 || mode == 128) ? ~(kZrfStretchBits | PLE_F3_HQ_RESAMPLING) : ~kZrfStretchBits;
            return (flags3 & keep) | row.bits;
        }
    return flags3;
}

void ReadZezTrackFields(SampleInfo* track, const std::vector<BYTE>& r)
{
    using namespace zez_track;
    std::vector<char> name = zez_bytes::GetText(r, kName128, 128);
    if (!name[0])
        name = zez_bytes::GetText(r, kName30, 30);
    SetZezTrackName(track, name.data());
    track->si_TrackFlags = Get<DWORD>(r, kTrackFlags, 0);
    track->si_TrackFlags2 = Get<DWORD>(r, kTrackFlags2, 0);
    track->si_Number = Get<LONG>(r, kNumber, track->si_Number);
    track->si_Identifier = Get<int64_t>(r, kIdentifier, 0);
    track->si_TypeFlags = Get<DWORD>(r, kStateFlags, track->si_TypeFlags);
    track->si_InstrumentIndex = Get<LONG>(r, kInstrument, track->si_InstrumentIndex);
}

void PutZezTrackFields(std::vector<BYTE>& r, const SampleInfo* si)
{
    using namespace zez_track;
    const char* name = si->si_Name ? si->si_Name : "";
    Put<DWORD>(r, kTrackFlags, si->si_TrackFlags & ~0x200u);
    zez_bytes::PutText(r, kName30, 30, name);
    Put<LONG>(r, kNumber, si->si_Number);
    zez_bytes::PutText(r, kName128, 128, name);
    Put<DWORD>(r, kTrackFlags2, si->si_TrackFlags2 & ~(0x40u | 0x3C00u));
    Put<LONG>(r, kInstrument, si->si_InstrumentIndex);
    Put<LONG>(r, kVersion, ZEZ_SOFTWARE_VERSION);
    Put<LONG>(r, kExtraIndex, 0);
    Put<int64_t>(r, kIdentifier, si->si_Identifier);
    Put<DWORD>(r, kStateFlags, si->si_TypeFlags);
}

void ReadZezObjectFields(PlayListEntry* ple, const std::vector<BYTE>& r)
{
    using namespace zez_object;
    const int64_t start = Get<int64_t>(r, kStart, 0);
    const int64_t end = Get<int64_t>(r, kEnd, 0);
    ple->ple_StartZeit = start;
    ple->ple_EndZeit = end;
    ple->ple_SavedEnd = end;
    // The 64-bit offsets when set, else the 32-bit copies of older versions.
    int64_t sourceStart = Get<int64_t>(r, kSourceStart, 0);
    if (sourceStart == 0)
        sourceStart = Get<DWORD>(r, kSourceStart32, 0);
    int64_t sourceEnd = Get<int64_t>(r, kSourceEnd, 0);
    if (sourceEnd == 0)
        sourceEnd = Get<DWORD>(r, kSourceEnd32, 0);
    ple->ple_SourceStart = sourceStart;
    ple->ple_SourceEnd = sourceEnd;
    // The fade-switch mirror bits of the flag words are rebuilt by the fade code, not read.
    ple->ple_Flags = Get<DWORD>(r, kFlags, 0) & 0xE7E3FFFFu;
    ple->ple_Flags2 = Get<DWORD>(r, kFlags2, 0) & ~0x2u;
    ple->ple_GroupNumber = static_cast<SHORT>(Get<DWORD>(r, kGroup, 0));
    ple->ple_SavedGroupNumber = static_cast<SHORT>(Get<DWORD>(r, kSavedGroup, 0));
    ple->ple_FadeInLen = ZrfFade(Get<int64_t>(r, kFadeIn, 0), end - start);
    ple->ple_FadeOutLen = ZrfFade(Get<int64_t>(r, kFadeOut, 0), end - start);
    ple->ple_FadeInAnchorRatio = std::clamp(Get<float>(r, kFadeInShape, -1.0f), 0.0f, 1.0f);
    const float fadeOut = 1.0f - Get<float>(r, kFadeOutShape, -1.0f);
    ple->ple_FadeOutAnchorRatio = fadeOut < 0.0f ? 1.0f : fadeOut > 1.0f ? 0.0f : fadeOut;
    halmora::model::SetObjectVolumeWord(
        *ple,
        halmora::model::VolumeWordOfGain(Get<float>(r, kVolume, 1.0f), 0, halmora::model::kObjectVolumeMax));
    const LONG gain = Get<LONG>(r, kGain, -65535);
    ple->ple_Gain = gain > 0 ? gain : 65535;
    ple->ple_Pan = Get<float>(r, kPan, 0.0f);
    ple->ple_StretchFactor = Get<float>(r, kStretchFactor, 1.0f);
    const SHORT setting = static_cast<SHORT>(Get<LONG>(r, kShortSetting, -1));
    ple->ple_ShortSetting = setting < 0 ? 32767 : setting;
    ple->ple_Flags3 = Get<DWORD>(r, kStateFlags, 0x100000);
    if (const LONG mode = Get<LONG>(r, kStretchMode, 0); mode != 0)
        ple->ple_Flags3 = ZezWithStretchMode(ple->ple_Flags3, mode);
}

void PutZezObjectFields(std::vector<BYTE>& r, const PlayListEntry* ple)
{
    using namespace zez_object;
    const char* name = ple->ple_Name ? ple->ple_Name : "";
    // The 32-bit copies are what versions before 64-bit positions read.
    const bool startFits = ple->ple_SourceStart >= 0 && ple->ple_SourceStart <= 0xFFFFFFFFLL;
    const bool endFits = ple->ple_SourceEnd >= 0 && ple->ple_SourceEnd <= 0xFFFFFFFFLL;
    Put<DWORD>(r, kSourceStart32, startFits ? static_cast<DWORD>(ple->ple_SourceStart) : 0);
    Put<DWORD>(r, kSourceEnd32, endFits ? static_cast<DWORD>(ple->ple_SourceEnd) : 0xFFFFFFFFu);
    Put<int64_t>(r, kStart, ple->ple_StartZeit);
    Put<int64_t>(r, kEnd, ple->ple_EndZeit);
    Put<DWORD>(r, kFlags, ple->ple_Flags);
    Put<DWORD>(r, kGroup, static_cast<uint16_t>(ple->ple_GroupNumber));
    Put<DWORD>(r, kSavedGroup, static_cast<uint16_t>(ple->ple_SavedGroupNumber));
    Put<int64_t>(r, kFadeIn, ple->ple_FadeInLen);
    Put<int64_t>(r, kFadeOut, ple->ple_FadeOutLen);
    zez_bytes::PutText(r, kName30, 30, name);
    // Reserved: a reader fills it with 0xFF before reading, but it is written as zero.
    Put<int64_t>(r, kReserved176, 0);
    Put<int64_t>(r, kReserved176 + 8, 0);
    Put<float>(r, kFadeInShape, static_cast<float>(ple->ple_FadeInAnchorRatio));
    Put<float>(r, kFadeOutShape, static_cast<float>(1.0 - ple->ple_FadeOutAnchorRatio));
    Put<DWORD>(r, kFlags2, ple->ple_Flags2);
    zez_bytes::PutText(r, kName128, 128, name);
    Put<float>(r, kVolume, static_cast<float>(halmora::model::ObjectVolumeGain(*ple)));
    Put<float>(r, kPan, ple->ple_Pan);
    Put<LONG>(r, kStretchMode, ZezStretchModeOf(ple->ple_Flags3));
    Put<LONG>(r, kGain, ple->ple_Gain);
    Put<float>(r, kStretchFactor, ple->ple_StretchFactor);
    Put<LONG>(r, kVersion, ZEZ_SOFTWARE_VERSION);
    Put<int64_t>(r, kSourceStart, ple->ple_SourceStart);
    Put<int64_t>(r, kSourceEnd, ple->ple_SourceEnd);
    Put<LONG>(r, kShortSetting, ple->ple_ShortSetting);
    Put<DWORD>(r, kStateFlags, ple->ple_Flags3 | 1u); // bit 0: the word is present
}
