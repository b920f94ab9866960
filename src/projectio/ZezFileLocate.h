// Finding the files a project file names when they are no longer where they were saved: the
// moved-project rule, the project folder and its neighbours, folder replacements the user chose
// earlier in this run, the loop library, the replace pattern of the "Debug" profile section, and
// finally a question with a file dialog. This is the referenced-file loader that start-up
// installs (SetZezReferencedFileLoader, ZezFileList.h).
//
// Threads: main thread, inside a project load; the question and the file dialog go through the
// prompt seam (model/base/Prompts.h).
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "projectio/ZezFileList.h"

#include <cstdint>
#include <string>

// Options of one load that the search reads and sets.
constexpr uint64_t LOCATE_SKIP_ALL = 0x100;         // bit 8: no further missing-file questions
constexpr uint64_t LOCATE_MOVED_REFERENCES = 0x4000; // bit 14: references of a moved project changed

// What the search did during the current project open.
struct ZezLocateSummary
{
    int32_t asked = 0;     // entries that reached the question
    int32_t relocated = 0; // files found somewhere else than saved
    int32_t missing = 0;   // entries left without a file
    uint64_t options = 0;  // LOCATE_* set during the load
};

// Starts a project open: the per-open state (skip-all, the replace-pattern answer, the counts)
// is cleared. projectPath is the project's real path when the reader works on a copy (a
// project on a network share), else null.
void BeginZezFileLocate(const char* projectPath);
ZezLocateSummary GetZezLocateSummary();

// When the project was moved since it was saved (its folder and name differ from the path
// stored at its last save), rewrites folder (a folder of the old location or below it) to the
// same place under the project's current folder and returns 1; otherwise 0. Either separator
// is accepted in the stored texts; the rewritten folder ends with '/'.
int32_t RelocateMovedProjectPath(const ProjektInfo* projekt, std::string& folder);

// Finds and opens the file of one file-table entry. 1 when the load may go on (also when the
// file was skipped or stays missing; *sourceOut is then null); 0 only on a hard failure.
// askedCount is incremented for an entry that reached the question; options receives
// LOCATE_SKIP_ALL and LOCATE_MOVED_REFERENCES.
int32_t LoadZezFileEntry(ProjektInfo* projekt, const ZezFileEntry* entry, const char* zezPath, LONG identity,
                         int32_t* askedCount, uint64_t* options, uint64_t fileFlags, ProjektInfo** sourceOut);

// The loader installed at start-up: LoadZezFileEntry with the state of the current open.
int LocateZezReferencedFile(ProjektInfo* projekt, const ZezFileEntry* entry, LONG number, uint64_t loadOptions,
                            ProjektInfo** loaded);

// The folder replacements learned from the user's searches (kept for the whole run).
void AddZezFolderReplacement(const char* oldFolder, const char* newFolder);
void ClearZezFolderReplacements();
