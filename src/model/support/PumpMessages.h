// Letting pending messages through while the main thread does long work (sizing a file,
// handing a disc to the burner): at most every 200 ms unless a cancel window is up.
#pragma once

// paint: the program's repaint messages (960, during a recording also 1140, then 957) and
// WM_PAINT are dispatched, each kind until none is left. The cancel window's messages are
// dispatched too; Enter, Escape or Space pressed in it ends the pumping undispatched. A request
// to dispatch everything (the main frame's) is honoured unless the program state forbids it.
void PumpMessages(bool paint);
