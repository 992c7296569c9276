#include "core/lex/SymbolTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/channels/Diagnostics.h"
#include "core/lex/OccurrenceRecorder.h"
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
constexpr uint32_t kFirstSlotCount = 1024;

// The table has no limit of its own; running out of memory is the one thing that ends it.
[[noreturn]] void FailOutOfMemory() {
  ConsoleErrorLine("out of memory for the symbol table");
  std::exit(2);
}

SymbolRecord* NewRecord(SymbolPool& pool, const char name[8]) {
  // Slots hold the pool index + 1 in 32 bits.
  if (pool.count == UINT32_MAX - 1) FailOutOfMemory();
  uint32_t chunk = pool.count / SymbolPool::kChunkSize;
  if (chunk == pool.chunks.size()) {
    SymbolRecord* fresh = new (std::nothrow) SymbolRecord[SymbolPool::kChunkSize];
    if (fresh == nullptr) FailOutOfMemory();
    pool.chunks.emplace_back(fresh);
  }
  SymbolRecord* record = &RecordAt(pool, pool.count);
  *record = SymbolRecord{};
  std::memcpy(record->name, name, 8);
  record->poolIndex = pool.count++;
  return record;
}

// The 8 name bytes as one number, for comparing names for equality.
uint64_t NameBits(const char name[8]) {
  uint64_t bits;
  std::memcpy(&bits, name, 8);
  return bits;
}

// The 8 name bytes as one number whose order is the byte-by-byte order of the names.
uint64_t NameKey(const char name[8]) {
  uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = key << 8 | static_cast<uint8_t>(name[i]);
  return key;
}

// Multiplicative hashing that keeps the high bits of the product: every name byte reaches
// them, so names that differ only in their first characters, or only in their last, spread
// like any others.
size_t FirstSlot(uint64_t bits, const SymbolIndex& index) {
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> index.slotShift);
}

// Places every record of the pool into a fresh index of `slotCount` slots. The old slots are
// released first, so that growth never holds two indexes at once.
void RebuildIndex(AssemblyState& state, uint32_t slotCount) {
  SymbolIndex& index = state.symbolIndex;
  const SymbolPool& pool = state.symbolPool;
  index.slots.reset();
  index.slots.reset(new (std::nothrow) uint32_t[slotCount]());
  if (index.slots == nullptr) FailOutOfMemory();
  index.slotCount = slotCount;
  index.slotShift = 64;
  for (uint32_t size = slotCount; size > 1; size /= 2) --index.slotShift;
  for (uint32_t i = 0; i < pool.count; ++i) {
    size_t at = FirstSlot(NameBits(RecordAt(pool, i).name), index);
    while (index.slots[at] != 0) at = (at + 1) & (slotCount - 1);
    index.slots[at] = i + 1;
  }
}

// The name a record is ordered by: a local's is its scope's, after which it comes.
const char* OrderName(const AssemblyState& state, const SymbolRecord& record) {
  static constexpr char kBlankName[kNameLength] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const LocalSymbol* local = LocalOf(state, record);
  if (local == nullptr) return record.name;
  return local->scope == kNoScope ? kBlankName : RecordAt(state.symbolPool, local->scope).name;
}

// The table order of a source with local labels: each local after its scope's label, the
// locals of one scope by their own names.
std::vector<uint32_t> SymbolsWithLocalsInTableOrder(AssemblyState& state) {
  const SymbolPool& pool = state.symbolPool;
  struct Keyed {
    int bucket;
    uint64_t name, local;
    uint32_t index;
    bool operator<(const Keyed& other) const {
      if (bucket != other.bucket) return bucket < other.bucket;
      if (name != other.name) return name < other.name;
      if (local != other.local) return local < other.local;
      return index < other.index;
    }
  };
  std::vector<Keyed> keyed;
  keyed.reserve(pool.count);
  for (uint32_t i = 0; i < pool.count; ++i) {
    const SymbolRecord& record = RecordAt(pool, i);
    const char* name = OrderName(state, record);
    const LocalSymbol* local = LocalOf(state, record);
    keyed.push_back({SymbolBucket(name), NameKey(name), local != nullptr ? NameKey(local->name) : 0, i});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<uint32_t> order;
  order.reserve(keyed.size());
  for (const Keyed& entry : keyed) order.push_back(entry.index);
  return order;
}

}  // namespace

