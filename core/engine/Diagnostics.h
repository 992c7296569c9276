// Diagnostics: the queue of the current line, the 56-entry message table, and the pass-one
// and pass-two reports on the console and in the listing. Used by every subsystem.
#pragma once
#include <cstdint>
#include <string_view>

struct AssemblyState;

constexpr int kMessageCount = 56;

// The table row: its first character is the class, 'E' or 'W', then the text.
std::string_view MessageRow(int code);
std::string_view MessageText(int code);
char MessageClass(int code);

void QueueDiagnostic(AssemblyState& state, uint8_t code, uint8_t column);
// Queues at the reader's column as it stands now.
void QueueDiagnosticHere(AssemblyState& state, uint8_t code);
void ReportPassOneDiagnostics(AssemblyState& state);
void ListDiagnostics(AssemblyState& state);
