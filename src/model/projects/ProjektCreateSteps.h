// The steps of project creation that live in their own file (tracks, overview levels).
// Internal to the data model.
#pragma once

struct NewProjekt;
struct ProjektInfo;

namespace halmora::model::detail
{
// Creates the tracks of a new project (with the extra master track of a virtual project) and
// the overview levels of a wave project's channels. False when a name could not be built or a
// sample could not be made; the caller then deletes the half-built project.
bool CreateProjektTracks(ProjektInfo* projekt, NewProjekt* request);
} // namespace halmora::model::detail

// Derives draw modes 4 and 5 from modes 0 and 1 of the draw-mode settings (a new wave view).
void DeriveDrawModesFourAndFive();

namespace halmora::model::detail
{
} // namespace halmora::model::detail
