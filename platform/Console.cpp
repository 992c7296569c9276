#include "platform/Console.h"

#include <cstdio>

namespace {
std::string* captureSink = nullptr;
}

void ConsoleWrite(std::string_view text) {
  if (captureSink != nullptr) {
    captureSink->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void ConsoleLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\n");
}

bool ConsoleReadLine(std::string& line) {
  ConsoleFlush();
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
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ConsoleCapture(std::string* sink) { captureSink = sink; }
