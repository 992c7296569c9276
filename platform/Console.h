// Host stand-in for the DOS console: buffered standard output with the host's line ends and
// one-line reads from standard input. Used by the shell, the diagnostics and the pass drivers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

void ConsoleWrite(std::string_view text);
void ConsoleLine(std::string_view text);          // text and a line end
bool ConsoleReadLine(std::string& line);          // false at the end of standard input
void ConsoleFlush();
// One line on standard error, after the pending standard output (editor diagnostics and the
// shell's refusals); captured with the rest while a capture is set.
void ConsoleErrorLine(std::string_view text);
// The protocol's side of standard input and output, for a program that speaks a protocol
// there (the language server): the bytes standard input holds now (waiting while it holds
// none; 0 at its end), and bytes written to standard output unchanged and at once, whatever
// capture is set.
long ConsoleReadSome(char* buffer, size_t count);
void ConsoleSendBytes(std::string_view bytes);
// Redirects console output into a string (tests and the fuzzer); nullptr restores stdout.
void ConsoleCapture(std::string* sink);
