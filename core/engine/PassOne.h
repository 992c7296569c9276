// Pass one: reads the source statement by statement, collects labels, hands each statement
// to a directive or the back-end, and closes every line with its line-end record.
// Called by RunAssembly.
#pragma once

struct AssemblyState;

void RunPassOne(AssemblyState& state);
void SetUpPassOne(AssemblyState& state);
void StartStatement(AssemblyState& state);
void CollectLabel(AssemblyState& state);
void AssembleStatement(AssemblyState& state);
void EndLine(AssemblyState& state);
// The record closing a line's first listing line; written by EndLine, or earlier by the
// first listing break of a data directive.
void WriteLineEndRecord(AssemblyState& state);
void FinishPassOne(AssemblyState& state);
