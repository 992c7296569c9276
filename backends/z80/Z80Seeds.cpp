/*
 * Builds crossz80's predefined symbols at compile time, each row pairing a token kind with a
 * 16-bit value. The kind leads pass one to a family, while the value carries what goes into the
 * opcode: a register or pair number, a condition code or an index prefix. The same rows then feed
 * BuildReservedWordTable, and kZ80Backend hands both tables to the core. Kinds are written as
 * numbers, so they must stay in step with Z80Kind and with the directive order listed in the
 * back-end.
 */
#include "backends/z80/Z80Seeds.h"

#include "core/state/Options.h"

namespace {

// The reference to an array of nine characters accepts only literals of exactly eight characters
// plus the terminator, so a name with missing or extra padding does not compile. The value ends up
// in encodings: D has 2, and the 06+8r form of LD D,n gives 06 + 16 = 16H. C holds 1, its register
// number; as a condition it is 3, which ConditionCode supplies.
constexpr SeedEntry Row(const char (&name)[9], uint8_t kind, uint16_t value,
                        bool redefinable = false, uint8_t level = 1) {
  // The value is split low byte first. IXH's 0xDD04 becomes 04, the number of H, and DD, the IX
  // prefix, while IX itself keeps its prefix DD in the low byte with a high byte of 0. Code that
  // reads a prefix must therefore know which of the two kinds of row it has.
  SeedEntry row{8, {}, kind, static_cast<uint8_t>(redefinable ? 1 : 0), 2,
                static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8), level};
  // Copies the eight name characters and leaves out the terminator; the blanks or dots that fill a
  // short name come from the literal itself.
  for (int i = 0; i < 8; ++i) row.name[i] = name[i];
  return row;
}

// A directive beyond the original nineteen: one kind for all, the value says which.
constexpr SeedEntry Extended(const char (&name)[9], ExtendedDirective directive) {
  // The directive number travels as the row's value, and since the kind is common to all rows
  // built here, it alone tells .REPT from .IRP.
  return Row(name, TokenKind::ExtendedDirective, static_cast<uint16_t>(directive));
}

// A name of the undocumented instructions: seeded only where their level is accepted.
constexpr SeedEntry Undocumented(const char (&name)[9], uint8_t kind, uint16_t value) {
  // Only the level differs from a documented row. It has to be passed explicitly, because Row's
  // default of 1 would seed SLL or IXH as an ordinary name.
  return Row(name, kind, value, false, kUndocumentedLevel);
}

}  // namespace

