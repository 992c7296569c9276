// The symbol table: hashing classes, the table order, seeding from predefined rows, the
// definition of labels with its redefinition rule, and records that never move.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "backends/i8085/I8085Backend.h"
#include "backends/z80/Z80Backend.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

// The fixed form in which the table takes names: blanks first, then at most eight characters over
// them. "AB" gets six trailing blanks, a longer name is cut, and an empty one becomes eight
// blanks. Case is kept as given and there is no terminator.
struct Name {
  char text[8];
  explicit Name(const std::string& name) {
    std::memset(text, ' ', 8);
    std::memcpy(text, name.data(), std::min<size_t>(name.size(), 8));
  }
};

// Takes exactly eight characters, so trailing blanks stay and expected names must be written out
// with their padding.
std::string NameOf(const SymbolRecord& record) { return std::string(record.name, 8); }

// Splits the value into the low and high bytes of a seed row: 0x1234 is stored as 0x34 and 0x12.
// The name may have at most eight characters, since it is copied by its own length over the
// blanks.
SeedEntry Row(const char* name, uint8_t kind, uint16_t value, bool redefinable, uint8_t level) {
  SeedEntry row{8, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, kind, redefinable, 2,
                static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8), level};
  std::memcpy(row.name, name, std::strlen(name));
  return row;
}

// The tests rely on this mix: LD and .ORG are fixed, AND may be redefined, and IX alone lies above
// level 1, so a table limited to that level holds three rows.
const SeedEntry kSeeds[] = {
    Row("LD", 67, 0x1234, false, 1), Row("IX", 70, 0xDD, false, 2),
    Row(".ORG", 2, 0, false, 1),     Row("AND", 32, 0, true, 1),
};

const CpuBackend kTestBackend = {
    "test", "TST", kSeeds, static_cast<int>(std::size(kSeeds)),
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
    {9, 10, 11, 12, 13, 14}, nullptr, nullptr,
};

// Seeded with every row up to maxLevel, the undocumented level unless a test says otherwise.
struct Table {
  // Declared before the state, so it is destroyed after it.
  Options options;
  std::unique_ptr<AssemblyState> state;
  explicit Table(const CpuBackend& backend = kTestBackend, int16_t maxLevel = kUndocumentedLevel) {
    options.maxMachineLevel = maxLevel;
    state = CreateAssemblyState(options, backend);
    SeedSymbols(*state);
  }
  // Creates the record when the name is absent, so a lookup made only to check something can add a
  // name to later walks.
  SymbolRecord* Lookup(const std::string& name) { return LookupSymbol(*state, Name(name).text); }
  // Queues a label for the next DefineLabels call. The count is raised before it is used as an
  // index, so the first label goes to entry 1. The column is the one an error for this label will
  // carry.
  void AddLabel(const std::string& name, uint8_t column) {
    Token& label = state->passOne.labels[++state->passOne.labelCount];
    std::memcpy(label.name, Name(name).text, 8);
    label.nameLength = 8;
    label.column = column;
  }
  // The table order must go through the buckets in index order and through each bucket by
  // name; returns the names in walking order.
  std::vector<std::string> Walk() {
    std::vector<std::string> names;
    // Null until the first record has been seen, so comparisons start with the second.
    const SymbolRecord* last = nullptr;
    for (uint32_t poolIndex : SymbolsInTableOrder(*state)) {
      const SymbolRecord* at = SymbolAtIndex(*state, poolIndex);
      EXPECT_NE(at, nullptr);
      // EXPECT_NE does not stop the test, so the loop has to end here before the pointer is used.
      if (at == nullptr) break;
      if (last != nullptr) {
        // Bucket numbers may repeat but never fall. Inside a bucket the names must rise strictly,
        // so a name held twice fails here too.
        EXPECT_LE(SymbolBucket(last->name), SymbolBucket(at->name));
        if (SymbolBucket(last->name) == SymbolBucket(at->name)) {
          EXPECT_LT(NameOf(*last), NameOf(*at));
        }
      }
      names.push_back(NameOf(*at));
      last = at;
    }
    return names;
  }
  // The names of one bucket in walking order.
  std::vector<std::string> Bucket(int row, int column) {
    // Row and column are the hash classes of the first two characters: "A0" has classes 11 and 1.
    // The list comes from Walk, so each call also checks the order of the whole table.
    std::vector<std::string> names;
    for (const std::string& name : Walk()) {
      if (SymbolBucket(name.data()) == row * kBucketCount + column) names.push_back(name);
    }
    return names;
  }
};

