// The 8085 instruction families: the encoding table read by pass one and the completion of
// the back-end's deferred-operand records in pass two. Bound by kI8085Backend.
#pragma once
#include <cstdint>

struct AssemblyState;

enum class I8085Family : uint8_t {
  Implied, Move, MoveImmediate, RegisterArithmetic, Increment, ByteOperand, WordOperand,
  LoadPairImmediate, Pair, Restart,
};

// For the pair forms the opcode field indexes kI8085PairOpcodes.
struct I8085Instruction {
  uint8_t kind;
  I8085Family family;
  uint8_t opcode;
};

// Opcodes by pair operand B, D, H, SP, PSW; 0 where the operand is not allowed.
struct I8085PairOpcodes {
  uint8_t byPair[5];
};

namespace I8085Record {
enum : uint8_t { ImmediateByte = 30, ImmediateWord = 32, Restart = 36 };
}

// The 80 documented rows in kind order from ACI, then the ten undocumented from ARHL.
constexpr int kI8085DocumentedCount = 80;
constexpr int kI8085InstructionCount = 90;
extern const I8085Instruction kI8085Instructions[kI8085InstructionCount];
extern const I8085PairOpcodes kI8085PairOpcodes[];

// The register number of a token kind A to M, or -1.
int I8085RegisterNumber(uint8_t kind);
// The index of a pair operand B, D, H, SP, PSW (BC, DE, HL share the kinds), or -1.
int I8085PairIndex(uint8_t kind);

void AssembleI8085Instruction(AssemblyState& state);
void CompleteI8085Record(AssemblyState& state);
