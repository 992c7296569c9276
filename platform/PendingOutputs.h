// The files this run is writing and would leave incomplete, removed when the run is
// interrupted (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break), ends on a fatal failure or refuses
// an output. CreateEmpty adds every file it creates or truncates; the run releases them once
// its outputs are complete. Only a regular file this run opened is ever removed, and only
// while its path still names that very file: a device, a FIFO, a socket or the target of a
// link under an output's name stays as it was.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Adds the file just opened for writing under its host path. A file that is not a regular
// file (the null device, a FIFO) is never added. False when the fixed table is full: the file
// is then not removed on an interrupt.
bool AddPendingOutput(std::string_view hostPath, intptr_t handle);
// The host paths of the regular files the run has written and not removed, each once, in the
// order they were last created.
std::vector<std::string> PendingOutputPaths();
// The run's outputs are complete: nothing is removed any more.
void ReleasePendingOutputs();
// Removes every pending output; safe inside a signal handler.
void RemovePendingOutputs();
// Removes the one pending output of that host path (an output the run then refuses to write).
void RemovePendingOutput(std::string_view hostPath);
// From here on an interrupt removes the pending outputs, then ends the program as the host
// ends one stopped by that signal (128 + the signal number in a POSIX shell). Signals that
// were ignored when the program started (a background job, nohup) stay ignored.
void InstallInterruptCleanup();
