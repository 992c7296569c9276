/*
 * Routes console text to the standard streams or into the string captureSink points at. The text
 * writers test that pointer on every call, while ConsoleReadSome and ConsoleSendBytes ignore it,
 * so protocol bytes still flow during a capture. Reads and writes on the real streams go through
 * PrepareOnce first.
 */
#include "platform/Console.h"

#include <cstdio>

#include "platform/HostSystem.h"

namespace {
// Not owned: the string must outlive the capture, which lasts until ConsoleCapture is called
// again.
std::string* captureSink = nullptr;

// The standard streams carry bytes unchanged; set up before the first console transfer.
void PrepareOnce() {
  // A local static is initialised once, even when a reading thread and a writing thread arrive
  // together.
  static const bool prepared = (PrepareStandardStreams(), true);
  (void)prepared;
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  if (captureSink != nullptr) {
    captureSink->append(text);
    return;
  }
  PrepareOnce();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Captured text keeps '\n' line ends on every host; the real console gets the host's.
void ConsoleLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite(captureSink != nullptr ? std::string_view("\n") : ConsoleLineEnd());
}

bool ConsoleReadLine(std::string& line) {
  ConsoleFlush();
  PrepareOnce();
  line.clear();
  int ch;
  bool any = false;
  while ((ch = std::getchar()) != EOF) {
    any = true;
    if (ch == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line.push_back(static_cast<char>(ch));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without '\n' still returns true; only an end with nothing read returns false.
  return any;
}

void ConsoleFlush() { std::fflush(stdout); }

void ConsoleErrorLine(std::string_view text) {
  if (captureSink != nullptr) {
    captureSink->append(text);
    captureSink->append("\n");
    return;
  }
  ConsoleFlush();
  PrepareOnce();
  std::string_view end = ConsoleLineEnd();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fwrite(end.data(), 1, end.size(), stderr);
  std::fflush(stderr);
}

void ConsoleCapture(std::string* sink) { captureSink = sink; }

long ConsoleReadSome(char* buffer, size_t count) {
  PrepareOnce();
  return ReadStandardInputSome(buffer, count);
}

void ConsoleSendBytes(std::string_view bytes) {
  PrepareOnce();
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}
