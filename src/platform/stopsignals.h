#pragma once

// SIGTERM and SIGINT ask a program to stop, and so do SIGHUP (its terminal was closed) and
// SIGQUIT. The handlers only note the request; the program looks at it where stopping leaves
// nothing half made behind (between frames, videos or archive entries) and cleans up on its own
// way out.

// Installs the handlers for these signals; SIGHUP and SIGQUIT stay ignored when the program was
// started with them ignored (nohup). Calls interrupted by them are restarted, so that a stop never
// shows as a failed read or write.
void installStopSignals();

// Whether one of these signals arrived since installStopSignals().
bool stopSignalled();
