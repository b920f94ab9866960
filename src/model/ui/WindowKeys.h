// Key queries of the window layer: waiting until Escape is released (the wait lets the event
// loop run, or the release would never arrive) and the shortcut of the manual declicker
// window. The physical key state comes from the message stand-in (halmora::msg::AsyncKeyState);
// whether the program has the foreground and the declicker window is shown, from the
// application's and the offline effects' tables.
//
// Threads: main thread.
#pragma once

#include <cstdint>

// While this program has the foreground and Escape is down: waits for its release (at most a
// few seconds, letting the event loop run so the release can arrive) and returns 1; else 0.
int32_t EscapePressedAndReleased();
// Alt+D while the manual declicker window is visible.
bool IsDeclickerShortcutDown();
