#include "core/lex/SymbolTable.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/engine/AssemblyState.h"
#include "core/engine/Diagnostics.h"
#include "platform/Console.h"

namespace {

constexpr std::array<uint8_t, 256> BuildClassTable() {
  std::array<uint8_t, 256> classes{};
  for (int ch = '0'; ch <= '9'; ++ch) classes[ch] = static_cast<uint8_t>(ch - '0' + 1);
  for (int ch = 'A'; ch <= 'K'; ++ch) {
    classes[ch] = static_cast<uint8_t>(ch - 'A' + 11);
    classes[ch + 32] = classes[ch];
  }
  // Class 22 is skipped, so row and column 22 of the buckets stay empty.
  for (int ch = 'L'; ch <= 'Z'; ++ch) {
    classes[ch] = static_cast<uint8_t>(ch - 'L' + 23);
    classes[ch + 32] = classes[ch];
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kClassTable = BuildClassTable();

// The table has no limit of its own; running out of memory is the one thing that ends it.
[[noreturn]] void FailOutOfMemory() {
  ConsoleFlush();
  std::fputs("out of memory for the symbol table\n", stderr);
  std::exit(2);
}

SymbolRecord* NewRecord(AssemblyState& state, const char name[8]) {
  SymbolPool& pool = state.symbolPool;
  uint32_t chunk = pool.count / SymbolPool::kChunkSize;
  if (chunk == pool.chunks.size()) {
    SymbolRecord* fresh = new (std::nothrow) SymbolRecord[SymbolPool::kChunkSize];
    if (fresh == nullptr) FailOutOfMemory();
    pool.chunks.emplace_back(fresh);
  }
  SymbolRecord* record = &pool.chunks[chunk][pool.count % SymbolPool::kChunkSize];
  *record = SymbolRecord{};
  std::memcpy(record->name, name, 8);
  record->poolIndex = pool.count++;
  return record;
}

}  // namespace

uint8_t HashClass(uint8_t ch) { return kClassTable[ch]; }

SymbolRecord* LookupSymbol(AssemblyState& state, const char name[8]) {
  SymbolRecord*& head = state.symbolBuckets[HashClass(static_cast<uint8_t>(name[0]))]
                                            [HashClass(static_cast<uint8_t>(name[1]))];
  if (head == nullptr) {
    head = NewRecord(state, name);
    return head;
  }
  SymbolRecord* at = head;
  int order = std::memcmp(at->name, name, 8);
  while (order < 0 && at->next != nullptr) {
    at = at->next;
    order = std::memcmp(at->name, name, 8);
  }
  if (order == 0) return at;
  SymbolRecord* record = NewRecord(state, name);
  if (order < 0) {
    record->prev = at;
    at->next = record;
    return record;
  }
  record->next = at;
  record->prev = at->prev;
  at->prev = record;
  if (record->prev == nullptr) {
    head = record;
  } else {
    record->prev->next = record;
  }
  return record;
}

SymbolRecord* SymbolAtIndex(AssemblyState& state, uint32_t poolIndex) {
  const SymbolPool& pool = state.symbolPool;
  if (poolIndex >= pool.count) return nullptr;
  return &pool.chunks[poolIndex / SymbolPool::kChunkSize][poolIndex % SymbolPool::kChunkSize];
}

void SeedSymbols(AssemblyState& state) {
  for (auto& row : state.symbolBuckets) {
    for (SymbolRecord*& head : row) head = nullptr;
  }
  const SeedEntry* rows = state.backend->seedTable;
  for (int i = 0; i < state.backend->seedCount; ++i) {
    const SeedEntry& row = rows[i];
    SymbolRecord* record = LookupSymbol(state, row.name);
    record->kind = row.kind;
    record->value = static_cast<uint16_t>(row.valueLow | (row.valueHigh << 8));
    record->machineLevel = row.machineLevel;
    record->redefinable = row.redefinable != 0;
    record->defined = true;
    record->valueKnown = true;
  }
}

void DefineLabels(AssemblyState& state, bool valueKnown, bool redefinable) {
  PassOneState& passOne = state.passOne;
  for (int i = 1; i <= passOne.labelCount && i <= kMaxLabels; ++i) {
    const Token& label = passOne.labels[i];
    SymbolRecord* record = LookupSymbol(state, label.name);
    if (record->defined && !record->redefinable) {
      QueueDiagnostic(state, 12, label.column);
      continue;
    }
    record->defined = true;
    record->valueKnown = valueKnown;
    record->kind = TokenKind::UserSymbol;
    record->value = passOne.lineAddress;
    record->redefinable = redefinable;
    record->inSymbolFile = true;
  }
  passOne.labelCount = 0;
}
