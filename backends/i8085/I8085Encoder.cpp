/*
 * Turns one 8085 statement into code bytes in pass one and finishes in pass two what pass one
 * could not evaluate. AssembleI8085Instruction finds the table row of the mnemonic's token kind,
 * and the row's family decides which operands are read and how the opcode is built. An accepted
 * form moves the location counter by its full length, then puts either literal bytes or a record
 * (type and opcode) on the code stream. CompleteI8085Record takes up such a record later,
 * evaluates the operand and emits as many bytes as pass one counted, so the addresses already
 * given out still hold.
 */
#include "backends/i8085/I8085Encoder.h"

#include "backends/i8085/I8085Symbols.h"
#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/directives/DirectiveDispatch.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ObjectFile.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

namespace K = I8085Kind;
using F = I8085Family;

constexpr uint8_t kImproperElement = 17;
constexpr uint8_t kCommaExpected = 19;
constexpr uint8_t kOutOfRange = 36;

// Pair-table rows, referred to by the opcode field of the pair forms.
enum : uint8_t { PairLxi, PairStax, PairLdax, PairPush, PairPop, PairDad, PairInx, PairDcx };

// The three-bit register numbers used inside opcodes, indexed by kind minus RegA. A has the lowest
// kind but the number 7, so subtraction alone would not do.
constexpr uint8_t kRegisterNumbers[] = {7, 0, 1, 2, 3, 4, 5, 6};  // kinds A, B, C, D, E, H, L, M

}  // namespace

// The row order must match the Pair enumeration, because a pair instruction's opcode field is used
// directly as the index. Zero can stand for a refused operand since 00 is NOP and no pair form
// encodes to it. Example: LXI SP reads row 0, column 3, giving 31.
const I8085PairOpcodes kI8085PairOpcodes[] = {
    //  B     D     H     SP    PSW
    {{0x01, 0x11, 0x21, 0x31, 0x00}},  // LXI
    {{0x02, 0x12, 0x00, 0x00, 0x00}},  // STAX
    {{0x0A, 0x1A, 0x00, 0x00, 0x00}},  // LDAX
    {{0xC5, 0xD5, 0xE5, 0x00, 0xF5}},  // PUSH
    {{0xC1, 0xD1, 0xE1, 0x00, 0xF1}},  // POP
    {{0x09, 0x19, 0x29, 0x39, 0x00}},  // DAD
    {{0x03, 0x13, 0x23, 0x33, 0x00}},  // INX
    {{0x0B, 0x1B, 0x2B, 0x3B, 0x00}},  // DCX
};