// Names are blank-padded to eight characters; AND, OR and XOR as mnemonics carry dots in
// positions 4 to 8 so that no source identifier can reach them except through pass one.
constexpr SeedEntry kZ80SeedTable[kZ80SeedCount] = {
    Row("ADC     ", 91, 0),  Row("ADD     ", 92, 0),  Row("AND.....", 93, 0),
    Row("BIT     ", 94, 0),  Row("CALL    ", 95, 0),  Row("CCF     ", 96, 0),
    Row("CP      ", 97, 0),  Row("CPD     ", 98, 0),  Row("CPDR    ", 99, 0),
    Row("CPI     ", 100, 0), Row("CPIR    ", 101, 0), Row("CPL     ", 102, 0),
    Row("DAA     ", 103, 0), Row("DEC     ", 104, 0), Row("DI      ", 105, 0),
    Row("DJNZ    ", 106, 0), Row("EI      ", 107, 0), Row("EX      ", 108, 0),
    Row("EXX     ", 109, 0), Row("HALT    ", 110, 0), Row("IM      ", 111, 0),
    Row("IN      ", 112, 0), Row("INC     ", 113, 0), Row("IND     ", 114, 0),
    Row("INDR    ", 115, 0), Row("INI     ", 116, 0), Row("INIR    ", 117, 0),
    Row("JP      ", 118, 0), Row("JR      ", 119, 0), Row("LD      ", 120, 0),
    Row("LDD     ", 121, 0), Row("LDDR    ", 122, 0), Row("LDI     ", 123, 0),
    Row("LDIR    ", 124, 0), Row("NEG     ", 125, 0), Row("NOP     ", 126, 0),
    Row("OR .....", 127, 0), Row("OTDR    ", 128, 0), Row("OTIR    ", 129, 0),
    Row("OUT     ", 130, 0), Row("OUTD    ", 131, 0), Row("OUTI    ", 132, 0),
    Row("POP     ", 133, 0), Row("PUSH    ", 134, 0), Row("RES     ", 135, 0),
    Row("RET     ", 136, 0), Row("RETI    ", 137, 0), Row("RETN    ", 138, 0),
    Row("RL      ", 139, 0), Row("RLA     ", 140, 0), Row("RLC     ", 141, 0),
    Row("RLCA    ", 142, 0), Row("RLD     ", 143, 0), Row("RR      ", 144, 0),
    Row("RRA     ", 145, 0), Row("RRC     ", 146, 0), Row("RRCA    ", 147, 0),
    Row("RRD     ", 148, 0), Row("RST     ", 149, 0), Row("SBC     ", 150, 0),
    Row("SCF     ", 151, 0), Row("SET     ", 152, 0), Row("SLA     ", 153, 0),
    Row("SRA     ", 154, 0), Row("SRL     ", 155, 0), Row("SUB     ", 156, 0),
    Row("XOR.....", 167, 0),

    Row("M       ", 88, 7),  Row("NC      ", 84, 2),  Row("NZ      ", 82, 0),
    Row("P       ", 87, 6),  Row("PE      ", 86, 5),  Row("PO      ", 85, 4),
    Row("Z       ", 83, 1),  Row("A       ", 67, 7),  Row("B       ", 69, 0),
    Row("C       ", 70, 1),  Row("D       ", 71, 2),  Row("E       ", 72, 3),
    Row("H       ", 73, 4),  Row("L       ", 74, 5),  Row("BC      ", 76, 0),
    Row("DE      ", 77, 1),  Row("HL      ", 75, 2),  Row("SP      ", 80, 3),
    Row("IX      ", 78, 0xDD), Row("IY      ", 79, 0xFD), Row("AF      ", 68, 3),
    Row("R       ", 89, 0),  Row("I       ", 90, 0),

    // An index half is H or L under its index register's prefix: prefix high, number low.
    Undocumented("SLL     ", 157, 0),    Undocumented("IXH     ", 168, 0xDD04),
    Undocumented("IXL     ", 169, 0xDD05), Undocumented("IYH     ", 170, 0xFD04),
    Undocumented("IYL     ", 171, 0xFD05), Undocumented("F       ", 172, 6),

    Row(".NULL   ", 0, 0),   Row(".OPDEF  ", 1, 0),   Row(".ORG    ", 2, 0),
    Row(".EJECT  ", 3, 0),   Row(".PAGE   ", 4, 0),   Row(".SET    ", 5, 0),
    Row(".DB     ", 6, 0),   Row(".DW     ", 7, 0),   Row(".DRW    ", 8, 0),
    Row(".DS     ", 9, 0),   Row(".RS     ", 12, 0),  Row(".SEGMENT", 13, 0),
    Row(".CODE   ", 14, 0),  Row(".COMMAND", 15, 0),  Row(".EQU    ", 16, 0),
    Row(".CEQU   ", 11, 0),  Row(".CSET   ", 10, 0),  Row(".TITLE  ", 18, 0),
    Row("AND     ", 32, 0, true), Row("OR      ", 34, 0, true), Row("NOT     ", 40, 0, true),
    Row("XOR     ", 35, 0, true), Row("MOD     ", 23, 0, true), Row("SHL     ", 38, 0, true),
    Row("SHR     ", 39, 0, true),
    Extended(".INCLUDE", ExtendedDirective::Include), Extended(".INCBIN ", ExtendedDirective::Incbin),
    Extended(".IF     ", ExtendedDirective::If),      Extended(".ELSEIF ", ExtendedDirective::Elseif),
    Extended(".ELSE   ", ExtendedDirective::Else),    Extended(".ENDIF  ", ExtendedDirective::Endif),
    Extended(".IFDEF  ", ExtendedDirective::Ifdef),   Extended(".IFNDEF ", ExtendedDirective::Ifndef),
    Extended(".MACRO  ", ExtendedDirective::Macro),   Extended(".ENDM   ", ExtendedDirective::Endm),
    Extended(".LOCAL  ", ExtendedDirective::Local),   Extended(".EXITM  ", ExtendedDirective::Exitm),
    Extended(".ASSERT ", ExtendedDirective::Assert),  Extended(".ERROR  ", ExtendedDirective::Error),
    Extended(".REPT   ", ExtendedDirective::Rept),    Extended(".IRP    ", ExtendedDirective::Irp),
    Extended(".ENDR   ", ExtendedDirective::Endr),
    Row(".END    ", 17, 0),
};

// Evaluated by the compiler from the rows above, so the seed table must remain constexpr and come
// first. The dotted mnemonic AND and the blank-padded operator AND are different eight-character
// names, so both can stand in the list with their own kinds, 93 and 32.
constexpr ReservedWordTable kZ80ReservedWords =
    BuildReservedWordTable(kZ80SeedTable, kZ80SeedCount);
// A list of names that outgrows the lookup table stops the build here, so no program can be linked
// with an incomplete one.
static_assert(kZ80ReservedWords.built, "the reserved words need a larger table");
