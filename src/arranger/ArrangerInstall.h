// Start-up of the arranger's model: its functions go into the seams of the libraries below it
// (its table: object moves, the project file's finishing of a load) and its settings are
// read. Called once from the application's engine wiring; main thread, before other threads.
#pragma once

#include "model/seams/ArrangerServices.h"

namespace halmora::arranger
{
// What the arranger fills of its table (object moves and sorting, the finishing of a load).
seams::ArrangerServices ProvidedArrangerServices();
void InstallArrangerServices();
} // namespace halmora::arranger
