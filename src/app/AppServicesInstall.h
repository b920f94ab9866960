// What the application object and its main frame fill of the tables through which the libraries
// below reach them (osal/seams/AppServices.h), and the window-layer hooks of the data model.
// Start-up installs them (CTav4App::InitInstance); a slot left null keeps its pending stand-in.
#pragma once

#include "model/support/SupportServices.h"
#include "osal/seams/AppServices.h"

namespace halmora::app
{
seams::AppServices ProvidedAppServices();
// The window layer's text measuring, cursor and capture for the data model's support routines.
model::SupportServices ProvidedSupportServices();
// Installs ProvidedAppServices and the model's window-text hooks; calling it again changes nothing.
void InstallAppServices();
// Closes the please-wait and abort windows the engine left open (exit).
void CloseEngineWaitWindows();
} // namespace halmora::app
