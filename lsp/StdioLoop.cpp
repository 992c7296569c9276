#include "lsp/StdioLoop.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lsp/MessageFraming.h"
#include "platform/Console.h"

namespace {

// What the reader thread has received and not yet handed over, shared with the main thread.
struct Inbox {
  std::mutex lock;
  std::condition_variable arrived;
  std::string bytes;
  bool ended = false;
};

void ReadInput(std::shared_ptr<Inbox> inbox) {
  char block[65536];
  for (;;) {
    const long got = ConsoleReadSome(block, sizeof block);
    std::lock_guard<std::mutex> hold(inbox->lock);
    if (got <= 0) {
      inbox->ended = true;
      inbox->arrived.notify_one();
      return;
    }
    inbox->bytes.append(block, static_cast<size_t>(got));
    inbox->arrived.notify_one();
  }
}

void SendOutgoing(LspServer& server, std::string& stray) {
  for (const std::string& body : server.outgoing) ConsoleSendBytes(FrameMessage(body));
  server.outgoing.clear();
  // Lines the assembler core meant for its console (a .COMMAND line's notes) are logged.
  size_t start = 0;
  while (start < stray.size()) {
    size_t end = stray.find('\n', start);
    if (end == std::string::npos) end = stray.size();
    server.log.push_back(std::string(server.service.backend->programName) + " --lsp: console: " +
                         stray.substr(start, end - start));
    start = end + 1;
  }
  stray.clear();
  for (const std::string& line : server.log) std::fprintf(stderr, "%s\n", line.c_str());
  if (!server.log.empty()) std::fflush(stderr);
  server.log.clear();
}

}  // namespace

int RunLanguageServer(const Options& options, const CpuBackend& backend, ArgumentReader readArguments) {
  LspServer server;
  StartServer(server, options, backend, readArguments);
  // Standard output carries the protocol alone.
  std::string stray;
  ConsoleCapture(&stray);
  auto inbox = std::make_shared<Inbox>();
#ifdef __EMSCRIPTEN__
  // A page has no threads: it hands over the whole session at once, read here to its end.
  ReadInput(inbox);
#else
  std::thread(ReadInput, inbox).detach();
#endif
  FrameReader frames;
  for (;;) {
    bool ended = false;
    {
      std::unique_lock<std::mutex> hold(inbox->lock);
      if (inbox->bytes.empty() && !inbox->ended && !WorkPending(server)) {
        inbox->arrived.wait(hold, [&] { return !inbox->bytes.empty() || inbox->ended; });
      }
      frames.pending.append(inbox->bytes);
      inbox->bytes.clear();
      ended = inbox->ended;
    }
    std::string body, note;
    for (;;) {
      const FrameOutcome outcome = TakeFrame(frames, body, note);
      if (outcome == FrameOutcome::NeedMore) break;
      if (outcome == FrameOutcome::Skipped) {
        server.log.push_back(std::string(backend.programName) + " --lsp: " + note);
        continue;
      }
      HandleMessage(server, body);
      SendOutgoing(server, stray);
      if (server.exitRequested) break;
    }
    if (server.exitRequested) break;
    bool waiting;
    {
      std::lock_guard<std::mutex> hold(inbox->lock);
      waiting = !inbox->bytes.empty();
    }
    // Changes that arrived together are assembled together, once nothing more waits.
    if (!waiting) RunPending(server);
    SendOutgoing(server, stray);
    if (ended && !waiting) break;
  }
  SendOutgoing(server, stray);
  ConsoleCapture(nullptr);
  return ExitStatus(server);
}
