// The object file: Intel hex or Motorola S-records of at most 16 bytes, in one file or one
// file per segment, fed one byte at a time by EmitByte. Called by pass two and the back-ends.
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
