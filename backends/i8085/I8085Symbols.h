// The 8085 rows of the predefined-symbol table (the undocumented names at their own level)
// followed by cross85's generic rows, and the token kinds the instruction families test.
// Read by the symbol table seeding and the encoder.
#pragma once
#include <cstdint>
#include "core/lex/ReservedWords.h"
#include "core/lex/SymbolTable.h"

namespace I8085Kind {
enum : uint8_t {
  Aci = 67, Adc, Add, Adi, Ana, Ani, Call, Cc, Cm, Cma, Cmc, Cmp, Cnc, Cnz, Cp, Cpe, Cpi, Cpo,
  Cz, Daa, Dad, Dcr, Dcx, Di, Ei, Hlt, In, Inr, Inx, Jc, Jm, Jmp, Jnc, Jnz, Jp, Jpe, Jpo, Jz,
  Lda, Ldax, Lhld, Lxi, Mov, Mvi, Nop, Ora, Ori, Out, Pchl, Pop, Push, Ral, Rar, Rc, Ret, Rim,
  Rlc, Rm, Rnc, Rnz, Rp, Rpe, Rpo, Rrc, Rst, Rz, Sbb, Sbi, Shld, Sim, Sphl, Sta, Stax, Stc,
  Sub, Sui, Xchg, Xra, Xri, Xthl,
  RegA = 147, RegB, RegC, RegD, RegE, RegH, RegL, RegM, RegSp, RegPsw,
  // The undocumented instructions, alphabetical; JNX5 and JX5 share the kinds of JNK and JK.
  Arhl = 157, Dsub, Jk, Jnk, Ldhi, Ldsi, Lhlx, Rdel, Rstv, Shlx,
};
}

constexpr int kI8085ProcessorRows = 105;   // 93 documented, 12 undocumented names
constexpr int kI8085SeedRows = 149;
extern const SeedEntry kI8085SeedTable[kI8085SeedRows];
extern const ReservedWordTable kI8085ReservedWords;