// In token-kind order, so a mnemonic's row is at its kind minus 67.
constexpr I8085Instruction kI8085Instructions[kI8085InstructionCount] = {
    {K::Aci, F::ByteOperand, 0xCE},       {K::Adc, F::RegisterArithmetic, 0x88},
    {K::Add, F::RegisterArithmetic, 0x80}, {K::Adi, F::ByteOperand, 0xC6},
    {K::Ana, F::RegisterArithmetic, 0xA0}, {K::Ani, F::ByteOperand, 0xE6},
    {K::Call, F::WordOperand, 0xCD},      {K::Cc, F::WordOperand, 0xDC},
    {K::Cm, F::WordOperand, 0xFC},        {K::Cma, F::Implied, 0x2F},
    {K::Cmc, F::Implied, 0x3F},           {K::Cmp, F::RegisterArithmetic, 0xB8},
    {K::Cnc, F::WordOperand, 0xD4},       {K::Cnz, F::WordOperand, 0xC4},
    {K::Cp, F::WordOperand, 0xF4},        {K::Cpe, F::WordOperand, 0xEC},
    {K::Cpi, F::ByteOperand, 0xFE},       {K::Cpo, F::WordOperand, 0xE4},
    {K::Cz, F::WordOperand, 0xCC},        {K::Daa, F::Implied, 0x27},
    {K::Dad, F::Pair, PairDad},           {K::Dcr, F::Increment, 0x05},
    {K::Dcx, F::Pair, PairDcx},           {K::Di, F::Implied, 0xF3},
    {K::Ei, F::Implied, 0xFB},            {K::Hlt, F::Implied, 0x76},
    {K::In, F::ByteOperand, 0xDB},        {K::Inr, F::Increment, 0x04},
    {K::Inx, F::Pair, PairInx},           {K::Jc, F::WordOperand, 0xDA},
    {K::Jm, F::WordOperand, 0xFA},        {K::Jmp, F::WordOperand, 0xC3},
    {K::Jnc, F::WordOperand, 0xD2},       {K::Jnz, F::WordOperand, 0xC2},
    {K::Jp, F::WordOperand, 0xF2},        {K::Jpe, F::WordOperand, 0xEA},
    {K::Jpo, F::WordOperand, 0xE2},       {K::Jz, F::WordOperand, 0xCA},
    {K::Lda, F::WordOperand, 0x3A},       {K::Ldax, F::Pair, PairLdax},
    {K::Lhld, F::WordOperand, 0x2A},      {K::Lxi, F::LoadPairImmediate, PairLxi},
    {K::Mov, F::Move, 0x40},              {K::Mvi, F::MoveImmediate, 0x06},
    {K::Nop, F::Implied, 0x00},           {K::Ora, F::RegisterArithmetic, 0xB0},
    {K::Ori, F::ByteOperand, 0xF6},       {K::Out, F::ByteOperand, 0xD3},
    {K::Pchl, F::Implied, 0xE9},          {K::Pop, F::Pair, PairPop},
    {K::Push, F::Pair, PairPush},         {K::Ral, F::Implied, 0x17},
    {K::Rar, F::Implied, 0x1F},           {K::Rc, F::Implied, 0xD8},
    {K::Ret, F::Implied, 0xC9},           {K::Rim, F::Implied, 0x20},
    {K::Rlc, F::Implied, 0x07},           {K::Rm, F::Implied, 0xF8},
    {K::Rnc, F::Implied, 0xD0},           {K::Rnz, F::Implied, 0xC0},
    {K::Rp, F::Implied, 0xF0},            {K::Rpe, F::Implied, 0xE8},
    {K::Rpo, F::Implied, 0xE0},           {K::Rrc, F::Implied, 0x0F},
    {K::Rst, F::Restart, 0xC7},           {K::Rz, F::Implied, 0xC8},
    {K::Sbb, F::RegisterArithmetic, 0x98}, {K::Sbi, F::ByteOperand, 0xDE},
    {K::Shld, F::WordOperand, 0x22},      {K::Sim, F::Implied, 0x30},
    {K::Sphl, F::Implied, 0xF9},          {K::Sta, F::WordOperand, 0x32},
    {K::Stax, F::Pair, PairStax},         {K::Stc, F::Implied, 0x37},
    {K::Sub, F::RegisterArithmetic, 0x90}, {K::Sui, F::ByteOperand, 0xD6},
    {K::Xchg, F::Implied, 0xEB},          {K::Xra, F::RegisterArithmetic, 0xA8},
    {K::Xri, F::ByteOperand, 0xEE},       {K::Xthl, F::Implied, 0xE3},
    // The instructions Intel never published.
    {K::Arhl, F::Implied, 0x10},          {K::Dsub, F::Implied, 0x08},
    {K::Jk, F::WordOperand, 0xFD},        {K::Jnk, F::WordOperand, 0xDD},
    {K::Ldhi, F::ByteOperand, 0x28},      {K::Ldsi, F::ByteOperand, 0x38},
    {K::Lhlx, F::Implied, 0xED},          {K::Rdel, F::Implied, 0x18},
    {K::Rstv, F::Implied, 0xCB},          {K::Shlx, F::Implied, 0xD9},
};

