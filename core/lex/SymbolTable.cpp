#include "core/lex/SymbolTable.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/channels/Diagnostics.h"
#include "core/state/AssemblyState.h"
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

// The 8 name bytes as one number whose order is the byte-by-byte order of the names.
uint64_t NameKey(const char name[8]) {
  uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = key << 8 | static_cast<uint8_t>(name[i]);
  return key;
}

size_t FirstSlot(uint64_t key, size_t mask) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void PlaceSlot(std::vector<SymbolIndex::Slot>& slots, const SymbolIndex::Slot& slot) {
  size_t mask = slots.size() - 1;
  size_t at = FirstSlot(slot.key, mask);
  while (slots[at].record != nullptr) at = (at + 1) & mask;
  slots[at] = slot;
}

void IndexRecord(SymbolIndex& index, uint64_t key, SymbolRecord* record) {
  if ((index.used + 1) * 2 > index.slots.size()) {
    std::vector<SymbolIndex::Slot> old;
    old.swap(index.slots);
    index.slots.resize(old.empty() ? 1024 : old.size() * 2);
    for (const SymbolIndex::Slot& slot : old) {
      if (slot.record != nullptr) PlaceSlot(index.slots, slot);
    }
  }
  PlaceSlot(index.slots, {key, record});
  ++index.used;
}

// Links a record for a name the bucket does not hold into its place in the sorted list.
SymbolRecord* InsertIntoBucket(AssemblyState& state, const char name[8], uint64_t key) {
  int row = HashClass(static_cast<uint8_t>(name[0]));
  int column = HashClass(static_cast<uint8_t>(name[1]));
  auto bucket = static_cast<uint16_t>(row * kBucketCount + column);
  SymbolIndex& index = state.symbolIndex;
  SymbolRecord*& head = state.symbolBuckets[row][column];
  SymbolRecord*& tail = index.tails[row][column];
  uint32_t& size = index.sizes[row][column];
  SymbolRecord* record = NewRecord(state, name);
  ++size;
  if (head == nullptr) {
    head = tail = record;
  } else if (NameKey(tail->name) < key) {
    record->prev = tail;
    tail->next = record;
    tail = record;
  } else {
    // The tail sorts after the name, so the name goes before some record of the list.
    SymbolRecord* at = head;
    if (key < NameKey(head->name)) {
      // Falling order: in front at once.
    } else if (size > SymbolIndex::kOrderedBucketSize) {
      at = index.ordered.lower_bound({bucket, key})->second;
    } else {
      at = tail;
      while (NameKey(at->prev->name) > key) at = at->prev;
    }
    record->next = at;
    record->prev = at->prev;
    at->prev = record;
    if (record->prev == nullptr) {
      head = record;
    } else {
      record->prev->next = record;
    }
  }
  if (size == SymbolIndex::kOrderedBucketSize) {
    for (SymbolRecord* at = head; at != nullptr; at = at->next) {
      index.ordered.emplace(std::make_pair(bucket, NameKey(at->name)), at);
    }
  } else if (size > SymbolIndex::kOrderedBucketSize) {
    index.ordered.emplace(std::make_pair(bucket, key), record);
  }
  return record;
}

}  // namespace

uint8_t HashClass(uint8_t ch) { return kClassTable[ch]; }

SymbolRecord* LookupSymbol(AssemblyState& state, const char name[8]) {
  uint64_t key = NameKey(name);
  SymbolIndex& index = state.symbolIndex;
  if (!index.slots.empty()) {
    size_t mask = index.slots.size() - 1;
    for (size_t at = FirstSlot(key, mask); index.slots[at].record != nullptr;
         at = (at + 1) & mask) {
      if (index.slots[at].key == key) return index.slots[at].record;
    }
  }
  SymbolRecord* record = InsertIntoBucket(state, name, key);
  IndexRecord(index, key, record);
  return record;
}

void SeedSymbols(AssemblyState& state) {
  for (auto& row : state.symbolBuckets) {
    for (SymbolRecord*& head : row) head = nullptr;
  }
  SymbolIndex& index = state.symbolIndex;
  for (auto& row : index.tails) {
    for (SymbolRecord*& tail : row) tail = nullptr;
  }
  for (auto& row : index.sizes) {
    for (uint32_t& size : row) size = 0;
  }
  index.ordered.clear();
  index.slots.assign(index.slots.size(), SymbolIndex::Slot{});
  index.used = 0;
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

void CollectLabel(AssemblyState& state) {
  PassOneState& one = state.passOne;
  if (one.labelCount >= kMaxLabels) {
    QueueDiagnosticHere(state, 8);
    return;
  }
  Token& label = one.labels[++one.labelCount];
  std::memcpy(label.name, state.token.name, kNameLength);
  label.nameLength = state.token.nameLength;
  label.kind = state.token.kind;
  label.column = state.token.column;
  label.symbol = nullptr;
}
