// Whether a project file is being loaded: the project file reader counts its loads in progress
// (nested loads count twice), and new channels and the overview builder ask while one runs.
// Main thread.
#pragma once

void EnterProjectFileLoad();
void LeaveProjectFileLoad();
bool IsLoadingProjectFile();
