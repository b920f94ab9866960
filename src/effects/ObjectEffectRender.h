// Writing what an object sounds like with all of its effects into the tracks of a wave project
// (destructive processing of an object): the object's source is pulled block by block through
// its effect chains and each rendered value is written into every track of the target, in the
// track's own sample format. Also the render format and sample-format codes that offline users
// of object chains share.
//
// Threads: main thread (the status-bar progress and the page writes need it). Playback must not
// run the object meanwhile: the render starts and stops the object's own chains.
#pragma once

#include <cstdint>

struct EffectFormat;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Sample-format code of the object's chain input: 7 (float stereo) with the float engine when
// the source needs it, else 6 (16-bit stereo).
int32_t ObjectInputSampleFormat(PlayListEntry* object);
// 7 with the float engine, else 6.
int32_t EngineSampleFormat();
// Fills the render format (pull kind, context 4, one engine block, one channel, the object's
// input code); rate <= 0 takes the object's source project's rate. A null *format is allocated
// (operator new; the caller deletes it).
void MakeObjectRenderFormat(EffectFormat** format, int32_t rate, PlayListEntry* object);

// One block of the object's source from source position `position` (frames) through all of its
// chains into buffer (bytes of the engine format): the byte count, or -1 (no object or buffer,
// a source that is not a one-track wave project, no chain 0, a failing first chain).
int32_t RenderObjectBlock(PlayListEntry* object, int64_t position, int32_t inputCode, int32_t outputCode, void* buffer,
                          int32_t bytes);

// What a render into a track achieved.
struct ObjectRenderResult
{
    int64_t written = 0;   // values written
    int64_t wanted = 0;    // values asked for
    bool cancelled = false;
    bool failed = false;   // the chain stopped delivering before the end
};

// Renders count values of the object (from its source position sourceStart on) into the track
// at value position `position`, converted to the track's sample format.
ObjectRenderResult RenderObjectIntoTrack(SampleInfo* track, int64_t position, int32_t rate, PlayListEntry* object,
                                         int64_t sourceStart, int64_t count);

// Renders the object over every track of the wave project (whole: the project's whole length,
// else from start, or from the object's source start when start < 0, over the object's source
// range times factor, cut at the project's end), then refreshes the project and the virtual
// projects that use it. 1 rendered completely, 0 nothing to render, -1 ended early (the user
// was told), -2 cancelled.
int32_t RenderObjectEffectsIntoProject(ProjektInfo* project, PlayListEntry* object, bool whole, int64_t start,
                                       double factor);

// Starts the status-bar progress of a render from 0 to maximum.
void BeginRenderProgress(int64_t maximum);