TEST(SymbolTable, HashClassesRiseWithDigitsAndLettersAndSkip22) {
  // Digits take 1 to 10 and letters start at 11 in either case. K is 21 and L is 23, which puts Z
  // at 37 instead of 36. Other characters share class 0.
  const std::pair<char, int> cases[] = {
      {'0', 1},  {'9', 10}, {'A', 11}, {'a', 11}, {'K', 21}, {'k', 21}, {'L', 23}, {'l', 23},
      {'Z', 37}, {'z', 37}, {' ', 0},  {'.', 0},  {'_', 0},  {'@', 0},  {'[', 0},  {'{', 0},
  };
  for (auto [ch, expected] : cases) EXPECT_EQ(HashClass(static_cast<uint8_t>(ch)), expected) << ch;
  // Every byte value must stay below kBucketCount, or the second character's class would run over
  // into the next row of buckets.
  for (int ch = 0; ch < 256; ++ch) {
    EXPECT_NE(HashClass(static_cast<uint8_t>(ch)), 22);
    EXPECT_LT(HashClass(static_cast<uint8_t>(ch)), kBucketCount);
  }
  // The high bit is not masked off: 0xC1 counts as an ordinary class 0 character, not as A.
  EXPECT_EQ(HashClass(0x80 | 'A'), 0);
}

TEST(SymbolTable, NamesLandInTheirBucketInSortedOrder) {
  Table table;
  for (const char* name : {"A_X", "A0", "A", "A.B"}) table.Lookup(name);
  // Blank, point and underscore are all of class 0, so three of the names share a bucket, where
  // character codes decide: blank, then point, then underscore.
  EXPECT_EQ(table.Bucket(11, 0), (std::vector<std::string>{"A       ", "A.B     ", "A_X     "}));
  EXPECT_EQ(table.Bucket(11, 1), (std::vector<std::string>{"A0      "}));
}

TEST(SymbolTable, OnlyCross85SeedsTheNameOfEightBlanks) {
  Table z80(kZ80Backend);
  // The Z80 rows have no such name, so this lookup creates the record itself and finds it
  // undefined.
  SymbolRecord* blank = z80.Lookup("");
  EXPECT_EQ(blank->kind, TokenKind::NewSymbol);
  EXPECT_FALSE(blank->defined);
  Table i8085(kI8085Backend);
  blank = i8085.Lookup("");
  EXPECT_EQ(blank->kind, i8085.Lookup(".NULL")->kind);
  EXPECT_TRUE(blank->defined);
  EXPECT_FALSE(blank->redefinable);
}

// The walk goes by the class of the first character, then of the second, then by the name.
TEST(SymbolTable, WalkOrdersByClassesThenByName) {
  Table table;
  const std::vector<std::string> names = {"AB", "A9", "A0", "A_X", "A", "_", "._X", "B", "0Q"};
  for (const std::string& name : names) table.Lookup(name);
  std::vector<std::string> walked;
  for (const std::string& name : table.Walk()) {
    std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
    // Seeded names are in the walk as well; only those added by this test are compared.
    if (std::find(names.begin(), names.end(), trimmed) != names.end()) walked.push_back(trimmed);
  }
  // By name alone A_X would follow AB, as the underscore has a higher code than B. Its class is 0,
  // however, so A_X comes even before A0.
  EXPECT_EQ(walked, (std::vector<std::string>{"._X", "_", "0Q", "A", "A_X", "A0", "A9", "AB", "B"}));
}

