// The files this run is writing and would leave incomplete, removed when the run is
// interrupted (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break) or ends on a fatal failure.
// CreateEmpty adds every file it creates; the run releases them once its outputs are complete.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Adds a file by its host path. False when the fixed table is full: the file is then not
// removed on an interrupt.
bool AddPendingOutput(std::string_view hostPath);
// The host paths of the pending outputs, in the order they were created.
std::vector<std::string> PendingOutputPaths();
// The run's outputs are complete: nothing is removed any more.
void ReleasePendingOutputs();
// Removes every pending output; safe inside a signal handler.
void RemovePendingOutputs();
// From here on an interrupt removes the pending outputs, then ends the program as the host
// ends one stopped by that signal (128 + the signal number in a POSIX shell). Signals that
// were ignored when the program started (a background job, nohup) stay ignored.
void InstallInterruptCleanup();
