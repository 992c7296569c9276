/*
 * Builds cross85's predefined symbols at compile time: mnemonics and registers, the undocumented
 * names, then directives and operators. Small constexpr helpers turn each short name into a
 * fixed-width SeedEntry, and the finished rows feed BuildReservedWordTable, so both tables come
 * from one list. kI8085Backend hands the two to the core. The kinds are literal numbers here, so a
 * change to one must be matched in I8085Kind or, for the numbered directives, in the back-end's
 * directiveKind list.
 */
#include "backends/i8085/I8085Symbols.h"

#include "core/state/Options.h"

namespace {

// The defaults describe a documented name that is not marked redefinable; the word operators such
// as AND and MOD pass 1 to be marked so. The value bytes start at 0, since the kind alone tells
// these rows apart.
constexpr SeedEntry Row(const char* name, uint8_t kind, uint8_t redefinable = 0,
                        uint8_t level = 1) {
  // Starting from eight blanks gives the padding: ACI is stored as ACI and five blanks, and the
  // empty name as eight blanks.
  SeedEntry row{8, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, kind, redefinable, 2, 0, 0, level};
  // The bound of eight lets .SEGMENT fill the field exactly; a longer name would be cut there
  // without a diagnostic.
  for (int i = 0; i < 8 && name[i] != '\0'; ++i) row.name[i] = name[i];
  return row;
}

// A directive beyond the original nineteen: one kind for all, the value says which.
constexpr SeedEntry Extended(const char* name, ExtendedDirective directive) {
  SeedEntry row = Row(name, TokenKind::ExtendedDirective);
  // The directives built here share one kind, so this byte is all that separates .IF from .ENDIF.
  row.valueLow = static_cast<uint8_t>(directive);
  return row;
}

// A name of the undocumented instructions: seeded only where their level is accepted.
constexpr SeedEntry Undocumented(const char* name, uint8_t kind) {
  return Row(name, kind, 0, kUndocumentedLevel);
}

}  // namespace

// Names that mean the same operand or instruction share a kind: B and BC are both 148, JNK and
// JNX5 both 160, so the encoder needs no case for the second spelling. The header's extern
// declaration gives this constexpr array external linkage. kI8085SeedRows must equal the number of
// rows: a larger value would leave zeroed entries at the end, a smaller one does not compile.
constexpr SeedEntry kI8085SeedTable[kI8085SeedRows] = {
    Row("ACI", 67), Row("ADC", 68), Row("ADD", 69), Row("ADI", 70), Row("ANA", 71),
    Row("ANI", 72), Row("CALL", 73), Row("CC", 74), Row("CM", 75), Row("CMA", 76),
    Row("CMC", 77), Row("CMP", 78), Row("CNC", 79), Row("CNZ", 80), Row("CP", 81),
    Row("CPE", 82), Row("CPI", 83), Row("CPO", 84), Row("CZ", 85), Row("DAA", 86),
    Row("DAD", 87), Row("DCR", 88), Row("DCX", 89), Row("DI", 90), Row("EI", 91),
    Row("HLT", 92), Row("IN", 93), Row("INR", 94), Row("INX", 95), Row("JC", 96),
    Row("JM", 97), Row("JMP", 98), Row("JNC", 99), Row("JNZ", 100), Row("JP", 101),
    Row("JPE", 102), Row("JPO", 103), Row("JZ", 104), Row("LDA", 105), Row("LDAX", 106),
    Row("LHLD", 107), Row("LXI", 108), Row("MOV", 109), Row("MVI", 110), Row("NOP", 111),
    Row("ORA", 112), Row("ORI", 113), Row("OUT", 114), Row("PCHL", 115), Row("POP", 116),
    Row("PUSH", 117), Row("RAL", 118), Row("RAR", 119), Row("RC", 120), Row("RET", 121),
    Row("RIM", 122), Row("RLC", 123), Row("RM", 124), Row("RNC", 125), Row("RNZ", 126),
    Row("RP", 127), Row("RPE", 128), Row("RPO", 129), Row("RRC", 130), Row("RST", 131),
    Row("RZ", 132), Row("SBB", 133), Row("SBI", 134), Row("SHLD", 135), Row("SIM", 136),
    Row("SPHL", 137), Row("STA", 138), Row("STAX", 139), Row("STC", 140), Row("SUB", 141),
    Row("SUI", 142), Row("XCHG", 143), Row("XRA", 144), Row("XRI", 145), Row("XTHL", 146),
    Row("A", 147), Row("B", 148), Row("C", 149), Row("D", 150), Row("E", 151),
    Row("H", 152), Row("L", 153), Row("M", 154), Row("BC", 148), Row("DE", 150),
    Row("HL", 152), Row("SP", 155), Row("PSW", 156),
    Undocumented("ARHL", 157), Undocumented("DSUB", 158), Undocumented("JK", 159),
    Undocumented("JNK", 160), Undocumented("JNX5", 160), Undocumented("JX5", 159),
    Undocumented("LDHI", 161), Undocumented("LDSI", 162), Undocumented("LHLX", 163),
    Undocumented("RDEL", 164), Undocumented("RSTV", 165), Undocumented("SHLX", 166),
    // Generic rows with cross85's kinds; the blank name lets an empty operation word act as .NULL.
    Row("", 0), Row(".NULL", 0), Row(".OPDEF", 17), Row(".ORG", 1), Row(".EJECT", 2),
    Row(".PAGE", 3), Row(".SET", 4), Row(".DB", 5), Row(".DW", 6), Row(".DRW", 7),
    Row(".DS", 8), Row(".RS", 9), Row(".SEGMENT", 10), Row(".CODE", 11), Row(".COMMAND", 12),
    Row(".EQU", 13), Row(".CEQU", 16), Row(".CSET", 15), Row(".TITLE", 18), Row(".END", 14),
    Row("AND", 32, 1), Row("OR", 34, 1), Row("NOT", 40, 1), Row("XOR", 35, 1),
    Row("MOD", 23, 1), Row("SHL", 38, 1), Row("SHR", 39, 1),
    Extended(".INCLUDE", ExtendedDirective::Include), Extended(".INCBIN", ExtendedDirective::Incbin),
    Extended(".IF", ExtendedDirective::If), Extended(".ELSEIF", ExtendedDirective::Elseif),
    Extended(".ELSE", ExtendedDirective::Else), Extended(".ENDIF", ExtendedDirective::Endif),
    Extended(".IFDEF", ExtendedDirective::Ifdef), Extended(".IFNDEF", ExtendedDirective::Ifndef),
    Extended(".MACRO", ExtendedDirective::Macro), Extended(".ENDM", ExtendedDirective::Endm),
    Extended(".LOCAL", ExtendedDirective::Local), Extended(".EXITM", ExtendedDirective::Exitm),
    Extended(".ASSERT", ExtendedDirective::Assert), Extended(".ERROR", ExtendedDirective::Error),
    Extended(".REPT", ExtendedDirective::Rept), Extended(".IRP", ExtendedDirective::Irp),
    Extended(".ENDR", ExtendedDirective::Endr),
};

// Needs the seed table as a constant expression, so the table must stay constexpr and be defined
// above it.
constexpr ReservedWordTable kI8085ReservedWords =
    BuildReservedWordTable(kI8085SeedTable, kI8085SeedRows);
// Adding names can overfill the lookup table; this stops the build instead of leaving it to fail
// at run time.
static_assert(kI8085ReservedWords.built, "the reserved words need a larger table");
