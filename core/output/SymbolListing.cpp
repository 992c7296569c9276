#include "core/output/SymbolListing.h"

#include "core/lex/SymbolTable.h"
#include "core/output/ListingFile.h"
#include "core/output/SymbolFile.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr int kMaxPageEntries = 704;
constexpr int kMaxPageColumns = 14;
constexpr int kEntryWidth = 16;

struct PageGeometry {
  int columns;
  int rows;
};

// The W and H switches take any value; a page the entry tables cannot hold is shrunk to the
// largest one they can, and a page without room for an entry still holds one.
PageGeometry SymbolPageGeometry(const Options& options) {
  int columns = options.pageWidth / kEntryWidth;
  int rows = options.pageLength - 1;
  if (columns < 1) columns = 1;
  if (columns > kMaxPageColumns) columns = kMaxPageColumns;
  if (rows < 1) rows = 1;
  if (columns * rows > kMaxPageEntries) rows = kMaxPageEntries / columns;
  return {columns, rows};
}

void ListSymbolEntry(AssemblyState& state, const SymbolRecord& symbol) {
  WriteSymbolLine(state, symbol);
  if (symbol.name[0] == kLocalMark) {
    // A local's full name is longer than a column's name field can be: it widens its entry.
    std::string name = SymbolFullName(state, symbol);
    if (name.size() < kNameLength) name.resize(kNameLength, ' ');
    for (char ch : name) ListChar(state, static_cast<uint8_t>(ch));
  } else {
    for (char ch : symbol.name) ListChar(state, static_cast<uint8_t>(ch));
  }
  ListChar(state, '=');
  ListHexByte(state, static_cast<uint8_t>(symbol.value >> 8));
  ListHexByte(state, static_cast<uint8_t>(symbol.value & 0xFF));
  ListChar(state, ' ');
  ListChar(state, ' ');
}

}  // namespace

SymbolRecord* NextSymbolInOrder(AssemblyState& state, SymbolWalk& walk) {
  if (!walk.started) {
    walk.order = SymbolsInTableOrder(state);
    walk.started = true;
  }
  if (walk.position >= walk.order.size()) return nullptr;
  return SymbolAtIndex(state, walk.order[walk.position++]);
}

void ListSymbolTable(AssemblyState& state) {
  // Without the listing and the symbol file nobody reads the table: its order is not built.
  if (!ListingKept(state) && !state.options->symbolFileRequested) return;
  const PageGeometry page = SymbolPageGeometry(*state.options);
  const int capacity = page.columns * page.rows;
  SymbolRecord* entries[kMaxPageEntries + 1];   // numbered from 1, in walk order
  SymbolWalk walk;
  bool walkEnded = false;
  do {
    int count = 0;
    while (count < capacity && !walkEnded) {
      SymbolRecord* record = NextSymbolInOrder(state, walk);
      if (record == nullptr) {
        walkEnded = true;
      } else if (record->kind == TokenKind::UserSymbol) {
        entries[++count] = record;
      }
    }
    ListNewPage(state);
    const int lines = count < page.rows ? count : page.rows;
    for (int line = 1; line <= lines; ++line) {
      for (int entry = line; entry <= count; entry += page.rows) {
        ListSymbolEntry(state, *entries[entry]);
      }
      ListLineEnd(state);
    }
  } while (!walkEnded);
}
