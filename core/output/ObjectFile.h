// The object file: Intel hex or Motorola S-records of at most 16 bytes, in one file or one
// file per segment, fed one byte at a time by EmitByte, which also keeps the loaded bytes for
// the memory images. Called by pass two and the back-ends.
#pragma once
#include <cstdint>
#include <string>

struct AssemblyState;
struct Options;
struct SymbolRecord;

void EmitByte(AssemblyState& state, uint8_t byte);
void NewObjectOrigin(AssemblyState& state);
void WriteObjectRecord(AssemblyState& state, bool endRecord);
void FlushObjectRecord(AssemblyState& state);
void BeginObjectOutput(AssemblyState& state);
void SwitchSegmentFile(AssemblyState& state, int segment);
void FinishObjectOutput(AssemblyState& state);
// The segment's own object file (-O): its name without leading dots, ".SEG", placed as every
// output name is (OutputFileName).
std::string SegmentFileName(const Options& options, const SymbolRecord& segment);
// A segment declared and the O switch off: each segment's bytes go to a .SEG file of its own.
bool MultiFileMode(const AssemblyState& state);
