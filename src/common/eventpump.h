#pragma once
// The one place where work running on the user-interface thread lets the events that piled
// up meanwhile through: the windows repaint, and a key that stops the work (Esc) is seen.
// Work that waits for something else should rather run aside (background.h) or wait in an
// event loop; this is for work that must itself run here, between its steps.

// Serves the pending events; with forMs above 0, keeps serving those that arrive for up to
// that long.
void ServePendingEvents(int forMs = 0);
