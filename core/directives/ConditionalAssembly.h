// Conditional assembly: .IF, .ELSEIF, .ELSE, .ENDIF, .IFDEF and .IFNDEF over the state's stack
// of open blocks, the lines of a branch not taken, and the faults of blocks left open where a
// file ends. Called by the directive dispatch, pass one's line loop and pass two.
#pragma once
#include <cstddef>
#include "core/state/Token.h"

struct AssemblyState;

// The handlers of a line that is assembled (its labels are defined as those of the line).
void AssembleConditional(AssemblyState& state, ExtendedDirective directive);

// What PassUntakenLine found on one line of a branch not taken.
enum class UntakenLine {
  Passed,      // read to its end without being assembled; its diagnostics are queued
  Directive,   // a directive of the block whose branch is skipped: its labels are collected and
               // its word is the current token, to be assembled as any statement
  NoLine,      // the source ended where the line would begin
};
UntakenLine PassUntakenLine(AssemblyState& state);

// A file or an expansion ends: every block opened since the depth it began at is a fault,
// reported after its last line, and is closed.
void CloseBlocksAtFileEnd(AssemblyState& state, size_t depthAtStart);

// Pass two: the record CloseBlocksAtFileEnd writes for each block, listed after the last line.
void ExecuteUnclosedBlockRecord(AssemblyState& state);
