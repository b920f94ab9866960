// Saving projects: the save command, saving in place, the preparation and safe writing of a
// multitrack project's file, its notes file, save as with time-stamped copies, and templates.
//
// A multitrack project is always written through the "~" file of SaveZezFile (ZezFile.h): a
// save that fails or is killed leaves the old file, the save then answers 0 and the project
// stays marked as changed. The project's lock stays held through the save (ProjectLock.h).
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <ctime>
#include <string>

// Save flags.
constexpr DWORD SAVE_TEMPLATE = 0x1;       // bit 0
constexpr DWORD SAVE_KEEP_NAME_EXTENSION = 0x2; // bit 1: a wave project's file keeps its name's extension
constexpr DWORD SAVE_KEEP_CHANGED = 0x4;   // bit 2: change counter kept, the lock left alone
constexpr DWORD SAVE_ASK_REPLACE = 0x8;    // bit 3
constexpr DWORD SAVE_WAVE_EDITING = 0x20;  // bit 5

// Save-as flags.
constexpr DWORD SAVEAS_TEMPLATE = 0x1;     // bit 0
constexpr DWORD SAVEAS_COPY = 0x4;         // bit 2: time-stamped copy; the project keeps its file
constexpr DWORD SAVEAS_NO_DIALOG = 0x10;   // bit 4: time stamp, no file dialog
constexpr DWORD SAVEAS_WAVE_EDITING = 0x20; // bit 5: written through the wave-editing path

// The "&Save Project" command: save as for a project never written or whose folder may not be
// written, else a save in place. 1 when saved.
int32_t SaveProjektCommand(ProjektInfo* projekt);
// Saves in place. 1 on success, 0 otherwise (the change counter then stays). A wave project
// writes its wave-project file (or its plain wave file); a multitrack project that edits a wave
// file renders into that file when changed; a project of a database saved outside the
// database's folder leaves the database after the user agreed. addToRecent puts the file on the
// program's recent-file list.
int32_t SaveProjekt(ProjektInfo* projekt, int32_t interactive, int32_t addToRecent, int32_t automatic, DWORD flags);
// Prepares and writes a multitrack project's file at its folder and name. 1 on success.
int32_t SavePlayListProjekt(ProjektInfo* projekt, int32_t interactive, int32_t writeDescription, DWORD flags);
// Writes or deletes the notes file (the project path with ".ASC").
void WriteProjektNotesFile(ProjektInfo* projekt);
// Saves under a new name, or makes a time-stamped copy or a template. 1 when saved.
int32_t SaveProjektAs(ProjektInfo* projekt, int32_t addToRecent, const char* startPath, const char* suffix,
                      DWORD saveAsFlags, char* outputPath, HWND owner);
// The part of save as behind the dialog: the project saved under path (refused while another open
// project has that file; an existing file is replaced after the question), taking the new name
// (a copy keeps its own; a failed save keeps the old name). 1 when saved.
int32_t SaveProjektUnder(ProjektInfo* projekt, const char* path, int32_t addToRecent, DWORD saveAsFlags,
                         char* outputPath);
// A wave project's own file (its name with the hidden extension of its kind unless flags bit 1):
// the ".HDP" of a disk project after its pages, the ".rap" of a RAM project with its audio, the
// MIDI file of a MIDI project. Written through a "~" file; 1 when written.
int32_t SaveWaveProjekt(ProjektInfo* wave, DWORD flags);
// The wave-project file of a disk (".HDP") or RAM (".rap") wave project at path, through a "~"
// file. 1 when written.
int32_t WriteWaveProjektFile(ProjektInfo* wave, const char* path);
// The files named after a project take the name of newPath: the ".mcp" beside it and, for a
// multitrack project never written, the wave projects recorded for it (those its objects play
// whose names begin with its title) in their own folders. Clashes with existing files are asked
// about once ("Overwrite" replaces them). 0 when the user cancelled or a rename failed.
int32_t RenameProjektCompanionFiles(ProjektInfo* projekt, const char* newPath);
// "Save Project as Template..": the project is written into the templates folder and keeps
// referring to its own file afterwards.
int32_t SaveProjektAsTemplate(ProjektInfo* projekt, const char* templatesFolder);

// The "~" file a save of the project at projectPath left when it was killed before its rename
// (SafeSave.h) is removed, unless the project is open: in this program, or in another one (its
// lock file exists). Called at start-up for the projects the program knows. 1 when removed.
int32_t RemoveProjectSaveLeftover(const char* projectPath);

// The title with a time stamp "_yyyy-mm-dd_hh-mm-ss" of `when`, an earlier stamp at its end
// replaced instead of a second one added.
std::string StampedTitle(const std::string& title, const std::tm& when);
// Whether the title ends in such a stamp (and is longer than the stamp).
bool HasCopyTimeStamp(const std::string& title);