TEST(SymbolTable, ListsStaySortedWhateverTheInsertionOrder) {
  Table table;
  std::vector<std::string> names;
  // "QW" and "QW " pad to the same eight characters, so these eleven spellings make ten records.
  // With the four seeds, each walk must show fourteen names.
  for (const char* tail : {"", " ", ".", "0", "9", "A", "Z", "_", "ZZZZZZ", "A.", "A_"}) {
    names.push_back(std::string("QW") + tail);
  }
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    Table shuffled;
    std::shuffle(names.begin(), names.end(), random);
    for (const std::string& name : names) shuffled.Lookup(name);
    std::vector<std::string> walked = shuffled.Walk();
    std::set<std::string> expected;
    for (const std::string& name : names) expected.insert(std::string(Name(name).text, 8));
    for (const SeedEntry& row : kSeeds) expected.insert(std::string(row.name, 8));
    EXPECT_EQ(std::set<std::string>(walked.begin(), walked.end()), expected);
    // The set comparison hides repeats; comparing the sizes reveals a name that was entered twice.
    EXPECT_EQ(walked.size(), expected.size());
  }
}

TEST(SymbolTable, LookupFindsOrCreatesOneRecordPerName) {
  Table table;
  // Taken before the first lookup, to show that two lookups of one name add a single record.
  uint32_t seeded = table.state->symbolPool.count;
  SymbolRecord* fresh = table.Lookup("NEWONE");
  EXPECT_EQ(fresh->kind, 66);
  EXPECT_FALSE(fresh->valueKnown);
  EXPECT_FALSE(fresh->defined);
  EXPECT_TRUE(fresh->redefinable);
  EXPECT_EQ(fresh->machineLevel, 1);
  EXPECT_EQ(fresh->value, 0);
  EXPECT_FALSE(fresh->inSymbolFile);
  EXPECT_EQ(table.Lookup("NEWONE"), fresh);
  EXPECT_EQ(table.state->symbolPool.count, seeded + 1);
  // The point is a seventh character of the name, so this is a different symbol.
  EXPECT_NE(table.Lookup("NEWONE."), fresh);
}

TEST(SymbolTable, SeedingCopiesEveryRowAndEmptiesTheBuckets) {
  Table table;
  SymbolRecord* ld = table.Lookup("LD");
  EXPECT_EQ(ld->kind, 67);
  EXPECT_EQ(ld->value, 0x1234);
  EXPECT_TRUE(ld->defined);
  EXPECT_TRUE(ld->valueKnown);
  EXPECT_FALSE(ld->redefinable);
  EXPECT_EQ(table.Lookup("IX")->machineLevel, 2);
  EXPECT_TRUE(table.Lookup("AND")->redefinable);
  EXPECT_EQ(table.Lookup(".ORG")->kind, 2);

  // Seeding again must drop this record. The next lookup creates the name anew, which is why its
  // kind is back to NewSymbol and why the walk has one name more than the seeds.
  table.Lookup("LATER")->kind = TokenKind::UserSymbol;
  SeedSymbols(*table.state);
  EXPECT_EQ(table.Lookup("LATER")->kind, TokenKind::NewSymbol);
  EXPECT_EQ(table.Walk().size(), std::size(kSeeds) + 1);
}

// A row above the highest level the program accepts leaves its name to the source: the
// first lookup creates an ordinary new symbol.
TEST(SymbolTable, RowsAboveTheHighestAcceptedLevelAreNotSeeded) {
  Table table(kTestBackend, 1);
  // The walk has to come before the lookup of IX, which adds a record of its own.
  EXPECT_EQ(table.Walk().size(), std::size(kSeeds) - 1);
  SymbolRecord* ix = table.Lookup("IX");
  EXPECT_EQ(ix->kind, TokenKind::NewSymbol);
  EXPECT_FALSE(ix->defined);
  // The level is that of a fresh symbol, not the 2 of the row left out.
  EXPECT_EQ(ix->machineLevel, 1);
  EXPECT_EQ(table.Lookup("LD")->kind, 67);
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    Table program(*backend, 1);
    int documented = 0;
    for (int i = 0; i < backend->seedCount; ++i) {
      if (backend->seedTable[i].machineLevel <= 1) ++documented;
    }
    EXPECT_EQ(program.Walk().size(), static_cast<size_t>(documented)) << backend->programName;
  }
}

