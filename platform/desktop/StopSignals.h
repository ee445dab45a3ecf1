#pragma once
// SIGINT and SIGTERM (Ctrl+C, kill, a CI timeout) end a run of any mode at the end of
// its current frame instead of at once, so what it writes (screenshots, the trace)
// is whole and the program ends as a quit would, with the status a signal gives.

// Catches both from now on; signals caught before this call kill as usual.
void catchStopSignals();
// The signal that asked the run to stop, or 0.
int stopSignal();
