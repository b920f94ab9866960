// The one routine every mixdown runs through: a multitrack project rendered offline through the
// playback engine's audio-out unit in bounce mode, or a wave project read directly, converted
// to the output format, measured, and written to a file: through a format writer (the caller's,
// or the routine's own wave writer for 24-bit and 32-bit PCM) or into a plain wave file of its
// own (8-bit, 16-bit, 32-bit float).
//
// The file is written under a temporary name beside the target and takes the target's name
// only when the run completes: a cancelled or failed bounce leaves neither a new file nor a
// partly overwritten old one.
//
// Main thread, modal; one bounce at a time.
#pragma once

#include "bounce/BounceCore.h"

#include <cstdint>
#include <string>

struct PlayListEntry;
struct ProjektInfo;
class VideoExport;

namespace halmora::bounce
{
// A progress reporter of a caller that shows its own progress (the status-bar progress is not
// shown then).
class ThreadSafeProgress
{
public:
    virtual ~ThreadSafeProgress() = default;
    virtual void SetPosition(int64_t done, int64_t total) = 0;
};

// The arguments of a bounce, in the routine's order.
struct BounceArguments
{
    ProjektInfo* project = nullptr;
    int32_t wholeProject = 0;
    int32_t splitStereo = 0;
    int32_t rangeMode = 0;
    int32_t openResult = 0;
    int32_t floatOutput = 0;
    char* fileName = nullptr;              // in/out, MAX_PATH; null: ask the user
    const int32_t* surroundChannels = nullptr;
    int32_t temporaryTarget = 0;
    VideoExport* writer = nullptr;         // the caller's, set up; never destroyed here
    int32_t formatKind = 0;
    ProjektInfo* targetProject = nullptr;
    int32_t monoMode = 0;
    uint64_t bounceFlags = 0;
    int32_t sampleRate = 0;                // 0: the project's
    int32_t targetTrack = -1;
    const char* objectName = nullptr;
    PlayListEntry** insertedObject = nullptr;
    ThreadSafeProgress* progress = nullptr;
    const char* protocolPath = nullptr;
};

enum class BounceStatus
{
    Done,
    NoProject,
    Cancelled,   // the user's abort or the stop request
    WriteFailed, // a short write, a failing writer or render
    Refused,     // the request cannot be served here (the reason is logged)
    NoTarget,
};

// What a run leaves besides its wave project.
struct BounceOutcome
{
    BounceStatus status = BounceStatus::NoProject;
    std::string path;         // the written file (empty unless Done)
    int64_t framesWritten = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    BounceRange range;
    bool peakMeasured = false;
    PublishedBounceResults results;
    std::string report;       // the peak report text, empty when none
    bool loudnessMeasured = false;
    LoudnessResults loudness;
};

// The run itself; the outcome says what happened. Returns true when a file was written.
bool RunBounce(const BounceArguments& args, BounceOutcome* outcome);

// The routine's classic face: the resulting wave project (the written file opened), or null.
ProjektInfo* BouncingIntern(ProjektInfo* project, int32_t wholeProject, int32_t splitStereo, int32_t rangeMode,
                            int32_t openResult, int32_t floatOutput, char* fileName, const int32_t* surroundChannels,
                            int32_t temporaryTarget, VideoExport* writer, int32_t formatKind,
                            ProjektInfo* targetProject, int32_t monoMode, uint64_t bounceFlags, int32_t sampleRate,
                            int32_t targetTrack, const char* objectName, PlayListEntry** insertedObject,
                            ThreadSafeProgress* progress, const char* protocolPath);

// Writing into a given wave project (BouncingIntern's targetProject): the take is bounced in the
// target's format (its bits, its channels: one stereo track, two mono tracks, or mono by the
// average) into a file beside it and then written into the target, appended at its end or, with
// bounce flag 20, from its start (the target grows to at least the bounce's length). A cancelled
// or failed bounce leaves the target as it was. The target, or null.
ProjektInfo* BounceIntoTargetProject(const BounceArguments& args, ProjektInfo* target);

// The user-interface side of a running bounce: the abort window's button and Escape, the
// progress, the peak report. The default abort test asks the main frame's table (abort button,
// Escape in front, then "Abort the bouncing process?"); the default progress is a pending
// stand-in. All called on the bounce's thread between blocks.
struct BounceUiHooks
{
    // True when the user asked to abort (abort button, or Escape answered with "&Abort bouncing").
    bool (*abortRequested)() = nullptr;
    // Progress of the run: blocks done of total, with its title.
    void (*progress)(const char* title, int64_t done, int64_t total) = nullptr;
    // Shows the peak report (the bounce's result dialog).
    void (*showReport)(const char* text) = nullptr;
};
void SetBounceUiHooks(const BounceUiHooks& hooks);
BounceUiHooks GetBounceUiHooks();

// Main thread. A project's modified sample pages (a virtual project: those of the samples its
// objects play) go to their files: the engine's readers read the files.
void FlushModifiedSamplePages(ProjektInfo* project);

// The program's stop request, the single abort signal of offline renders: raised by the batch
// processor and by failures, polled after every block.
void RaiseBounceStopRequest();
bool BounceStopRequested();

// Tests: the own file writer fails once `bytes` more bytes were written (-1 off).
void SetBounceWriteFaultForTest(int64_t bytes);
// The last bounce's path (the program's last-bounce path buffer).
std::string GetLastBouncePath();
} // namespace halmora::bounce