TEST(SymbolTable, ProgramTablesSeedOneRecordPerRow) {
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    Table table(*backend);
    for (int i = 0; i < backend->seedCount; ++i) {
      const SeedEntry& row = backend->seedTable[i];
      // Row names already have eight characters and can be passed without padding.
      SymbolRecord* record = LookupSymbol(*table.state, row.name);
      EXPECT_EQ(record->kind, row.kind) << std::string(row.name, 8);
      EXPECT_EQ(record->value, row.valueLow | row.valueHigh << 8) << std::string(row.name, 8);
    }
    // Equal counts show that none of the lookups above had to create a record and that no two rows
    // share a name.
    EXPECT_EQ(table.Walk().size(), static_cast<size_t>(backend->seedCount)) << backend->programName;
  }
  Table z80(kZ80Backend), i8085(kI8085Backend);
  EXPECT_FALSE(z80.Lookup("")->defined);
  EXPECT_TRUE(i8085.Lookup("")->defined);
  EXPECT_EQ(i8085.Lookup("")->kind, 0);
}

TEST(SymbolTable, DefineLabelsAppliesTheRedefinitionRule) {
  // One label definition and what must hold after it. For a refused step, kindAfter and valueAfter
  // are those the symbol had before.
  struct Step {
    std::string name;
    bool valueKnown, redefinable;
    uint16_t address;
    bool refused;
    uint8_t kindAfter;
    uint16_t valueAfter;
  };
  struct Case {
    const char* title;
    std::vector<Step> steps;
  };
  // Whether a definition is accepted depends on the flag left by the previous one, not on its own.
  // COUNT takes 3 because the second step left it redefinable; that third step clears the flag, so
  // 4 is refused and 3 stays. AND starts out redefinable from its seed row, and its first label
  // ends that.
  const Case cases[] = {
      {"plain label", {{"START", true, false, 0x100, false, 19, 0x100}}},
      {"label twice keeps the first address",
       {{"TWICE", true, false, 0x100, false, 19, 0x100}, {"TWICE", true, false, 0x200, true, 19, 0x100}}},
      {"mnemonic as label", {{"LD", true, false, 0x100, true, 67, 0x1234}}},
      {"directive as label", {{".ORG", true, false, 0x100, true, 2, 0}}},
      {"operator word once, then twice",
       {{"AND", true, false, 0x10, false, 19, 0x10}, {"AND", true, false, 0x20, true, 19, 0x10}}},
      {"set symbol redefined",
       {{"COUNT", true, true, 1, false, 19, 1}, {"COUNT", true, true, 2, false, 19, 2},
        {"COUNT", true, false, 3, false, 19, 3}, {"COUNT", true, false, 4, true, 19, 3}}},
  };
  for (const Case& c : cases) {
    // One table serves all steps of a case, since each step builds on the symbol the last one
    // left.
    Table table;
    for (const Step& step : c.steps) {
      // Cleared for each step, so that an error raised by this step is entry 1 of the queue.
      table.state->errorCount = 0;
      table.state->passOne.lineAddress = step.address;
      table.AddLabel(step.name, 9);
      DefineLabels(*table.state, step.valueKnown, step.redefinable);
      EXPECT_EQ(table.state->passOne.labelCount, 0) << c.title;
      SymbolRecord* record = table.Lookup(step.name);
      if (step.refused) {
        ASSERT_EQ(table.state->errorCount, 1) << c.title;
        EXPECT_EQ(table.state->errorQueue[1].code, 12) << c.title;
        EXPECT_EQ(table.state->errorQueue[1].column, 9) << c.title;
      } else {
        EXPECT_EQ(table.state->errorCount, 0) << c.title;
        EXPECT_TRUE(record->defined && record->inSymbolFile) << c.title;
        EXPECT_EQ(record->redefinable, step.redefinable) << c.title;
      }
      EXPECT_EQ(record->kind, step.kindAfter) << c.title;
      EXPECT_EQ(record->value, step.valueAfter) << c.title;
    }
  }
}

