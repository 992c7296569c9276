// Symbol records, the rows of the predefined-symbol table, and the pool and index that hold
// them: the data of the symbol table that the run state owns and every layer above reads.
// Maintained by the symbol table.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// 24 bytes: the record is most of what a symbol costs, so it carries only fields that are read.
struct SymbolRecord {
  char name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  uint8_t kind = 66;
  bool valueKnown = false;
  bool defined = false;
  bool redefinable = true;
  uint8_t machineLevel = 1;
  bool inSymbolFile = false;
  uint16_t value = 0;
  uint8_t segmentNumber = 0;
  bool referenced = false;         // an expression names it (the debug map's "used")
  uint16_t segmentOffset = 0;
  uint32_t poolIndex = 0;          // how an expression entry and the index refer to this record
};
static_assert(sizeof(SymbolRecord) == 24, "a symbol record is 24 bytes");

// One row of the compiled-in predefined-symbol table, 15 bytes.
struct SeedEntry {
  uint8_t nameLength;              // always 8
  char name[8];
  uint8_t kind;
  uint8_t redefinable;
  uint8_t unused;                  // always 2
  uint8_t valueLow, valueHigh;
  uint8_t machineLevel;
};
static_assert(sizeof(SeedEntry) == 15, "a seed row is 15 bytes");

// A perfect hash over the names of a back-end's rows that no source can redefine, made when
// the program is compiled: a name's bucket and its home slot both come from the high bits of
// one product, and the bucket's displacement moves its names onto free slots, so that every
// name has a slot of its own and a lookup is one comparison, found or not.
struct ReservedWordTable {
  static constexpr int kSlotBits = 9;
  static constexpr int kBucketBits = 6;
  static constexpr int kSlotCount = 1 << kSlotBits;
  static constexpr int kBucketCount = 1 << kBucketBits;
  bool built = false;
  uint64_t multiplier = 0;
  uint16_t displacement[kBucketCount] = {};
  uint64_t names[kSlotCount] = {};  // the 8 name bytes as the lexer holds them; 0 is empty
  int16_t rows[kSlotCount] = {};    // the row each name comes from
};

// The table of a back-end without one: every name hashes to slot 0, which holds no name.
inline constexpr ReservedWordTable kNoReservedWords{};

// Records are allocated in fixed chunks that never move, so a record is also reachable by
// its 32-bit pool index.
struct SymbolPool {
  static constexpr uint32_t kChunkSize = 4096;
  std::vector<std::unique_ptr<SymbolRecord[]>> chunks;
  uint32_t count = 0;
};

inline SymbolRecord& RecordAt(const SymbolPool& pool, uint32_t poolIndex) {
  return pool.chunks[poolIndex / SymbolPool::kChunkSize][poolIndex % SymbolPool::kChunkSize];
}

constexpr int kBucketCount = 38;

// Local labels (@NAME): each belongs to the scope of the last ordinary label before it. Its
// record's name is a key no source name can spell, '@' and its number here, where the scope
// (the pool index of its label, or kNoScope before the first one) and its own name are kept.
constexpr uint32_t kNoScope = 0xFFFFFFFF;
constexpr char kLocalMark = '@';
struct LocalSymbol {
  uint32_t scope;
  char name[8];
};
struct LocalKey {
  uint32_t scope;
  uint64_t name;                   // the 8 name bytes as one number
  bool operator==(const LocalKey&) const = default;
};
struct LocalKeyHash {
  size_t operator()(const LocalKey& key) const {
    return static_cast<size_t>((key.name ^ (static_cast<uint64_t>(key.scope) << 29)) *
                               0x9E3779B97F4A7C15ull >> 16);
  }
};
struct LocalSymbols {
  std::vector<LocalSymbol> entries;                      // by number
  std::unordered_map<LocalKey, uint32_t, LocalKeyHash> numbers;
  uint32_t scope = kNoScope;       // pass one: the scope of a local written now
};

// Open addressing over every record of the pool: a slot holds a pool index + 1 (0 is empty),
// and a probe compares the name in the record itself. The table is kept at most half full and
// is rebuilt from the pool when it doubles, so the old slots are gone before the new ones are
// taken.
struct SymbolIndex {
  std::unique_ptr<uint32_t[]> slots;
  uint32_t slotCount = 0;          // a power of two, or 0 before the first lookup
  int slotShift = 64;              // 64 - log2(slotCount): the product bits that pick a slot
};
