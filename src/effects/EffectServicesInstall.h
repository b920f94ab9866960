// What the effect chain code gives the data model and the project file at start-up: the
// release and copy of objects' chains, the release of tracks' and projects' chains, and the
// reading and writing of the effect arrays of project files. Called once from the program's
// engine wiring (a second call changes nothing).
#pragma once

namespace halmora::effects
{
void InstallEffectServices();
} // namespace halmora::effects
