// Hand-off to the outside disc-burning program: it is started alone, with every file a project
// needs (project backup), or with the exported CD tracks of a project (audio disc). What to
// burn travels in an exchange text file (one path a line) named on its command line, or, when
// that file cannot be made, on the command line itself; a burner that already runs gets the
// files through the program-link messages instead.
//
// The burner is started without a shell: its path is the program and the rest of the command
// line is split into its arguments, so no project path or label can change what runs.
//
// Threads: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

constexpr const char* CD_BURNER_EXCHANGE_FILE = "YQCDRExchange.txt";
constexpr UINT CD_BURNER_PATH_ID = 70;
constexpr UINT CD_INSTALL_CONFIG_ID = 73;

// project null and mode 0: start the burner alone (with the label, when given). A project and
// mode 0: burn a project backup. A project and a mode: burn an audio disc of its CD tracks in
// the export format.
void HandOffToCdBurner(ProjektInfo* projekt, const char* label, int32_t exportFormat, int32_t exportMode);

// Adds one existing file (not a folder): a line of the exchange file, or `,"path"` on the
// command line without one.
void AddFileToBurnList(const char* path, std::string& commandLine, FILE* exchange);
// Adds every file of a wave project (written to disk first).
void AddProjektFilesToBurnList(ProjektInfo* projekt, std::string& commandLine, FILE* exchange);

namespace halmora::model
{
// The burner found by the lookup order (path id 70, the install configuration's registry
// entry and "BurnerPath", the registry entries of earlier burners); path id 70 when none exists.
std::string FindCdBurner();
} // namespace halmora::model
