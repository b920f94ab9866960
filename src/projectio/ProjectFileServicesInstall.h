// What projectio fills of its table (model/store/seams/ProjectioServices.h): the save of a virtual
// project's file, the lookup of an open wave project by its file, and the releases of what the
// project file reader keeps for a project and for a single deleted track. Start-up installs it
// (app/EngineWiring).
//
// Threads: before other threads run.
#pragma once

#include "model/store/seams/ProjectioServices.h"

halmora::seams::ProjectioServices ProvidedProjectioServices();

// Installs that table and the loader of the files a project file names (SetZezReferencedFileLoader,
// ZezFileLocate.h). Calling it again changes nothing.
void InstallProjectFileServices();
