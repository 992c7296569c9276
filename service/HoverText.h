// The text a hover shows, built in this one place from the facts the service found: a
// symbol's kind, value and definition, a statement's address and bytes, and their times.
// Called by the language service; new facts become fields of HoverFacts.
#pragma once
#include <string>
#include "service/AssemblyResult.h"

struct HoverFacts {
  const ServiceSymbol* symbol = nullptr;
  std::string written;                        // the symbol as its definition writes it
  ServiceLocation definedAt;
  const std::string* definedText = nullptr;   // the file of the definition, for its line
  const StatementRecord* statement = nullptr;
  const uint8_t* statementBytes = nullptr;   // its bytes, statement->byteCount of them
  const RepeatRecord* repetition = nullptr;  // a .REPT or .IRP line
  const TimePair* labelTime = nullptr;       // an address label's sum to the next label
  const TimePair* statementTime = nullptr;   // the statement's instructions' time
};

// Markdown; "" when there is nothing to say.
std::string HoverText(const HoverFacts& facts);
// A symbol's value as the hover and the symbol lists show it: "1234H (4660)", or "" when
// pass one left it unknown.
std::string ValueDetail(const ServiceSymbol& symbol);
const char* KindWord(SymbolKind kind);
