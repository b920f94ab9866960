// Data-model routines whose pages, files or drawing are not built yet. Each logs once and
// returns the neutral value its callers rely on.
#include "model/SampleFiles.h"
#include "model/SampleRecords.h"
#include "model/TrackLanes.h"

#include "platform/base/Pending.h"

int32_t AllocSampleMemFile(ProjektInfo*, SampleInfo*, int64_t, int32_t, char*, DWORD, NewSample*)
{
    HALMORA_PENDING("AllocSampleMemFile");
    return 0;
}

int32_t OpenSampleMemFile(ProjektInfo*, SampleInfo*, int64_t, int32_t, const char*, DWORD, int32_t, NewSample*)
{
    HALMORA_PENDING("OpenSampleMemFile");
    return 0;
}

int32_t ReopenSampleFiles(ProjektInfo*, int32_t, int32_t)
{
    HALMORA_PENDING("ReopenSampleFiles");
    return 0;
}

int32_t ReopenSampleFileAccess(SampleInfo*, int32_t, int32_t)
{
    HALMORA_PENDING("ReopenSampleFileAccess");
    return 0;
}

int32_t ReopenSampleFilesForEditing(ProjektInfo*)
{
    HALMORA_PENDING("ReopenSampleFilesForEditing");
    return 0;
}

int32_t DetachGrowingBlockPage(SampleInfo*, BlockEntry*)
{
    HALMORA_PENDING("DetachGrowingBlockPage");
    return 1;
}

void DropRemovedBlockPage(SampleInfo*, BlockEntry*) { HALMORA_PENDING("DropRemovedBlockPage"); }

void ShortenBlockPage(SampleInfo*, BlockEntry*) { HALMORA_PENDING("ShortenBlockPage"); }

int32_t ResizeSampleFile(SampleInfo*, int64_t, int64_t, bool)
{
    HALMORA_PENDING("ResizeSampleFile");
    return 0;
}

void ReleaseSampleFile(SampleInfo*, ProjektInfo*) { HALMORA_PENDING("ReleaseSampleFile"); }

void FlushSamplePages(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("FlushSamplePages"); }

void DrawTrackLanes(ProjektInfo*, SampleInfo*, PaneViewState*, HDC, DWORD) { HALMORA_PENDING("DrawTrackLanes"); }

void FitLanesToView(ProjektInfo*) { HALMORA_PENDING("FitLanesToView"); }

// The interactive dialogs of the user interface: until they exist every prompt is answered as
// in a silent run.
#include "model/Prompts.h"

halmora::model::PromptBackend* halmora::model::InteractivePromptBackend()
{
    HALMORA_PENDING("InteractivePromptBackend");
    static SilentPromptBackend backend;
    return &backend;
}
