// Where an effect sits: the object or track that holds it, the title of its dialogs (the holder
// named after the dialog's own title), its help topic, an object's effects by index, the
// restart mark of an object chain changed while it plays.
//
// Threads: the user-interface thread (the lookups walk the project's lists unlocked).
#pragma once

#include <cstdint>
#include <string>

class IAudioEffect;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Title kinds of SetEffectDialogTitle.
enum : int32_t
{
    kTitleDestructive = 1,
    kTitleObject = 2,
    kTitleTrack = 3,
    kTitleMaster = 4,
    kTitleSurround = 5,
    kTitleBatch = 6,
    kTitlePitchShifter = 8,
    kTitleSideChain = 10,
};

// Adds where the effect sits to a dialog's title. Calling it again with the same kind gives the
// same title: the part after the first " - <context>" is replaced, not repeated.
void SetEffectDialogTitle(std::string& title, int32_t kind, int32_t trackIndex, IAudioEffect* effect,
                          const char* extra);
// The help topic of an effect dialog kind plus base (the table value alone for base -1); 0 for
// kinds without one.
int32_t GetEffectHelpId(int32_t kind, int32_t base);

// True when chain is the effect or holds it, in sub-chains too; containers are searched with
// flag 0x100, or when the chain carries effect flag 0x20000 and the effect is no container.
// Flag 8 skips hidden members.
bool ChainContainsEffect(IAudioEffect* chain, IAudioEffect* effect, uint32_t flags);
// An entry of the track's effect array is the effect or holds it.
bool TrackContainsEffect(IAudioEffect* effect, SampleInfo* track);
// The object whose effect array holds the effect, in project (the active project when null);
// name gets the object's name in double quotation marks, track the object's track.
PlayListEntry* FindObjectOfEffect(IAudioEffect* effect, ProjektInfo* project, uint32_t flags, std::string* name,
                                  SampleInfo** track);
// The first track that holds the effect; flag 0x800 tries the master track last. Flag 0x1000
// (side-chain sources only) waits for the mixer's track flags and searches every track.
SampleInfo* FindTrackOfEffect(IAudioEffect* effect, ProjektInfo* project, uint32_t flags);
// The entry of an audio object's effect array (negative indexes count as 0), null beyond it.
IAudioEffect* GetObjectEffectAt(PlayListEntry* object, int32_t index);
bool TrackHasEffectArray(const SampleInfo* track);

// A chain of an object changed while it plays locally: marked for a restart (state flag
// EFFECT_OBJECT_RESTART), which the object renderer applies before it renders the object next.
void MarkObjectEffectRestart(PlayListEntry* object, int32_t index);
