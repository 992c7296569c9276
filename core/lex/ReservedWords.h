// The names no source can redefine (mnemonics, registers, conditions, directive words): a
// perfect hash over the back-end's fixed predefined rows, made when the program is compiled,
// that the lexer asks before the symbol table. Each back-end builds its table from its rows;
// pass one binds it to the run's seeded records.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include "core/state/AssemblyState.h"

// The 8 name bytes as one number in the host's byte order, as a copy of the bytes reads them.
constexpr uint64_t ReservedNameBits(const char name[8]) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    const int shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
    bits |= static_cast<uint64_t>(static_cast<uint8_t>(name[i])) << shift;
  }
  return bits;
}

constexpr uint32_t ReservedBucket(const ReservedWordTable& table, uint64_t bits) {
  return static_cast<uint32_t>((bits * table.multiplier) >> (64 - ReservedWordTable::kBucketBits));
}

constexpr uint32_t ReservedSlot(const ReservedWordTable& table, uint64_t bits) {
  constexpr int kShift = 64 - ReservedWordTable::kBucketBits - ReservedWordTable::kSlotBits;
  const uint32_t home = static_cast<uint32_t>((bits * table.multiplier) >> kShift) &
                        (ReservedWordTable::kSlotCount - 1);
  return home ^ table.displacement[ReservedBucket(table, bits)];
}

// Gives each bucket the displacement that puts all its names on free slots, largest buckets
// first; false when the multiplier gives two names of a bucket one home, or nothing fits.
constexpr bool PlaceReservedBuckets(ReservedWordTable& table, const SeedEntry* rows,
                                    const int16_t* keys, int keyCount) {
  constexpr int kSlots = ReservedWordTable::kSlotCount;
  constexpr int kMaxBucket = 32;
  int sizes[ReservedWordTable::kBucketCount] = {};
  int largest = 0;
  for (int k = 0; k < keyCount; ++k) {
    const int size = ++sizes[ReservedBucket(table, ReservedNameBits(rows[keys[k]].name))];
    if (size > largest) largest = size;
  }
  for (int size = largest; size > 0; --size) {
    for (uint32_t bucket = 0; bucket < ReservedWordTable::kBucketCount; ++bucket) {
      if (sizes[bucket] != size) continue;
      if (size > kMaxBucket) return false;
      uint32_t homes[kMaxBucket] = {};
      int16_t members[kMaxBucket] = {};
      int count = 0;
      for (int k = 0; k < keyCount; ++k) {
        const uint64_t bits = ReservedNameBits(rows[keys[k]].name);
        if (ReservedBucket(table, bits) != bucket) continue;
        table.displacement[bucket] = 0;
        homes[count] = ReservedSlot(table, bits);
        for (int other = 0; other < count; ++other) {
          if (homes[other] == homes[count]) return false;
        }
        members[count++] = keys[k];
      }
      bool placed = false;
      for (uint32_t shift = 0; shift < kSlots && !placed; ++shift) {
        placed = true;
        for (int m = 0; m < count && placed; ++m) placed = table.names[homes[m] ^ shift] == 0;
        if (!placed) continue;
        table.displacement[bucket] = static_cast<uint16_t>(shift);
        for (int m = 0; m < count; ++m) {
          table.names[homes[m] ^ shift] = ReservedNameBits(rows[members[m]].name);
          table.rows[homes[m] ^ shift] = members[m];
        }
      }
      if (!placed) return false;
    }
  }
  return true;
}

// The table over every row that no source can redefine; a name given by two rows is taken
// once, as seeding takes it. `built` stays false when the rows do not fit (a back-end then
// fails to compile on its check of it).
constexpr ReservedWordTable BuildReservedWordTable(const SeedEntry* rows, int rowCount) {
  ReservedWordTable table;
  int16_t keys[ReservedWordTable::kSlotCount / 2] = {};
  int keyCount = 0;
  for (int r = 0; r < rowCount; ++r) {
    if (rows[r].redefinable != 0) continue;
    const uint64_t bits = ReservedNameBits(rows[r].name);
    bool repeated = bits == 0;
    for (int k = 0; k < keyCount && !repeated; ++k) {
      repeated = ReservedNameBits(rows[keys[k]].name) == bits;
    }
    if (repeated) continue;
    if (keyCount == ReservedWordTable::kSlotCount / 2) return table;
    keys[keyCount++] = static_cast<int16_t>(r);
  }
  uint64_t multiplier = 0x9E3779B97F4A7C15ull;
  for (int attempt = 0; attempt < 64; ++attempt) {
    table = ReservedWordTable{};
    table.multiplier = multiplier | 1;
    if (PlaceReservedBuckets(table, rows, keys, keyCount)) {
      table.built = true;
      return table;
    }
    multiplier = multiplier * 6364136223846793005ull + 1442695040888963407ull;
  }
  return ReservedWordTable{};
}

// The record of a reserved word, given the name bytes as one number; nullptr for any other
// name, and for a row above the machine level this run allows.
inline SymbolRecord* FindReservedWord(const AssemblyState& state, uint64_t bits) {
  const ReservedWordTable& table = *state.reservedWords;
  const uint32_t slot = ReservedSlot(table, bits);
  return table.names[slot] == bits ? state.reservedRecords[slot] : nullptr;
}

// Points each reserved word at its record in the freshly seeded symbol table. The records
// stay in the table, so that a label named like one is refused as before.
void BindReservedWords(AssemblyState& state);
