// Pass one: reads the source statement by statement, collects labels, hands each statement
// to a directive or the back-end, and closes every line with its line-end record.
// Called by RunAssembly.
#pragma once

struct AssemblyState;

void RunPassOne(AssemblyState& state);
void SetUpPassOne(AssemblyState& state);
void StartStatement(AssemblyState& state);
void AssembleStatement(AssemblyState& state);
// Shows the line's diagnostics on the console and carries them to pass two in the stream.
void ReportPassOneDiagnostics(AssemblyState& state);
void EndLine(AssemblyState& state);
void FinishPassOne(AssemblyState& state);
