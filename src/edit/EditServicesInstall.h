// What the edit operations offer the libraries below them: the slots of the data model's edit
// table they fill (the rest stay pending). Installed once at start-up (app/EngineWiring). Main thread.
#pragma once

#include "model/seams/EditServices.h"

halmora::seams::EditServices ProvidedEditServices();
