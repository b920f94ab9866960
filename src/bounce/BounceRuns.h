// The bounce runs a user starts from a project: the settings taken from and published into the
// persisted option words, the option word of one target and its checks, the multi-format job
// paths, and the multitrack road (one file per track) with its peak report.
//
// Main thread.
#pragma once

#include "bounce/BounceSettings.h"
#include "bounce/BouncingIntern.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
class VideoExport;

namespace halmora::bounce
{
// Mode bits of a run.
enum : uint32_t
{
    kRunSaveInNewFormat = 1,
    kRunDvdAudio = 2,
    kRunVideoEditor = 4,
    kRunWriteBack = 8,
    kRunTrackBouncing = 16,
    kRunSurroundExport = 32,
};

// The remembered choices in the option words ("Flags" ... "Flags11") and the profile, into the
// settings (the dialog's start), and the settings back into them after OK. `outputMode` is the
// project's (the split-stereo choice is kept only for modes 1, 2, 3 and 8); `rangeMarked`
// whether the project has a marked range.
void FillSettingsFromOptionWords(BouncingHandler& h, uint32_t mode, int32_t outputMode, bool rangeMarked);
void PublishSettingsToOptionWords(const BouncingHandler& h, uint32_t mode, int32_t outputMode);

// The bounce core's option word of one target: the caller's bits and those the settings add;
// "Flags4" gets the written bit depth. The channel mode with 8 (automatic) resolved.
uint64_t BuildBounceOptionWord(BouncingHandler& h, uint32_t mode, uint64_t callerBits, int32_t formatKind);
int32_t ResolveChannelMode(BouncingHandler& h);

// Every track that holds objects is mono (false when none holds objects).
bool AllTracksHoldMono(ProjektInfo* project);
// 1 go, 2 ask for another name: the folder writable, no open project of that name, an existing
// file overwritten only when the user agrees (or the option says so).
int32_t CheckBounceTarget(const char* path);
// The title without a surround channel suffix ("_CLFE", "_LsRs", "_LR", "_L", "_R", "_C",
// "_Ls", "_Rs", "_LFE"), the extension kept.
std::string StripChannelSuffix(const std::string& fileName);
// The file name of a wave project written at another rate: its "_NNkHz" suffix replaced by
// "_%02ldkHz" with rate / 1000, extension ".wav".
std::string RateConvertedName(const std::string& title, int32_t rate);

// One target: the settings' options through the bounce core. A track argument of 0 or more
// names the track that receives an inserted object.
ProjektInfo* BounceOneTarget(BouncingHandler& h, ProjektInfo* project, const char* path, VideoExport* writer,
                             int32_t formatKind, uint32_t mode, int32_t track, uint64_t callerBits,
                             const char* name, int32_t group, BounceOutcome* outcome = nullptr);

// The RAM road ("SaveAsRamProject"): the result's audio copied into a new RAM wave project
// (".rap" beside it, one track), the bounced file closed and deleted, the RAM project saved in
// place. The RAM project, or the result when it cannot be made.
ProjektInfo* MakeRamProjectFromResult(ProjektInfo* result);

// A multi-format job's output: folder/job/base.ext, the job's folder made; when the file exists
// the title gets "_b02" ... "_b99". The job name is confined to one folder below `folder`
// (characters a file name may not hold are dropped, "." and ".." refused). When "_b99" is taken
// too the user is asked before it is overwritten. Empty: refused or declined.
std::string MultiFormatJobPath(const std::string& folder, const std::string& jobName, const std::string& baseName,
                               const char* extension);

// The file of track `number` (0-based) in a multitrack bounce: base title, the number (two
// digits, three when more than 99 tracks count; a repeated number gets its use count appended),
// "_" and the track name without the characters a file name may not hold (none for names
// beginning "S: ", "T: " or "P: "), cut so that folder and name stay below 255 characters.
std::string MultitrackFileName(const std::string& folder, const std::string& baseTitle, int32_t number,
                               int32_t useCount, bool threeDigits, const std::string& trackName,
                               const char* extension);

struct MultitrackResult
{
    std::vector<std::string> files;
    std::vector<int32_t> tracks;      // the bounced tracks, in order
    std::vector<float> peaks;         // one per file, 16-bit units
    std::string report;               // the peak report, empty when none
    std::string peakFile;             // where the report was written
    bool cancelled = false;
};
// One file per taking-part track into `folder` (the base title names them); the peak report
// when "Flags" 0x10 asks for it, written beside the files.
MultitrackResult RunMultitrackBounce(BouncingHandler& h, ProjektInfo* project, const std::string& folder,
                                     const std::string& baseTitle, VideoExport* writer, int32_t formatKind,
                                     uint32_t mode);
// The multitrack peak report: the largest peak, then a line per file.
std::string FormatMultitrackPeakReport(const std::vector<float>& peaks, const std::vector<int32_t>& tracks,
                                       const std::vector<std::string>& trackNames, bool twoFilesPerTrack);
} // namespace halmora::bounce

namespace halmora::bounce
{
// An automation command ("<preset>.bou <target> /exit /force /overwrite", any part optional).
struct BounceAutomationCommand
{
    std::string presetPath; // up to and including ".bou", or empty
    std::string presetName; // the text before ".bou"
    std::string target;     // as written: file names keep their case
    int32_t commandFlags = 0; // 1 "/exit", 2 "/force", 4 "/overwrite"
};
// The switches are found without regard to case; the paths keep theirs.
BounceAutomationCommand ParseBounceAutomationCommand(const std::string& command);
} // namespace halmora::bounce
