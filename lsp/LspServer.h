// The protocol's side of the language server: JSON-RPC messages in, answers and pushed
// diagnostics out, the lifecycle (initialize, shutdown, exit), the capabilities and the
// conversion of positions, over the language service. Knows no transport: the stdio loop (or
// a page's worker) hands it whole message bodies and sends what it leaves in `outgoing`.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "core/state/CpuBackend.h"
#include "core/state/Options.h"
#include "service/LanguageService.h"

// Reads the program's long options (the same text as on its command line) into a copy of the
// options the server started with; "" or what was wrong. Given by the program entry, which
// owns the option table.
using ArgumentReader = std::string (*)(Options& options, const std::vector<std::string>& arguments,
                                       const CpuBackend& backend);

struct LspServer {
  ServiceState service;
  Options startOptions;            // from the command line, before the client's settings
  ArgumentReader readArguments = nullptr;
  bool initialized = false;
  bool shutdownRequested = false;
  bool exitRequested = false;
  std::vector<std::string> outgoing;   // message bodies to send, in order
  std::vector<std::string> log;        // lines for standard error
  std::map<std::string, std::string> uris;   // the URI the client named each path by
};

void StartServer(LspServer& server, const Options& options, const CpuBackend& backend,
                 ArgumentReader readArguments);
void HandleMessage(LspServer& server, std::string_view body);
// The step taken when no message waits: assembles what changed and pushes its diagnostics.
void RunPending(LspServer& server);
// RunPending has work: a change not yet assembled, with the server running.
bool WorkPending(const LspServer& server);
// The process status once the server ends: 0 after shutdown and exit, else 1.
int ExitStatus(const LspServer& server);
