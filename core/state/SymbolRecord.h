// Symbol records, the rows of the predefined-symbol table, and the pool and index that hold
// them: the data of the symbol table that the run state owns and every layer above reads.
// Maintained by the symbol table.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct SymbolRecord {
  SymbolRecord* next = nullptr;
  SymbolRecord* prev = nullptr;
  char name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  uint8_t kind = 66;
  bool valueKnown = false;
  bool defined = false;
  bool redefinable = true;
  uint8_t machineLevel = 1;
  uint16_t value = 0;
  uint8_t segmentNumber = 0;
  uint16_t segmentOffset = 0;
  bool inSymbolFile = false;
  uint32_t poolIndex = 0;          // how an expression entry refers to this record
};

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

// Records are allocated in fixed chunks that never move, so a record is also reachable by
// its 32-bit pool index.
struct SymbolPool {
  static constexpr uint32_t kChunkSize = 1024;
  std::vector<std::unique_ptr<SymbolRecord[]>> chunks;
  uint32_t count = 0;
};

constexpr int kBucketCount = 38;

// A side index over the sorted bucket lists, so that finding a known name touches no record:
// open addressing on the 8 name bytes, grown by doubling. The lists stay the one order the
// symbol listing walks; the index only shortens the way to a record. Where a new name goes
// in its list is found at the tail or the head at once (names met in rising or falling
// order), and in a bucket grown long by a search of its names in order, so that no insertion
// walks a long list.
struct SymbolIndex {
  struct Slot {
    uint64_t key = 0;
    SymbolRecord* record = nullptr;
  };
  static constexpr uint32_t kOrderedBucketSize = 128;
  std::vector<Slot> slots;
  uint32_t used = 0;
  SymbolRecord* tails[kBucketCount][kBucketCount] = {};
  uint32_t sizes[kBucketCount][kBucketCount] = {};
  // The records of every bucket holding kOrderedBucketSize names or more, by (bucket, name).
  std::map<std::pair<uint16_t, uint64_t>, SymbolRecord*> ordered;
};
