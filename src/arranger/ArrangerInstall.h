// Start-up of the arranger's model: its functions go into the seams of the libraries below it
// (the tempo code's object moves, the project file's finishing of a load) and its settings are
// read. Called once from the application's engine wiring; main thread, before other threads.
#pragma once

namespace halmora::arranger
{
void InstallArrangerServices();
} // namespace halmora::arranger
