#include "mixer/MixerInstall.h"

#include "mixer/ChannelSectionChunks.h"
#include "mixer/LinkIds.h"
#include "mixer/MixerChunks.h"
#include "mixer/MixerUpdate.h"

#include "platform/base/Pending.h"

namespace halmora::mixer
{
seams::MixerServices ProvidedMixerServices()
{
    seams::MixerServices s{};
    // A deleted project takes its deferral bracket along; its windows wait for the skinned mixer.
    s.closeProjectMixer = [](ProjektInfo* projekt)
    {
        ForgetMixerProject(projekt);
        HALMORA_PENDING("CloseProjectMixer (the mixer windows)");
    };
    // The project file's groups, snapshots, master curve names and speaker layout.
    s.readMixerChunk = ReadMixerChunk;
    s.writeMixerChunks = WriteMixerChunks;
    // A track's list: its link entries, and its channel's equaliser and dynamics sections.
    s.readTrackMixerChunk = [](ProjektInfo* projekt, SampleInfo* track, DWORD id, const BYTE* data, size_t size,
                               seams::MixerChunkLoad* load) -> int32_t
    {
        return IsChannelSectionChunk(id) ? ReadChannelSectionChunk(projekt, track, id, data, size, load)
                                         : ReadTrackMixerChunk(projekt, track, id, data, size, load);
    };
    s.writeTrackMixerChunks = [](ProjektInfo* projekt, SampleInfo* track, DWORD id, DWORD saveOptions,
                                 seams::MixerChunkPut put, void* context) -> int32_t
    {
        return IsChannelSectionChunk(id) ? WriteChannelSectionChunks(track, id, put, context)
                                         : WriteTrackMixerChunks(projekt, track, id, saveOptions, put, context);
    };
    s.takeMasterSection = TakeMasterSection;
    return s;
}
} // namespace halmora::mixer
