// Diagnostics: the queue of the current line, the numbered message table, and the console
// lines of a diagnostic found in pass one or in pass two. Queued by every layer above; pass
// one carries the queue into the record stream, the listing lists it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct AssemblyState;
struct QueuedDiagnostic;

// The numbers from 57 on are the diagnostics added after the original table, in ranges by
// subject; a number of no row has empty text.
constexpr int kMessageCount = 95;

// The table row: its first character is the class, 'E' or 'W', then the text.
std::string_view MessageRow(int code);
std::string_view MessageText(int code);
char MessageClass(int code);

void QueueDiagnostic(AssemblyState& state, uint8_t code, uint8_t column);
// The same with the column's unwrapped value known (pass two, from the expression list).
void QueueDiagnosticWide(AssemblyState& state, uint8_t code, uint8_t column,
                         uint32_t wideColumn);
// Queues with no position (no caret), also on a line longer than 255 characters, where a
// column of 0 could be one of 256 that wrapped.
void QueueDiagnosticWithoutColumn(AssemblyState& state, uint8_t code);
// Queues with a text shown after the message (the file a directive names).
void QueueNotedDiagnostic(AssemblyState& state, uint8_t code, uint8_t column, std::string note);
// The message of a queued diagnostic (pass two having added 128 to carried ones), followed by
// its note, if any.
std::string DiagnosticText(const AssemblyState& state, const QueuedDiagnostic& entry);
// Queues at the reader's column as it stands now.
void QueueDiagnosticHere(AssemblyState& state, uint8_t code);
// Queues with no position, with a place in the source as its note (where a block began).
void QueueDiagnosticNamingPlace(AssemblyState& state, uint8_t code, std::string place);
// The console line of one diagnostic as pass one finds it and as pass two finds it, or with
// --diagnostic-format its editor line on standard error in place of it.
void ShowPassOneDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry);
void ShowPassTwoDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry);
void ReportLossOfSync();   // a record pass one could not have written
