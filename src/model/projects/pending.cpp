// The data model's own routines of projects that are not built yet. Each logs once and does the
// neutral thing its callers rely on.
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreateSteps.h"

#include "platform/base/Pending.h"

// Needs the draw-mode tables of the curve and track dialogs.
void DeriveDrawModesFourAndFive() { HALMORA_PENDING("DeriveDrawModesFourAndFive"); }

void DeleteWaveViewFiles(ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("DeleteWaveViewFiles"); }
