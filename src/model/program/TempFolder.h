// The program's temporary-files folder: undo projects and other scratch files live there. Each
// running instance has a folder of its own ("<root>/Halmora Temporary Files/<process id>/"), so
// that the clean-up at start and exit of one instance never touches another's files.
//
// Threads: the user-interface thread (the path is a static buffer).
#pragma once

#include <cstdint>

// The instance's temporary-files folder with a trailing "/", created when missing. The root is
// the configured temporary path ("Paths", "TempFilePath") when it is a writable folder, else the
// system's temporary path. Returns a static buffer; empty when no folder could be made.
const char* GetTempFolder();
// The folder that holds the folders of all instances ("<root>/Halmora Temporary Files/").
const char* GetTempFolderParent();
// Makes `root` the configured temporary path for this run (the undo history's "Other Directory"
// answer, tests); an empty or null root goes back to the configured value.
void SetTempFolderRoot(const char* root);
// The name of this instance's folder below the parent (its process id).
const char* GetTempFolderInstanceName();
