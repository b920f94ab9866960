// The start-up window: shown while the program starts, with a line of text the start-up steps
// write into, closed when the main window is up. Main thread.
#pragma once

namespace halmora::app
{
// Shows the start-up window (nothing without a display or when one is up already).
void ShowSplash();
// A line of text on the start-up window (nothing when none is up).
void ShowSplashText(const char* text);
// Hides the start-up window when it is visible and the caller is the main thread.
void HideSplashWindow();
// Finishes and deletes the start-up window.
void CloseQtSplash();
bool SplashVisible();

// The main frame's request that the next message pumping dispatches everything.
void RequestDispatchAll();
bool TakeDispatchAllRequest();
} // namespace halmora::app