namespace {

// The kind of row i: the documented rows from ACI, the undocumented ones from ARHL.
constexpr int KindOfRow(int i) {
  // Row 79 gives 67 + 79 = 146, XTHL; row 80 gives 157, ARHL. The kinds between them, 147 to 156,
  // are the register and pair names.
  return i < kI8085DocumentedCount ? K::Aci + i : K::Arhl + (i - kI8085DocumentedCount);
}

// Checked at compile time by the static_assert below. Rows are found by arithmetic and not by
// search, so a row out of place would give a mnemonic another one's opcode without any message.
constexpr bool RowsFollowKindOrder() {
  for (int i = 0; i < kI8085InstructionCount; ++i)
    if (kI8085Instructions[i].kind != KindOfRow(i)) return false;
  return true;
}

// The row of a mnemonic kind, or nullptr for a register or pair name.
const I8085Instruction* InstructionOfKind(uint8_t kind) {
  // The range test is not enough for register names: B is kind 148, which gives row 81, inside the
  // table. KindOfRow(81) is 158, and that mismatch turns B away. Kinds below 67 give a negative
  // row.
  int row = kind >= K::Arhl ? kind - K::Arhl + kI8085DocumentedCount : kind - K::Aci;
  if (row < 0 || row >= kI8085InstructionCount || KindOfRow(row) != kind) return nullptr;
  return &kI8085Instructions[row];
}

// The counter wraps at 16 bits: FFFF plus 1 is 0000.
void Advance(AssemblyState& state, uint16_t length) {
  state.passOne.locationCounter = static_cast<uint16_t>(state.passOne.locationCounter + length);
}

void LiteralByte(AssemblyState& state, uint8_t byte) { StreamLiteral(state, &byte, 1); }

// The record holds no operand value. CompleteI8085Record gets that from EvaluateNext and then
// reads the opcode from the stream, so the type must be written first and the opcode directly
// after it.
void CpuRecord(AssemblyState& state, uint8_t type, uint8_t opcode) {
  StreamPut(state, type);
  StreamPut(state, opcode);
}

// Callers that return with this have not yet moved the counter or written to the stream, so a
// refused operand adds no bytes here. MOV M,M is the exception: it is reported and then encoded.
void Reject(AssemblyState& state) { QueueDiagnostic(state, kImproperElement, state.column); }

// A byte may be written as unsigned or as negative: 255 and -1 both end up as FF. The lower limit
// is -256, whose low byte is 00.
bool ByteInRange(int16_t value) { return value >= -256 && value <= 255; }

// The comma between two operands: a missing one is reported and the token is kept.
void ExpectComma(AssemblyState& state) {
  // Because the token is kept, "MOV A B" is reported for its comma and still encoded, as 78.
  if (state.token.kind == TokenKind::Comma)
    NextToken(state);
  else
    QueueDiagnostic(state, kCommaExpected, state.column);
}

// Also used by MVI, which passes an opcode with the register already in it. An out-of-range value
// is reported but its low byte is still written: 300 is 012C, so the operand byte is 2C.
void ByteOperand(AssemblyState& state, uint8_t opcode) {
  // The length is added whether or not the value is known, since the addresses of later statements
  // cannot wait for pass two.
  Advance(state, 2);
  ParsedExpression n = ParseExpression(state);
  if (n.evaluated) {
    const uint8_t bytes[2] = {opcode, static_cast<uint8_t>(n.value & 0xFF)};
    StreamLiteral(state, bytes, 2);
    if (!ByteInRange(n.value)) QueueDiagnostic(state, kOutOfRange, state.column);
  } else {
    // The range check is left to pass two here, as there is no value to test yet.
    CpuRecord(state, I8085Record::ImmediateByte, opcode);
  }
}

// The low byte goes first, as the 8085 expects: JMP with 1234 hex becomes C3 34 12. There is no
// range check because the operand fills the whole word; -1 is written as FF FF.
void WordOperand(AssemblyState& state, uint8_t opcode) {
  Advance(state, 3);
  ParsedExpression nn = ParseExpression(state);
  if (nn.evaluated) {
    const uint16_t word = static_cast<uint16_t>(nn.value);
    const uint8_t bytes[3] = {opcode, static_cast<uint8_t>(word & 0xFF),
                              static_cast<uint8_t>(word >> 8)};
    StreamLiteral(state, bytes, 3);
  } else {
    CpuRecord(state, I8085Record::ImmediateWord, opcode);
  }
}

// Both registers are read and checked before the counter moves, so a bad source leaves nothing
// half written. The opcode base 40 is stated here; the row's opcode field is not passed in.
void Move(AssemblyState& state) {
  const int r = I8085RegisterNumber(state.token.kind);
  if (r < 0) return Reject(state);
  NextToken(state);
  ExpectComma(state);
  const int source = I8085RegisterNumber(state.token.kind);
  if (source < 0) return Reject(state);
  // MOV M,M is the HLT opcode; it is still written so the addresses stay as the user counted.
  if (r == 6 && source == 6) Reject(state);
  Advance(state, 1);
  // The destination goes in bits 3 to 5 and the source in bits 0 to 2: MOV C,A is 40 + 08 + 07 =
  // 4F.
  LiteralByte(state, static_cast<uint8_t>(0x40 + 8 * r + source));
  NextToken(state);
}

// The register goes in bits 3 to 5, so MVI A has the opcode 06 + 38 = 3E. ByteOperand then handles
// the length, the value and a possible record.
void MoveImmediate(AssemblyState& state) {
  const int r = I8085RegisterNumber(state.token.kind);
  if (r < 0) return Reject(state);
  NextToken(state);
  ExpectComma(state);
  ByteOperand(state, static_cast<uint8_t>(0x06 + 8 * r));
}

// The number is cut to three bits so that a wrong one still yields a restart opcode: RST 9 is
// reported and written as C7 + 8 = CF.
void Restart(AssemblyState& state) {
  Advance(state, 1);
  ParsedExpression n = ParseExpression(state);
  if (n.evaluated) {
    LiteralByte(state, static_cast<uint8_t>(0xC7 + 8 * (n.value & 7)));
    if (n.value < 0 || n.value > 7) QueueDiagnostic(state, kOutOfRange, state.column);
  } else {
    CpuRecord(state, I8085Record::Restart, 0xC7);
  }
}

}  // namespace

