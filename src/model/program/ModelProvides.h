// What the data model fills of the table through which the layers below it reach it
// (osal/seams/ModelServices.h): its change notifications. Start-up installs it
// (app/EngineWiring); the project length is the edit library's slot of that table.
#pragma once

#include "osal/seams/ModelServices.h"

namespace halmora::model
{
seams::ModelServices ProvidedModelServices();
} // namespace halmora::model
