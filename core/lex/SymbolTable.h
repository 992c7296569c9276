// The symbol table: one record per name in a pool that never moves, found through a hash index
// of pool numbers, seeded from the back-end's predefined rows; the table order of the 38 x 38
// buckets that the listings walk; and the definition of a line's labels.
// Used by the lexer, pass one, the directives, the expressions and the listings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "core/state/SymbolRecord.h"

struct AssemblyState;
enum class DefinitionForm : uint8_t;

uint8_t HashClass(uint8_t ch);
// The bucket of a name, row * 38 + column: the classes of its first and second characters.
int SymbolBucket(const char name[8]);
SymbolRecord* LookupSymbol(AssemblyState& state, const char name[8]);
void SeedSymbols(AssemblyState& state);
// Gives back the index once no more names are looked up (pass two finds its records by pool
// index), so that the table order built for the listing does not add to it.
void ReleaseSymbolIndex(AssemblyState& state);
// Takes the current token as one more label of the line (at most 32, then diagnostic 8).
void CollectLabel(AssemblyState& state);
void DefineLabels(AssemblyState& state, bool valueKnown, bool redefinable);
// With --sld: one more name the current line defined, for the debug map.
void NoteLineDefinition(AssemblyState& state, const SymbolRecord& record, DefinitionForm form);
// The record of local label `name` in `scope` (a pool index, or kNoScope), entered if new.
SymbolRecord* LookupLocalSymbol(AssemblyState& state, uint32_t scope, const char name[8]);
// A local label's scope and own name, or nullptr for any other record.
const LocalSymbol* LocalOf(const AssemblyState& state, const SymbolRecord& record);
std::string UnpaddedName(const char name[8]);
std::string LocalScopeName(const AssemblyState& state, const LocalSymbol& local);
// The name as the listings and files show it: a local's is SCOPE@NAME.
std::string SymbolFullName(const AssemblyState& state, const SymbolRecord& record);
// The pool indices of every record in table order: by bucket, then by name byte by byte.
std::vector<uint32_t> SymbolsInTableOrder(AssemblyState& state);
