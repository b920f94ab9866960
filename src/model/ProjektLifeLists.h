// Membership tests and lookups over the two project lists that creating, closing and deleting
// need. They live in their own namespace so that they sit beside the program-wide project
// identity functions without clashing; join them to those once both are in the tree.
//
// Threads: the user-interface thread; the lists change only under its control.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct NewProjekt;

namespace halmora::model::life
{
// In sb_Projekts, or a child of a virtual project in sb_PLProjekts.
bool IsProjekt(const ProjektInfo* projekt);
bool IsPLProjekt(const ProjektInfo* projekt);
bool IsListedWaveProjekt(const ProjektInfo* projekt);
// The linked project while it is still a project, else null.
ProjektInfo* GetLinkedProjekt(const ProjektInfo* projekt);
// The open wave project with the request's name (extension by its source) in its folder.
ProjektInfo* FindOpenWaveProjekt(const NewProjekt* request);
// The first virtual project whose linked project is the given one, or null.
ProjektInfo* FindProjektByLinked(const ProjektInfo* projekt);
} // namespace halmora::model::life
