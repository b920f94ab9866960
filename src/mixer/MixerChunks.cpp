#include "mixer/MixerChunks.h"
#include "model/base/ProgramState.h"
#include "mixer/ChannelSectionChunks.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/MixerSlots.h"
#include "model/records/ProjektInfo.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "osal/ProgramText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace halmora::mixer
{
namespace
{
constexpr DWORD Id(const char (&s)[5])
{
    return static_cast<DWORD>(static_cast<uint8_t>(s[0])) | static_cast<DWORD>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<DWORD>(static_cast<uint8_t>(s[2])) << 16 | static_cast<DWORD>(static_cast<uint8_t>(s[3])) << 24;
}
constexpr DWORD kIdGroup = Id("mix1");
constexpr DWORD kIdSnapshotLayout = Id("mix2");
constexpr DWORD kIdSnapshotMix = Id("mix0");
constexpr DWORD kIdCurveName = Id("nsml");
constexpr DWORD kIdSpeakerLayout = Id("surr");
constexpr DWORD kIdMasterBand[4] = {Id("teq1"), Id("teq2"), Id("teq3"), Id("teq4")};
constexpr DWORD kIdMasterFilter[4] = {Id("tpq1"), Id("tpq2"), Id("tpq3"), Id("tpq4")};
constexpr DWORD kIdMasterDynamics = Id("comp");

int32_t MasterEqIndex(DWORD id, const DWORD (&ids)[4])
{
    for (int32_t i = 0; i < 4; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

// A band of the master channel's equaliser (its fourth value cleared first) or a band's filter
// state. Before the master channel exists the chunk stays with the file layer.
int32_t ReadMasterEq(ProjektInfo* projekt, DWORD id, const BYTE* data, size_t size)
{
    MixerChannel* master = projekt->pi_MasterChannel;
    if (!master)
        return -1;
    if (const int32_t band = MasterEqIndex(id, kIdMasterBand); band >= 0)
    {
        EqBandSettings& b = master->mc_Eq.bands[band];
        std::memset(reinterpret_cast<BYTE*>(&b) + 12, 0, 4);
        std::memcpy(&b, data, std::min(size, sizeof b));
        return 1;
    }
    const int32_t filter = MasterEqIndex(id, kIdMasterFilter);
    std::memcpy(&master->mc_Eq.filters[filter], data, std::min(size, sizeof(EqFilterRecord)));
    return 1;
}
// The master's dynamics and distortion, prepared for the project's rate (the run values stay as
// read, so that a project saved after it was prepared at its rate reads back the same).
int32_t ReadMasterDynamics(ProjektInfo* projekt, const BYTE* data, size_t size)
{
    MixerChannel* master = projekt->pi_MasterChannel;
    if (!master)
        return -1;
    ApplyDynamicsRecord(master->mc_Dyn, data, size);
    master->mc_Dyn.params.Prepare(projekt->pi_SampleRate, 2, GetEngineSampleFormat(), false);
    return 1;
}
constexpr int32_t kFeatureWideSurround = 5;

int32_t Word(const BYTE* p, size_t at)
{
    int32_t v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

void PutWord(BYTE* p, size_t at, int32_t v) { std::memcpy(p + at, &v, sizeof v); }

void PutFloats(std::vector<BYTE>& r, size_t at, std::initializer_list<float> values)
{
    for (float f : values)
    {
        std::memcpy(r.data() + at, &f, sizeof f);
        at += 4;
    }
}

void PutWords(std::vector<BYTE>& r, size_t at, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
    {
        PutWord(r.data(), at, v);
        at += 4;
    }
}

// The group record's fields (not the slot and not the members).
void ApplyGroupHeader(MixerSlotRecord& slot, const BYTE* h)
{
    slot.msr_Flags = static_cast<DWORD>(Word(h, 4));
    for (int i = 0; i < 6; ++i)
        slot.msr_Values[i] = Word(h, 8 + 4 * static_cast<size_t>(i));
    std::memcpy(slot.msr_Data, h + 32, sizeof slot.msr_Data);
    slot.msr_Value = Word(h, 72);
    std::memcpy(slot.msr_Name, h + 88, sizeof slot.msr_Name);
}

// Members at the positions the header states, each inside the chunk: a member the chunk does
// not hold ends the list instead of reading past the chunk.
void ReadGroupMembers(MixerSlotRecord& slot, const BYTE* data, size_t size, const BYTE* h)
{
    const int64_t start = Word(h, 76);
    const int64_t step = Word(h, 80);
    const int64_t count = std::min<int64_t>(Word(h, 84), kGroupMembersMax);
    if (start < 0 || step <= 0)
        return;
    const int64_t take = std::min<int64_t>(step, kGroupMemberSize);
    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t at = start + i * step;
        if (at + take > static_cast<int64_t>(size))
            return;
        BYTE member[kGroupMemberSize] = {};
        std::memcpy(member, data + at, static_cast<size_t>(take));
        slot.msr_Members.push_back({Word(member, 0), Word(member, 4), Word(member, 8), Word(member, 12)});
    }
}

int32_t ReadGroup(ProjektInfo* projekt, bool snapshot, const BYTE* data, size_t size, const seams::MixerChunkLoad* load)
{
    BYTE h[kGroupHeaderSize] = {};
    std::memcpy(h, data, std::min<size_t>(size, kGroupHeaderSize));
    const int32_t index = Word(h, 0);
    if (index < 0 || index >= (snapshot ? kMixerSnapshotSlots : kMixerGroupSlots))
        return 1;
    ProjektMixerSlots* slots = GetProjektMixerSlots(projekt, true);
    if (!slots)
        return 1;
    MixerSlotRecord& slot = snapshot ? slots->pms_Snapshots[index] : slots->pms_Groups[index];
    if (load && (load->options & kLoadGroupValueOnly))
    {
        // Only the first slot's value at 44 (the fourth word of its first data block).
        if (index == 0)
            std::memcpy(slot.msr_Data + 12, h + 44, 4);
        return 1;
    }
    ApplyGroupHeader(slot, h);
    ReadGroupMembers(slot, data, size, h);
    if (!snapshot && index == 0)
        model::PostChange(model::Change::OfMixer(projekt, nullptr, 0, -1, model::kMixerLayout));
    return 1;
}

int32_t ReadSnapshotMix(ProjektInfo* projekt, const BYTE* data, size_t size, seams::MixerChunkLoad* load)
{
    if (size < kSnapshotHeaderSize)
        return 0;
    ProjektMixerSlots* slots = GetProjektMixerSlots(projekt, true);
    if (!slots)
        return 1;
    if (load && (load->options & kLoadPartial))
    {
        if (!(load->options & kLoadAskSnapshots))
            return 1;
        if (load->snapshotPermission == 0)
        {
            load->snapshotPermission =
                ::ShowMessageDialog("Load and overwrite all Snapshots", 1156, 1157, nullptr, 0, nullptr) ? 1 : -1;
            if (load->snapshotPermission == 1)
                for (MixerSlotRecord& s : slots->pms_Snapshots)
                    s = MixerSlotRecord{};
        }
        if (load->snapshotPermission != 1)
            return 1;
    }
    const int32_t index = Word(data, 0);
    const int64_t headerSize = Word(data, 4);
    const int64_t blockSize = Word(data, 48);
    if (headerSize != kSnapshotHeaderSize || headerSize + blockSize != static_cast<int64_t>(size))
        return 1;
    if (index < 0 || index >= kMixerSnapshotSlots || blockSize <= 0)
        return 1;
    MixerSlotRecord& slot = slots->pms_Snapshots[index];
    slot.msr_Flags = static_cast<DWORD>(Word(data, 8));
    std::memcpy(slot.msr_Name, data + 12, sizeof slot.msr_Name);
    slot.msr_MixSize = Word(data, 44);
    slot.msr_Mix.assign(data + kSnapshotHeaderSize, data + size);
    return 1;
}

// An entry of the master's link array.
int32_t ReadMasterLinkEntry(ProjektInfo* projekt, const BYTE* data, size_t size)
{
    MixerGroupEntry entry{};
    std::memcpy(&entry, data, std::min(size, sizeof entry));
    const int32_t index = entry.mge_Ordinal;
    if (index < 0 || index >= kMasterGroupEntries)
        return 1;
    ProjektMixerSlots* slots = GetProjektMixerSlots(projekt, true);
    if (!slots)
        return 1;
    if (slots->pms_MasterGroups.empty())
    {
        // Every entry starts with its index, as the writer stores it.
        slots->pms_MasterGroups.resize(kMasterGroupEntries, MixerGroupEntry{});
        for (int32_t i = 0; i < kMasterGroupEntries; ++i)
            slots->pms_MasterGroups[static_cast<size_t>(i)].mge_Ordinal = i;
    }
    slots->pms_MasterGroups[static_cast<size_t>(index)] = entry;
    return 1;
}

// A layout whose channel count the program cannot play is refused with the message and skipped.
int32_t ReadSpeakerLayout(ProjektInfo* projekt, const BYTE* data, size_t size, const seams::MixerChunkLoad* load)
{
    std::vector<BYTE> r = DefaultSpeakerLayoutRecord();
    std::memcpy(r.data(), data, std::min<size_t>(size, r.size()));
    const int64_t channels = static_cast<int64_t>(Word(r.data(), 4)) + Word(r.data(), 8);
    const int32_t max = MaxSurroundChannels();
    if (channels < 1 || channels > max)
    {
        std::string text = GetProgramText(1718, "");
        if (text.empty())
            text = "Number of surround channels not supported.";
        else if (const size_t at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(max));
        model::Hooks().messageBox(text.c_str());
        return 1;
    }
    if (load && load->version < kSpeakerLayoutVersion)
    {
        // Older files named the sixth speaker by its position only.
        char* name = reinterpret_cast<char*>(r.data() + 412 + 5 * 100);
        std::memset(name, 0, 100);
        std::strcpy(name, "Low Freq. Effect");
    }
    PutWord(r.data(), 0, 0);
    ProjektMixerSlots* slots = GetProjektMixerSlots(projekt, true);
    if (slots)
        slots->pms_SpeakerLayout = std::move(r);
    return 1;
}

std::vector<BYTE> GroupChunk(int32_t index, const MixerSlotRecord& slot)
{
    std::vector<BYTE> c(kGroupHeaderSize + kGroupMemberSize * slot.msr_Members.size());
    BYTE* h = c.data();
    PutWord(h, 0, index);
    PutWord(h, 4, static_cast<int32_t>(slot.msr_Flags));
    for (int i = 0; i < 6; ++i)
        PutWord(h, 8 + 4 * static_cast<size_t>(i), slot.msr_Values[i]);
    std::memcpy(h + 32, slot.msr_Data, sizeof slot.msr_Data);
    PutWord(h, 72, slot.msr_Value);
    PutWord(h, 76, kGroupHeaderSize);
    PutWord(h, 80, kGroupMemberSize);
    PutWord(h, 84, static_cast<int32_t>(slot.msr_Members.size()));
    std::memcpy(h + 88, slot.msr_Name, sizeof slot.msr_Name);
    size_t at = kGroupHeaderSize;
    for (const auto& m : slot.msr_Members)
    {
        for (int32_t v : m)
        {
            PutWord(h, at, v);
            at += 4;
        }
    }
    return c;
}

std::vector<BYTE> SnapshotMixChunk(int32_t index, const MixerSlotRecord& slot)
{
    std::vector<BYTE> c(kSnapshotHeaderSize + slot.msr_Mix.size());
    BYTE* h = c.data();
    PutWord(h, 0, index);
    PutWord(h, 4, kSnapshotHeaderSize);
    PutWord(h, 8, static_cast<int32_t>(slot.msr_Flags));
    std::memcpy(h + 12, slot.msr_Name, sizeof slot.msr_Name);
    PutWord(h, 44, slot.msr_MixSize);
    PutWord(h, 48, static_cast<int32_t>(slot.msr_Mix.size()));
    std::copy(slot.msr_Mix.begin(), slot.msr_Mix.end(), c.begin() + kSnapshotHeaderSize);
    return c;
}

bool Put(seams::MixerChunkPut put, void* context, DWORD id, const std::vector<BYTE>& c)
{
    return put(context, id, c.data(), static_cast<uint32_t>(c.size()));
}
} // namespace

std::vector<BYTE> DefaultSpeakerLayoutRecord()
{
    std::vector<BYTE> r(kSpeakerLayoutSize, 0);
    PutWords(r, 3632, {0, 1, 4, 5, 2, 3});
    PutWords(r, 3760, {25756, 25700, 40092, 40036, 25600, 16777216});
    PutWords(r, 3888, {0, 1, 2, 3, 4, 5});
    PutFloats(r, 4016, {-30.0f, 30.0f, -110.0f, 110.0f});
    std::strcpy(reinterpret_cast<char*>(r.data() + 4272), "5_1 ITU");
    return r;
}

void TakeMasterSection(ProjektInfo* from, ProjektInfo* to)
{
    if (!from || !to || !from->pi_MasterChannel || !to->pi_MasterChannel)
        return;
    to->pi_MasterChannel->mc_Eq = from->pi_MasterChannel->mc_Eq;
    // The setup's master dynamics and distortion ("comp") go with its equaliser.
    DynamicsRecord& target = to->pi_MasterChannel->mc_Dyn;
    const DynamicsRecord& source = from->pi_MasterChannel->mc_Dyn;
    CopyDynamicsSection(to->pi_SampleRate, &target, &source, kStepDynamics);
    CopyDynamicsSection(to->pi_SampleRate, &target, &source, kStepDistortion);
    target.params.outputGain = source.params.outputGain;
}

int32_t MaxSurroundChannels() { return halmora::model::IsFeatureEnabled(kFeatureWideSurround) ? 32 : 12; }

int32_t ReadMixerChunk(ProjektInfo* projekt, DWORD id, const BYTE* data, size_t size, seams::MixerChunkLoad* load)
{
    if (!projekt || (!data && size))
        return -1;
    switch (id)
    {
    case kIdGroup:
        return ReadGroup(projekt, false, data, size, load);
    case kIdSnapshotLayout:
        return ReadGroup(projekt, true, data, size, load);
    case kIdSnapshotMix:
        return ReadSnapshotMix(projekt, data, size, load);
    case kIdCurveName:
        return ReadMasterLinkEntry(projekt, data, size);
    case kIdSpeakerLayout:
        return ReadSpeakerLayout(projekt, data, size, load);
    case kIdMasterDynamics:
        return ReadMasterDynamics(projekt, data, size);
    default:
        if (MasterEqIndex(id, kIdMasterBand) >= 0 || MasterEqIndex(id, kIdMasterFilter) >= 0)
            return ReadMasterEq(projekt, id, data, size);
        return -1;
    }
}

int32_t WriteMixerChunks(ProjektInfo* projekt, DWORD id, DWORD saveOptions, seams::MixerChunkPut put, void* context)
{
    if (id == kIdMasterBand[0] || id == kIdMasterFilter[0])
    {
        // The four bands, or the four filter states, of the master channel's equaliser.
        const MixerChannel* master = projekt ? projekt->pi_MasterChannel : nullptr;
        if (!master)
            return 1;
        for (int32_t i = 0; i < 4; ++i)
        {
            const bool band = id == kIdMasterBand[0];
            const void* data = band ? static_cast<const void*>(&master->mc_Eq.bands[i]) : &master->mc_Eq.filters[i];
            const uint32_t size = band ? sizeof(EqBandSettings) : sizeof(EqFilterRecord);
            if (!put(context, band ? kIdMasterBand[i] : kIdMasterFilter[i], data, size))
                return 0;
        }
        return 1;
    }
    if (id == kIdMasterDynamics)
    {
        const MixerChannel* master = projekt ? projekt->pi_MasterChannel : nullptr;
        if (!master)
            return 1;
        const auto r = MasterDynamicsChunk(projekt);
        return put(context, id, r.data(), static_cast<uint32_t>(r.size())) ? 1 : 0;
    }
    if (id != kIdGroup && id != kIdSnapshotMix && id != kIdCurveName && id != kIdSpeakerLayout)
        return -1;
    const ProjektMixerSlots* slots = GetProjektMixerSlots(projekt, false);
    if (!slots)
        return 1;
    if (id == kIdSpeakerLayout)
    {
        // Written whenever the project holds one, so that a save never drops a stored layout.
        if (slots->pms_SpeakerLayout.size() != kSpeakerLayoutSize)
            return 1;
        std::vector<BYTE> r = slots->pms_SpeakerLayout;
        PutWord(r.data(), 0, 0);
        return Put(put, context, id, r) ? 1 : 0;
    }
    if (id == kIdCurveName)
    {
        for (size_t i = 0; i < slots->pms_MasterGroups.size(); ++i)
        {
            MixerGroupEntry e = slots->pms_MasterGroups[i];
            e.mge_Ordinal = static_cast<int32_t>(i);
            if (!put(context, id, &e, sizeof e))
                return 0;
        }
        return 1;
    }
    if (id == kIdGroup)
    {
        for (int32_t i = 0; i < kMixerGroupSlots; ++i)
            if (!Put(put, context, kIdGroup, GroupChunk(i, slots->pms_Groups[i])))
                return 0;
        return 1;
    }
    if (saveOptions & kSaveNoSnapshots)
        return 1;
    for (int32_t i = 0; i < kMixerSnapshotSlots; ++i)
    {
        const MixerSlotRecord& s = slots->pms_Snapshots[i];
        if (!(s.msr_Flags & kMixerSlotStored))
            continue;
        if (s.msr_Flags & kMixerSlotLayout)
        {
            if (!Put(put, context, kIdSnapshotLayout, GroupChunk(i, s)))
                return 0;
        }
        else if (!s.msr_Mix.empty() && !Put(put, context, kIdSnapshotMix, SnapshotMixChunk(i, s)))
            return 0;
    }
    return 1;
}
} // namespace halmora::mixer