TEST(SymbolTable, DefineLabelsDefinesEveryLabelOfTheLine) {
  Table table;
  SymbolRecord* forward = table.Lookup("FWD");
  forward->kind = TokenKind::UserSymbol;   // referenced by an expression before its label
  table.state->passOne.lineAddress = 0xBEEF;
  table.AddLabel("FWD", 1);
  // The refused label stands between two good ones, to show that DefineLabels carries on after an
  // error.
  table.AddLabel("LD", 6);
  table.AddLabel("OTHER", 10);
  DefineLabels(*table.state, false, false);
  EXPECT_EQ(table.state->errorCount, 1);
  EXPECT_EQ(table.state->errorQueue[1].column, 6);
  for (const char* name : {"FWD", "OTHER"}) {
    SymbolRecord* record = table.Lookup(name);
    EXPECT_EQ(record->value, 0xBEEF) << name;
    EXPECT_TRUE(record->defined) << name;
    // The address is stored even though the label was defined with its value marked as not known.
    EXPECT_FALSE(record->valueKnown) << name;
  }
  // The definition fills in the existing record, so a pointer taken before the label was defined
  // sees its address.
  EXPECT_EQ(table.Lookup("FWD"), forward);
}

// 7919 shares no factor with 100000, so the names stay distinct for any i from 0 to 99999, while
// their numbers jump about: S0, S7919, S15838, and for 13 the remainder 2947.
std::string NumberedName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "S%d", i * 7919 % 100000);
  return name;
}

// Numbered labels share one bucket: ascending, descending and interleaved runs must all end
// up in one bucket in name order, and each name must keep its one record.
TEST(SymbolTable, OneBucketFilledInAnyOrderStaysSorted) {
  Table table;
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) {
    // The first 200 numbers rise from 1000 to 1199 and the next 200 fall from 799 to 600. After
    // that, odd steps rise from 2401 to 2599 while even ones fall from 100 to -98. No number
    // repeats.
    int n = i < 200 ? 1000 + i : i < 400 ? 999 - i : (i % 2 ? 2000 + i : 500 - i);
    names.push_back("LB" + std::to_string(n));
  }
  std::vector<SymbolRecord*> records;
  for (const std::string& name : names) records.push_back(table.Lookup(name));
  // Runs only after all insertions, so a record moved by a later one would show up as a changed
  // pointer.
  for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(table.Lookup(names[i]), records[i]) << names[i];
  EXPECT_EQ(table.Bucket(23, 12).size(), names.size());
  EXPECT_EQ(table.Walk().size(), names.size() + std::size(kSeeds));

  // Shuffled buckets below and above the size the order sorts aside as keys.
  size_t total = names.size() + std::size(kSeeds);
  // The second letter differs, so each prefix fills a bucket of its own. Even QY5999 has only six
  // characters, so no name is cut.
  for (const auto& [prefix, count] : {std::pair{"QX", 3000}, std::pair{"QY", 6000}}) {
    std::vector<int> shuffled(count);
    for (int i = 0; i < count; ++i) shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    for (int n : shuffled) table.Lookup(prefix + std::to_string(n));
    for (int n : shuffled) ASSERT_EQ(NameOf(*table.Lookup(prefix + std::to_string(n))),
                                     std::string(Name(prefix + std::to_string(n)).text, 8));
    total += shuffled.size();
    // Walk checks the order and the total catches lost or doubled names: 604 so far, then 3604,
    // then 9604.
    EXPECT_EQ(table.Walk().size(), total);
  }
}