uint8_t HashClass(uint8_t ch) { return kClassTable[ch]; }

int SymbolBucket(const char name[8]) {
  return kClassTable[static_cast<uint8_t>(name[0])] * kBucketCount +
         kClassTable[static_cast<uint8_t>(name[1])];
}

SymbolRecord* LookupSymbol(AssemblyState& state, const char name[8]) {
  SymbolIndex& index = state.symbolIndex;
  SymbolPool& pool = state.symbolPool;
  if (index.slotCount == 0) {
    // The first lookup, or one after the index was released: room for the pool at most half full.
    uint32_t slots = kFirstSlotCount;
    while (slots / 2 <= pool.count) {
      if (slots > UINT32_MAX / 2) FailOutOfMemory();
      slots *= 2;
    }
    RebuildIndex(state, slots);
  }
  const uint64_t bits = NameBits(name);
  const size_t mask = index.slotCount - 1;
  size_t at = FirstSlot(bits, index);
  for (; index.slots[at] != 0; at = (at + 1) & mask) {
    SymbolRecord& record = RecordAt(pool, index.slots[at] - 1);
    if (NameBits(record.name) == bits) return &record;
  }
  if (pool.count >= index.slotCount / 2) {
    if (index.slotCount > UINT32_MAX / 2) FailOutOfMemory();
    RebuildIndex(state, index.slotCount * 2);
    at = FirstSlot(bits, index);
    while (index.slots[at] != 0) at = (at + 1) & (index.slotCount - 1);
  }
  SymbolRecord* record = NewRecord(pool, name);
  index.slots[at] = record->poolIndex + 1;
  return record;
}

void ReleaseSymbolIndex(AssemblyState& state) {
  state.symbolIndex.slots.reset();
  state.symbolIndex.slotCount = 0;
}

void SeedSymbols(AssemblyState& state) {
  // Seeding starts the table afresh; the chunks already taken are reused.
  state.symbolPool.count = 0;
  state.locals = LocalSymbols{};
  SymbolIndex& index = state.symbolIndex;
  if (index.slotCount != 0) std::fill_n(index.slots.get(), index.slotCount, 0u);
  const SeedEntry* rows = state.backend->seedTable;
  for (int i = 0; i < state.backend->seedCount; ++i) {
    const SeedEntry& row = rows[i];
    // A name above the highest accepted level stays free for the source's own use.
    if (row.machineLevel > state.options->maxMachineLevel) continue;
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
      QueueDiagnosticWide(state, 12, label.column, label.wideColumn);
      continue;
    }
    record->defined = true;
    record->valueKnown = valueKnown;
    record->kind = TokenKind::UserSymbol;
    record->value = passOne.lineAddress;
    record->redefinable = redefinable;
    record->inSymbolFile = true;
    // An ordinary label written in a file opens the scope of the local labels after it.
    if (!passOne.labelsAreEquates && state.readerExpansion < 0 && record->name[0] != kLocalMark) {
      state.locals.scope = record->poolIndex;
    }
    if (state.records != nullptr) {
      NoteLabelDefinition(state, i, !passOne.labelsAreEquates ? OccurrenceRole::Address
                                    : redefinable              ? OccurrenceRole::Set
                                                               : OccurrenceRole::Equate);
    }
    if (state.notesDefinitions) {
      NoteLineDefinition(state, *record, passOne.labelsAreEquates ? DefinitionForm::Equate
                                                                  : DefinitionForm::Address);
    }
  }
  passOne.labelCount = 0;
}

// Out of line: the definitions are noted only for the debug map and the times, and DefineLabels
// keeps its usual path as short as without them.
[[gnu::noinline]] void NoteLineDefinition(AssemblyState& state, const SymbolRecord& record,
                                          DefinitionForm form) {
  PassOneState& one = state.passOne;
  if (form == DefinitionForm::Address && state.options->cycleTable != CycleTable::None) {
    StartLabelTime(state.timing, record.poolIndex, record.value);
  }
  if (one.lineDefinitionCount >= kMaxLineDefinitions) return;
  one.lineDefinitions[one.lineDefinitionCount++] = {record.poolIndex, record.value, form};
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
  label.wideColumn = state.token.wideColumn;
  label.symbol = nullptr;
  if (state.records != nullptr) NoteLabelOccurrence(state, one.labelCount);
}

