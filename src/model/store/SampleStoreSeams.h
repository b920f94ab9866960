// Seams of the sample store to neighbours that are not in the tree yet: the message
// functions of engine code, the program log and loggers, the global settings table, the
// program texts and paths, and a few engine states. Each hook has a neutral default (no
// dialog, the setting's default, "not recording"); start-up or a test may replace any of
// them. Set them before other threads use the file layer; they are read without a lock.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>

struct SampleInfo;
struct ProjektInfo;

namespace halmora::model
{
// Button ids of the two-button questions of the file layer.
constexpr UINT kButtonOverwrite = 333;
constexpr UINT kButtonCancel = 21368;
constexpr UINT kButtonOtherDirectory = 120;
constexpr UINT kButtonContinue = 21247;
constexpr UINT kButtonAbort = 21248;

struct SampleStoreSeams
{
    // A message for the user (help id 0 when none). Default: the data model's message hook.
    void (*showMessage)(const char* text, UINT helpId);
    // A question with two buttons; returns the id of the button chosen. Default: the second
    // (always the cancelling one).
    UINT (*askTwoButtons)(const char* text, UINT firstButton, UINT secondButton);
    // A line for the program's own log file. Default: the data model's log hook.
    void (*writeProgramLog)(const char* text);
    // A trace line (level 0 trace, 1 debug, 2 info) on a named logger. Default: dropped.
    void (*logLine)(const char* logger, int level, const char* text);
    // An integer of the global settings table or the profile by key; `fallback` when the
    // key is not set. Default: the settings table's row of that key once the table is
    // loaded, else `fallback`.
    int32_t (*getSetting)(const char* key, int32_t fallback);
    // The folder of hidden sample and overview files (program path 82), ending in "/".
    // Default: "<XDG data home>/halmora/ProjectFiles/".
    const char* (*projectFilesFolder)();
    // Whether the user's language is German (day before month in dates). Default: false.
    BOOL (*isGermanUser)();
    // The metadata chunks of a header save (the project's markers, texts and musical record, the
    // sample's broadcast chunks) written at the file's position behind the data, through the
    // multimedia handle or the plain handle (the other one null). 1 when written. The format
    // layer installs it; until then a pending stand-in writes nothing and answers 1.
    int32_t (*writeHeaderChunks)(SampleInfo* sample, ProjektInfo* projekt, HMMIO file, HANDLE plainFile);
    // The broadcast metadata and the chunks behind the data of an existing wave file just
    // opened as a sample, into its file record. The format layer installs it; until then a
    // pending stand-in reads nothing.
    void (*readWaveMetadata)(SampleInfo* sample, ProjektInfo* projekt);
};

// The program-wide seams.
SampleStoreSeams& Seams();
// Puts every hook back to its default (tests).
void ResetSeams();
} // namespace halmora::model
