#include "model/projects/WaveProjektCommit.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "model/store/WaveHeader.h"

int32_t CommitWaveProjektEdit(ProjektInfo* projekt)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE)
        return 0;
    // The change counter says what closing must still ask about: it is cleared only when every
    // track's data is in its file. A memory track's data is kept only by saving the project, and a
    // write that failed left the file behind the edit.
    // With a counted change the chunks behind the audio are written with the data: once the
    // counter is cleared, no later save or close writes them (and an edit that moved the end of
    // the audio has moved where they belong).
    bool failed = false;
    bool inMemory = false;
    const DWORD lock = projekt->pi_DrawLock;
    if (projekt->pi_Changes != 0)
        projekt->pi_DrawLock |= PI_DL_WRITE_CHUNKS;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        if (!track->si_Extension || (track->si_Flags & SI_MEM_RAM))
            inMemory = true;
        else if (!WriteAllPagesForSI(projekt, track, 1))
            failed = true;
    }
    projekt->pi_DrawLock = (projekt->pi_DrawLock & ~PI_DL_WRITE_CHUNKS) | (lock & PI_DL_WRITE_CHUNKS);
    if (!failed && !inMemory)
        projekt->pi_Changes = 0;
    return failed ? 0 : 1;
}
