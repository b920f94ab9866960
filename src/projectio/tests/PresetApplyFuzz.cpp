// Any bytes applied as a mixer setup, a track or master preset and an object file to a project
// of a few tracks: the file typed, read as a project of its own and its mixer, track or objects
// taken over. Every outcome is a changed project or a refusal: no crash, no hang, no allocation
// the file does not account for, and the project stays whole (it is walked after each apply).
#include "FuzzModel.h"
#include "model/store/PagedMemory.h"
#include "projectio/MixerFiles.h"
#include "projectio/ZezProjektRecords.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
ProjektInfo* FuzzProject()
{
    ProjektInfo* p = NewZezProjekt(480000, 48000);
    for (int t = 0; t < 3; ++t)
        AddZezObject(AddZezTrack(p, "T"), 0, 1000, 0, "o");
    SetZezMasterTrack(p, AddZezTrack(p, "Master"));
    return p;
}

SampleInfo* FuzzTrack(ProjektInfo* p, int index)
{
    ListNode* n = GetHead(&p->pi_Tracks);
    for (int i = 0; n && i < index; ++i)
        n = GetSucc(n);
    return static_cast<SampleInfo*>(n);
}

// Every object of every track is reachable: a half-moved list would show here.
void FuzzWalk(ProjektInfo* p)
{
    volatile int64_t sum = 0;
    for (ListNode* t = GetHead(&p->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            sum = sum + static_cast<PlayListEntry*>(o)->ple_StartZeit;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = fuzzmodel::SetUp("preset-apply-fuzz");
    if (folder.empty())
        return 0;
    const std::string mix = folder + "/in.MIX";
    const std::string trk = folder + "/in.TRK";
    const std::string obj = folder + "/in.OBJ";
    if (!halmora::testing::FuzzWriteFile(mix, data, size) || !halmora::testing::FuzzWriteFile(trk, data, size) ||
        !halmora::testing::FuzzWriteFile(obj, data, size))
        return 0;
    ProjektInfo* p = FuzzProject();
    LoadMixerFile(p, mix.c_str(), kMixSlotWithoutSnapshots, nullptr, 0);
    FuzzWalk(p);
    LoadMixerFile(p, trk.c_str(), kMixSlotWithoutSnapshots, FuzzTrack(p, 1), 0);
    LoadMixerFile(p, trk.c_str(), kMixSlotWithoutSnapshots, FuzzTrack(p, 3), 0);
    FuzzWalk(p);
    LoadObjectEffectPreset(p, obj.c_str(), FuzzTrack(p, 2));
    FuzzWalk(p);
    DeleteProjekt(p);
    fuzzmodel::DropAll();
    FreePagePool();
    return 0;
}
