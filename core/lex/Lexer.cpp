#include "core/lex/Lexer.h"
void ScanToken(AssemblyState&) {}
void NextToken(AssemblyState&) {}
uint8_t ReadEscapedChar(AssemblyState&) { return 0; }
