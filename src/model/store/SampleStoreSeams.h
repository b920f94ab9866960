// The sample store's hooks for messages, questions, logging, settings and its folder of hidden
// files. Each default is the program's own function; tests replace them to watch or steer the
// store. Set them before other threads use the file layer; they are read without a lock.
#pragma once

#include "platform/base/WinTypes.h"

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
    // A question with two buttons (the program texts of the two ids as captions); returns the id
    // of the button chosen. Default: the engine's message dialog.
    UINT (*askTwoButtons)(const char* text, UINT firstButton, UINT secondButton);
    // A line for the program's own log file. Default: the data model's log hook.
    void (*writeProgramLog)(const char* text);
    // A trace line (level 0 trace, 1 debug, 2 info) on a named logger. Default: the program's
    // logging.
    void (*logLine)(const char* logger, int level, const char* text);
    // An integer of the global settings table or the profile by key; `fallback` when the
    // key is not set. Default: the settings table's row of that key once the table is
    // loaded, else `fallback`.
    int32_t (*getSetting)(const char* key, int32_t fallback);
    // The folder of hidden sample and overview files (program path 82), ending in "/".
    // Default: "<XDG data home>/halmora/ProjectFiles/".
    const char* (*projectFilesFolder)();
};

// The program-wide seams.
SampleStoreSeams& Seams();
// Puts every hook back to its default (tests).
void ResetSeams();
} // namespace halmora::model