TEST(SymbolTable, ThousandsOfRecordsKeepTheirAddresses) {
  Table table;
  constexpr int kCount = 5000;
  std::vector<SymbolRecord*> records;
  for (int i = 0; i < kCount; ++i) {
    SymbolRecord* record = table.Lookup(NumberedName(i));
    // Marks the record with its own number, so the second loop can tell that the contents stayed
    // as well as the address.
    record->value = static_cast<uint16_t>(i);
    records.push_back(record);
  }
  for (int i = 0; i < kCount; ++i) {
    std::string name = NumberedName(i);
    ASSERT_EQ(table.Lookup(name), records[i]) << name;
    EXPECT_EQ(NameOf(*records[i]), std::string(Name(name).text, 8));
    EXPECT_EQ(records[i]->value, i);
    EXPECT_EQ(SymbolAtIndex(*table.state, records[i]->poolIndex), records[i]);
  }
  // The count is one past the last valid index and must give null.
  EXPECT_EQ(SymbolAtIndex(*table.state, table.state->symbolPool.count), nullptr);
  EXPECT_EQ(table.Walk().size(), kCount + std::size(kSeeds));
}

// Pass one gives the index back; a lookup after that builds one large enough for the pool.
TEST(SymbolTable, LookupsAfterTheIndexIsReleasedFindTheSameRecords) {
  Table table;
  constexpr int kCount = 3000;
  std::vector<SymbolRecord*> records;
  for (int i = 0; i < kCount; ++i) records.push_back(table.Lookup(NumberedName(i)));
  // Only the index goes; the records stay in the pool, so the pointers collected above remain
  // valid.
  ReleaseSymbolIndex(*table.state);
  EXPECT_EQ(table.state->symbolIndex.slotCount, 0u);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(table.Lookup(NumberedName(i)), records[i]) << i;
  // The new index must have more than two slots for each record: with 3004 records, over 6008.
  EXPECT_GT(table.state->symbolIndex.slotCount, 2 * table.state->symbolPool.count);
  // Shows that the rebuilt index also takes new names.
  SymbolRecord* fresh = table.Lookup("FRESH");
  EXPECT_EQ(fresh->kind, TokenKind::NewSymbol);
  EXPECT_EQ(table.Lookup("FRESH"), fresh);
  EXPECT_EQ(table.Walk().size(), kCount + std::size(kSeeds) + 1);
}

}  // namespace

// A table with no room left ends a batch run with status 2 at once; a run for the language
// service goes on to the end of its line with a spare record for the name, marked to end there,
// and the server with it survives.
TEST(SymbolTable, NoRoomEndsABatchRunAndMarksAServiceRun) {
  Table table;
  RunRecords records;
  AssemblyState& state = *table.state;
  // Without an index, the next lookup has to build one for whatever pool count it finds.
  ReleaseSymbolIndex(state);
  const uint32_t count = state.symbolPool.count;
  // A run with records attached counts as a service run; the null set further down makes it a
  // batch run.
  state.records = &records;
  // Pretends the pool is almost at the limit of its counter, so the failure comes without filling
  // any memory.
  state.symbolPool.count = UINT32_MAX - 1;
  SymbolRecord* spare = table.Lookup("NOROOM");
  // The true count must be back before the checks, because SymbolAtIndex is asked below whether
  // the spare record's index lies in the pool.
  state.symbolPool.count = count;
  EXPECT_TRUE(state.outOfMemory);
  EXPECT_EQ(spare, &state.spareRecord);
  EXPECT_EQ(std::string(spare->name, 8), "NOROOM  ");
  EXPECT_EQ(SymbolAtIndex(state, spare->poolIndex), nullptr);
  state.records = nullptr;
  // The statement runs in a child process, so neither the exit nor the false count touches this
  // one. The text is matched against what the child writes to standard error.
  EXPECT_EXIT(
      {
        state.symbolPool.count = UINT32_MAX - 1;
        table.Lookup("NOROOM");
      },
      ::testing::ExitedWithCode(2), "out of memory for the symbol table");
}
