// What the effect chain code gives the data model and the project file: the changes of objects'
// stretch settings, the reading and writing of the effect arrays of project files and the end of
// a load (its slots of seams::EffectsServices); and its following of track and object changes.
// Start-up (app/EngineWiring) installs both; doing it twice changes nothing.
#pragma once

#include "model/seams/EffectsServices.h"

namespace halmora::effects
{
// The slots of the effect host's table that this code fills (the rest null).
seams::EffectsServices ProvidedEffectsServices();
// Connects the effect editors to the track-changed signal and the host bars to the
// object-changed signal (once).
void ConnectEffectSignals();
} // namespace halmora::effects