// The order is built once, when it is walked: the records are spread over their buckets by
// counting, and each bucket is then sorted by name. Names usually arrive in order within a
// bucket, and a bucket already in order is left as it is. A bucket of up to kKeyedSort names
// is sorted as (name key, pool index) pairs side by side, so that the sort reads no records;
// a larger one is sorted in place, so that the order costs no more than its own 4 bytes a
// symbol.
std::vector<uint32_t> SymbolsInTableOrder(AssemblyState& state) {
  if (!state.locals.entries.empty()) return SymbolsWithLocalsInTableOrder(state);
  const SymbolPool& pool = state.symbolPool;
  constexpr int kBuckets = kBucketCount * kBucketCount;
  constexpr uint32_t kKeyedSort = 4096;
  std::vector<uint32_t> starts(kBuckets + 1, 0);
  for (uint32_t i = 0; i < pool.count; ++i) ++starts[SymbolBucket(RecordAt(pool, i).name) + 1];
  for (int b = 0; b < kBuckets; ++b) starts[b + 1] += starts[b];
  std::vector<uint32_t> order(pool.count);
  std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
  for (uint32_t i = 0; i < pool.count; ++i) order[fill[SymbolBucket(RecordAt(pool, i).name)]++] = i;
  auto byName = [&pool](uint32_t a, uint32_t b) {
    return NameKey(RecordAt(pool, a).name) < NameKey(RecordAt(pool, b).name);
  };
  std::vector<std::pair<uint64_t, uint32_t>> keyed;
  for (int b = 0; b < kBuckets; ++b) {
    const auto first = order.begin() + starts[b];
    const auto last = order.begin() + starts[b + 1];
    if (std::is_sorted(first, last, byName)) continue;
    if (starts[b + 1] - starts[b] > kKeyedSort) {
      std::sort(first, last, byName);
      continue;
    }
    keyed.clear();
    for (auto at = first; at != last; ++at) {
      keyed.emplace_back(NameKey(RecordAt(pool, *at).name), *at);
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); ++i) first[i] = keyed[i].second;
  }
  return order;
}

SymbolRecord* LookupLocalSymbol(AssemblyState& state, uint32_t scope, const char name[8]) {
  LocalSymbols& locals = state.locals;
  const auto [found, added] = locals.numbers.try_emplace(
      LocalKey{scope, NameBits(name)}, static_cast<uint32_t>(locals.entries.size()));
  if (added) {
    LocalSymbol entry{scope, {}};
    std::memcpy(entry.name, name, kNameLength);
    locals.entries.push_back(entry);
  }
  char key[kNameLength] = {kLocalMark, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) key[1 + i] = static_cast<char>(found->second >> (8 * i));
  return LookupSymbol(state, key);
}

const LocalSymbol* LocalOf(const AssemblyState& state, const SymbolRecord& record) {
  if (record.name[0] != kLocalMark) return nullptr;
  uint32_t number = 0;
  for (int i = 0; i < 4; ++i) number |= static_cast<uint32_t>(static_cast<uint8_t>(record.name[1 + i])) << (8 * i);
  return number < state.locals.entries.size() ? &state.locals.entries[number] : nullptr;
}

std::string UnpaddedName(const char name[8]) {
  std::string text(name, kNameLength);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string LocalScopeName(const AssemblyState& state, const LocalSymbol& local) {
  if (local.scope == kNoScope) return "";
  return UnpaddedName(RecordAt(state.symbolPool, local.scope).name);
}

std::string SymbolFullName(const AssemblyState& state, const SymbolRecord& record) {
  const LocalSymbol* local = LocalOf(state, record);
  if (local == nullptr) return UnpaddedName(record.name);
  return LocalScopeName(state, *local) + kLocalMark + UnpaddedName(local->name);
}
