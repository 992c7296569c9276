// The language server on standard input and output: a reader thread gathers the bytes that
// arrive, the main thread takes whole messages from them, answers, and assembles whenever no
// message waits. Started by the program entry for --lsp.
#pragma once
#include "lsp/LspServer.h"

// Returns the process status: 0 after shutdown and exit, 1 for exit alone or the end of input.
int RunLanguageServer(const Options& options, const CpuBackend& backend, ArgumentReader readArguments);