static_assert(RowsFollowKindOrder(), "instruction rows must follow the token kinds");

// SP and PSW lie above M in the kinds and give -1, so they are refused wherever a single register
// is wanted.
int I8085RegisterNumber(uint8_t kind) {
  if (kind < K::RegA || kind > K::RegM) return -1;
  return kRegisterNumbers[kind - K::RegA];
}

// The result is the column in I8085PairOpcodes. A switch is needed because the kinds of single
// registers such as C and E lie between those of the pairs.
int I8085PairIndex(uint8_t kind) {
  switch (kind) {
    case K::RegB: return 0;
    case K::RegD: return 1;
    case K::RegH: return 2;
    case K::RegSp: return 3;
    case K::RegPsw: return 4;
    default: return -1;
  }
}

// Expects the operation word to be the current token. Labels are handled before a family moves the
// location counter, while it still stands at the instruction's first byte. A register or pair name
// is passed on before DefineLabels is reached here.
void AssembleI8085Instruction(AssemblyState& state) {
  const uint8_t kind = state.token.kind;
  // A register or pair name in the operation field names no instruction; like any unknown
  // word it still defines its labels and keeps the user's addresses with three zero bytes.
  const I8085Instruction* instruction = InstructionOfKind(kind);
  if (instruction == nullptr) return UndefinedOpcode(state);
  const I8085Instruction& row = *instruction;
  DefineLabels(state, true, false);
  // The families with operands test the current token at once, so they need the mnemonic stepped
  // over first. Implied forms step over it after writing their byte.
  if (row.family != F::Implied) NextToken(state);
  switch (row.family) {
    case F::Implied:
      Advance(state, 1);
      LiteralByte(state, row.opcode);
      NextToken(state);
      break;
    case F::Move:
      Move(state);
      break;
    case F::MoveImmediate:
      MoveImmediate(state);
      break;
    case F::RegisterArithmetic: {
      const int r = I8085RegisterNumber(state.token.kind);
      if (r < 0) return Reject(state);
      Advance(state, 1);
      // The register number sits in the low three bits: ADD M is 80 + 6 = 86.
      LiteralByte(state, static_cast<uint8_t>(row.opcode + r));
      NextToken(state);
      break;
    }
    case F::Increment: {
      const int r = I8085RegisterNumber(state.token.kind);
      if (r < 0) return Reject(state);
      NextToken(state);
      Advance(state, 1);
      // INR and DCR hold the register in bits 3 to 5, unlike the arithmetic forms: INR A is 04 +
      // 38 = 3C.
      LiteralByte(state, static_cast<uint8_t>(row.opcode + 8 * r));
      break;
    }
    case F::ByteOperand:
      ByteOperand(state, row.opcode);
      break;
    case F::WordOperand:
      WordOperand(state, row.opcode);
      break;
    case F::LoadPairImmediate: {
      const int pair = I8085PairIndex(state.token.kind);
      // The sign test comes first so that -1 is not used as a column. Both failures then meet in
      // opcode 0: a token that is no pair, and a pair this row does not allow.
      const uint8_t opcode = pair < 0 ? 0 : kI8085PairOpcodes[row.opcode].byPair[pair];
      if (opcode == 0) return Reject(state);
      NextToken(state);
      ExpectComma(state);
      WordOperand(state, opcode);
      break;
    }
    case F::Pair: {
      const int pair = I8085PairIndex(state.token.kind);
      // The same lookup as for LXI, with no operand after the pair. PUSH PSW finds F5, while PUSH
      // SP finds 0 and is refused.
      const uint8_t opcode = pair < 0 ? 0 : kI8085PairOpcodes[row.opcode].byPair[pair];
      if (opcode == 0) return Reject(state);
      Advance(state, 1);
      LiteralByte(state, opcode);
      NextToken(state);
      break;
    }
    case F::Restart:
      Restart(state);
      break;
  }
}

