/*
 * Turns deferred CPU records into final bytes once their operands can be evaluated. The record
 * type is already in passTwo.recordByte; each known case takes its operand from the expression
 * list with EvaluateNext and, except for the interrupt mode, its opcode bytes from the code
 * stream. Both sources are sequential, so a case has to consume exactly what pass one wrote, in
 * the same order. A failed range check queues a diagnostic and the bytes are still emitted, which
 * keeps the instruction's length.
 */
#include "backends/z80/Z80Records.h"

#include "backends/z80/Z80Tables.h"
#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/output/ObjectFile.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

bool Outside(int16_t value, int low, int high) { return value < low || value > high; }

// Masking takes the low byte of a negative or wide value: -2 becomes FEh.
void Emit(AssemblyState& state, int byte) { EmitByte(state, static_cast<uint8_t>(byte & 0xFF)); }

void EmitStreamByte(AssemblyState& state) { Emit(state, StreamGet(state)); }

void Check(AssemblyState& state, int16_t value, const Z80ByteCheck& check) {
  // The records hold no source column, so 0 is passed.
  if (Outside(value, check.low, check.high)) QueueDiagnostic(state, check.code, 0);
}

void CheckDisplacement(AssemblyState& state, int16_t d) { Check(state, d, kDisplacementCheck); }

// Records 30, 31 and 37: the operand is checked before the opcode is read from the stream.
void CompleteCheckedByte(AssemblyState& state, const Z80ByteCheck& check) {
  int16_t v = EvaluateNext(state);
  Check(state, v, check);
  EmitStreamByte(state);
  Emit(state, v);
}

void CheckBit(AssemblyState& state, int16_t b) {
  if (Outside(b, 0, 7)) QueueDiagnostic(state, Z80Diagnostic::OutOfRange, 0);
}

// A mode outside 0 to 2 falls back to the byte for mode 0, so the table is not indexed out of
// bounds and the instruction stays two bytes long.
uint8_t InterruptModeByte(AssemblyState& state, int16_t mode) {
  if (mode >= 0 && mode <= 2) return kInterruptModeBytes[mode];
  QueueDiagnostic(state, Z80Diagnostic::ModeRange, 0);
  return kInterruptModeBytes[0];
}

}  // namespace

void Z80CompleteCpuRecord(AssemblyState& state) {
  switch (state.passTwo.recordByte) {
    case Z80Record::ImmediateByte: CompleteCheckedByte(state, kImmediateCheck); break;
    case Z80Record::PortByte: CompleteCheckedByte(state, kPortCheck); break;
    case Z80Record::Displacement: CompleteCheckedByte(state, kDisplacementCheck); break;
    case Z80Record::ImmediateWord: {
      uint16_t v = static_cast<uint16_t>(EvaluateNext(state));
      EmitStreamByte(state);
      // Low byte first: 1234h goes out as 34h, 12h.
      Emit(state, v);
      Emit(state, v >> 8);
      break;
    }
    case Z80Record::Restart: {
      uint16_t v = static_cast<uint16_t>(EvaluateNext(state));
      if (!IsRestartAddress(v)) QueueDiagnostic(state, Z80Diagnostic::OutOfRange, 0);
      // The payload is the base opcode. Masking keeps an improper address from changing bits
      // outside the restart field.
      Emit(state, (v & Z80Op::RestartBits) + StreamGet(state));
      break;
    }
    case Z80Record::InterruptMode: {
      int16_t v = EvaluateNext(state);
      Emit(state, kPrefixEd);
      Emit(state, InterruptModeByte(state, v));
      break;
    }
    case Z80Record::PairDisplacement: {
      int16_t d = EvaluateNext(state);
      CheckDisplacement(state, d);
      EmitStreamByte(state);
      EmitStreamByte(state);
      Emit(state, d);
      break;
    }
    case Z80Record::RelativeJump: {
      uint16_t target = static_cast<uint16_t>(EvaluateNext(state));
      // A jump to itself at 100h leaves location at 101h, so the offset is 100h - 101h - 1 = -2.
      // The 16-bit subtraction wraps, so a jump at FFFEh to 5 gives +5.
      EmitStreamByte(state);
      // location now stands on the offset byte; the offset counts from the byte after it.
      int16_t e = static_cast<int16_t>(static_cast<uint16_t>(target - state.passTwo.location - 1));
      CheckDisplacement(state, e);
      Emit(state, e);
      break;
    }
    case Z80Record::BitNumber: {
      int16_t b = EvaluateNext(state);
      CheckBit(state, b);
      // The bit number sits in bits 3 to 5: bit 3 adds 24. After the diagnostic, 9 is encoded as
      // 1.
      Emit(state, StreamGet(state) + 8 * (b & 7));
      break;
    }
    case Z80Record::IndexedBit: {
      // b was parsed before d, so it comes off the list first, although its opcode byte is emitted
      // after d.
      int16_t b = EvaluateNext(state);
      int16_t d = EvaluateNext(state);
      CheckDisplacement(state, d);
      EmitStreamByte(state);
      EmitStreamByte(state);
      Emit(state, d);
      CheckBit(state, b);
      Emit(state, StreamGet(state) + 8 * (b & 7));
      break;
    }
    case Z80Record::ZeroOperand: {
      if (EvaluateNext(state) != 0) QueueDiagnostic(state, Z80Diagnostic::OutOfRange, 0);
      EmitStreamByte(state);
      break;
    }
    default:
      // Pass one never writes this type, so its payload length is unknown; the stream is
      // read on from the next byte.
      ConsoleLine("assembler failure");
      break;
  }
}
