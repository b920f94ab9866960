// Puts projectio's functions into the data model's seams: the releases of what the project
// file reader attaches to a project (ProjectLifeServices::freeProjectParts and
// freeOwnedRecords, and ModelNeighbours::releaseTrackRecords for a single deleted track, each
// chained in front of what was installed before) and the project-file
// services of model/projectfiles/ProjectFileServices.h that projectio implements (savePlayListProjekt,
// openZezFile), the lookup of an open wave project by its file (WaveViewServices::
// findProjektByName), and the loader of the files a project file names
// (SetZezReferencedFileLoader, ZezSourceFiles.h). Start-up calls it once after the model's defaults are in place; tests call it
// in their set-up. Calling it again changes nothing.
//
// Threads: before other threads run.
#pragma once

void InstallProjectFileServices();
