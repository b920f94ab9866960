// What the edit operations offer the libraries below them: the slots of the data model's edit
// table they fill (the rest stay pending). Installed once at start-up (app/EngineWiring). Main thread.
#pragma once

#include "model/seams/EditServices.h"
#include "osal/seams/ModelServices.h"

halmora::seams::EditServices ProvidedEditServices();
// The slot of the data model's table for the layers below it that the edit operations fill: the
// project length.
halmora::seams::ModelServices ProvidedEditModelServices();
