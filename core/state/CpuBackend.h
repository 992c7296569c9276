// What a processor back-end binds into the shared core: its predefined-symbol rows, the
// pass-one and pass-two entry points, the banner word and the numbering that differs.
// Filled by backends/z80 and backends/i8085; read by the shell, pass one and pass two.
#pragma once
#include <cstdint>

struct AssemblyState;
struct SeedEntry;
struct ReservedWordTable;

// The nineteen directives, in the order of their crossz80 token kinds.
enum class Directive : uint8_t {
  Null, Opdef, Org, Eject, Page, Set, Db, Dw, Drw, Ds, Cset, Cequ, Rs, Segment, Code,
  Command, Equ, End, Title, Count,
};
constexpr int kDirectiveCount = static_cast<int>(Directive::Count);

// The five generic record types numbered differently by the two programs, and the one
// type number that neither writes.
struct GenericRecordNumbers {
  uint8_t deferredListingValue;   // 9 / 12
  uint8_t knownListingValue;      // 10 / 13
  uint8_t unusedType;             // 11 / 14
  uint8_t deferredByte;           // 12 / 9
  uint8_t deferredWordHighFirst;  // 13 / 10
  uint8_t deferredWordLowFirst;   // 14 / 11
};

// The T-states of one instruction: when its condition is met or its branch or repeat is taken,
// and when not (the same for a form without a condition), with its opcode fetches (M1 cycles).
// All 0 for no instruction.
struct InstructionTime {
  uint8_t taken = 0;
  uint8_t notTaken = 0;
  uint8_t fetches = 0;
};

struct CpuBackend {
  const char* programName;        // "crossz80"
  const char* processorWord;      // "Z80"
  const SeedEntry* seedTable;     // processor rows first, then the generic rows
  int seedCount;
  uint8_t directiveKind[kDirectiveCount];
  GenericRecordNumbers records;
  void (*AssembleInstruction)(AssemblyState& state);
  void (*CompleteCpuRecord)(AssemblyState& state);
  // The perfect hash over the rows no source can redefine; none, for a back-end without one.
  const ReservedWordTable* reservedWords = nullptr;
  // The token kinds of the names that stand as operands (registers, conditions), from first
  // to last in each range, for the editor's completion; the other processor names are
  // mnemonics.
  uint8_t operandKinds[2][2] = {};
  // Instruction times: from the bytes of an instruction, and from the records pass one wrote
  // for it; the words of --cycles for the plain table and, where the processor has one, for
  // the table with a wait state in each opcode fetch.
  InstructionTime (*TimeOfBytes)(const uint8_t* bytes, int count) = nullptr;
  InstructionTime (*TimeOfRecords)(const AssemblyState& state, const uint8_t* records,
                                   int count) = nullptr;
  const char* cycleTables[2] = {};
};