// Expects the record type in recordByte, already taken from the stream, so the opcode is the next
// stream byte. Each known record reads exactly that one byte; reading more or fewer would make
// later bytes be taken for the wrong thing. Diagnostics are queued with column 0, as the record
// carries no source column.
void CompleteI8085Record(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  switch (two.recordByte) {
    case I8085Record::ImmediateByte: {
      // The low byte is emitted even if the check fails, as in pass one, so the instruction keeps
      // its two bytes.
      two.exprValue = EvaluateNext(state);
      if (!ByteInRange(two.exprValue)) QueueDiagnostic(state, kOutOfRange, 0);
      const uint8_t opcode = StreamGet(state);
      EmitByte(state, opcode);
      EmitByte(state, static_cast<uint8_t>(two.exprValue & 0xFF));
      break;
    }
    case I8085Record::ImmediateWord: {
      two.exprValue = EvaluateNext(state);
      const uint16_t word = static_cast<uint16_t>(two.exprValue);
      const uint8_t opcode = StreamGet(state);
      EmitByte(state, opcode);
      EmitByte(state, static_cast<uint8_t>(word & 0xFF));
      EmitByte(state, static_cast<uint8_t>(word >> 8));
      break;
    }
    case I8085Record::Restart: {
      two.exprValue = EvaluateNext(state);
      if (two.exprValue < 0 || two.exprValue > 7) QueueDiagnostic(state, kOutOfRange, 0);
      // For a deferred RST 9 the sum is C7 + 48 = 10F, cut to the byte 0F, where pass one would
      // have written CF.
      const uint8_t base = StreamGet(state);
      // Unlike pass one, the number is not reduced: a bad restart shows its full value.
      EmitByte(state, static_cast<uint8_t>(base + 8 * two.exprValue));
      break;
    }
    default:
      // The next stream byte is read as a record type again.
      ConsoleLine("assembler failure");
      break;
  }
}
