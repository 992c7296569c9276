// The reserved-word table: every row no source can redefine is found, with the kind and value
// of its record, and no other name is; rows above the run's machine level are absent; the
// names a label may take over still go through the symbol table's rules; a table of any size
// the slots hold is built from the rows alone.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backends/i8085/I8085Backend.h"
#include "backends/z80/Z80Backend.h"
#include "core/channels/SourceReader.h"
#include "core/lex/Lexer.h"
#include "core/lex/ReservedWords.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"
#include "tests/unit/TestSources.h"

namespace {

std::string Padded(const std::string& name) {
  std::string text = name.substr(0, 8);
  text.resize(8, ' ');
  return text;
}

uint64_t Bits(const std::string& name) { return ReservedNameBits(Padded(name).c_str()); }

struct Pass {
  Options options;
  std::unique_ptr<AssemblyState> state;
  explicit Pass(const CpuBackend& backend, int16_t maxMachineLevel = 1) {
    options.maxMachineLevel = maxMachineLevel;
    state = CreateAssemblyState(options, backend);
    SeedSymbols(*state);
    BindReservedWords(*state);
  }
  SymbolRecord* Find(const std::string& name) const { return FindReservedWord(*state, Bits(name)); }
  // The kind of the first token of `text`, as pass one's lexer gives it.
  uint8_t KindOf(const std::string& text) {
    ScratchSource source(text);
    EXPECT_TRUE(OpenForReading(state->sourceFile, source.path.string()));
    state->inPassOne = true;
    ResetSourceReader(*state);
    NextToken(*state);
    CloseFile(state->sourceFile);
    return state->token.kind;
  }
  void DefineLabel(const std::string& name) {
    Token& label = state->passOne.labels[++state->passOne.labelCount];
    std::memcpy(label.name, Padded(name).data(), 8);
    label.nameLength = 8;
    label.column = 1;
    DefineLabels(*state, true, false);
  }
};

// At the default level and with the undocumented instructions allowed: a row above the level
// is an ordinary name.
TEST(ReservedWords, EveryFixedRowOfBothProgramsIsFoundWithItsKindAndValue) {
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    for (int16_t level : {1, 2}) {
      Pass run(*backend, level);
      int found = 0;
      for (int i = 0; i < backend->seedCount; ++i) {
        const SeedEntry& row = backend->seedTable[i];
        const std::string name(row.name, 8);
        SymbolRecord* record = FindReservedWord(*run.state, ReservedNameBits(row.name));
        if (row.redefinable != 0 || row.machineLevel > level) {
          EXPECT_EQ(record, nullptr) << backend->programName << " " << name << " " << level;
          continue;
        }
        ASSERT_NE(record, nullptr) << backend->programName << " " << name;
        EXPECT_EQ(record, LookupSymbol(*run.state, row.name)) << name;
        EXPECT_EQ(record->kind, row.kind) << name;
        EXPECT_EQ(record->value, row.valueLow | row.valueHigh << 8) << name;
        ++found;
      }
      EXPECT_GT(found, 100) << backend->programName;
    }
  }
}

// Every name of one or two characters, and names one character off the rows',
// is found exactly when a fixed row has it.
TEST(ReservedWords, NoOtherNameIsFound) {
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._ ";
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    for (int16_t level : {1, 2}) {
      Pass run(*backend, level);
      std::set<std::string> fixed;
      std::vector<std::string> names;
      for (int i = 0; i < backend->seedCount; ++i) {
        const SeedEntry& row = backend->seedTable[i];
        if (row.redefinable == 0 && row.machineLevel <= level)
          fixed.insert(std::string(row.name, 8));
        for (int at = 0; at < 8; ++at) {
          for (char ch : chars) {
            std::string near(row.name, 8);
            near[at] = ch;
            names.push_back(near);
          }
        }
      }
      for (char first : chars) {
        for (char second : chars) names.push_back(Padded(std::string{first, second}));
      }
      for (const std::string& name : names) {
        EXPECT_EQ(run.Find(name) != nullptr, fixed.count(name) == 1)
            << backend->programName << " '" << name << "' " << level;
      }
    }
  }
}

constexpr SeedEntry TestRow(const char* name, uint8_t kind, uint8_t redefinable, uint8_t level) {
  SeedEntry row{8, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, kind, redefinable, 2, 5, 0, level};
  for (int i = 0; i < 8 && name[i] != '\0'; ++i) row.name[i] = name[i];
  return row;
}

constexpr SeedEntry kLevelRows[] = {
    TestRow("LD", 67, 0, 1),
    TestRow("IXH", 70, 0, 2),
    TestRow("AND", 32, 1, 1),
};
constexpr ReservedWordTable kLevelTable = BuildReservedWordTable(kLevelRows, 3);
static_assert(kLevelTable.built);

const CpuBackend kLevelBackend = {
    "test",
    "TST",
    kLevelRows,
    3,
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
    {9, 10, 11, 12, 13, 14},
    nullptr,
    nullptr,
    &kLevelTable,
};

TEST(ReservedWords, ARowAboveTheMachineLevelIsAbsent) {
  Pass plain(kLevelBackend, 1);
  EXPECT_NE(plain.Find("LD"), nullptr);
  EXPECT_EQ(plain.Find("IXH"), nullptr);
  Pass raised(kLevelBackend, 2);
  ASSERT_NE(raised.Find("IXH"), nullptr);
  EXPECT_EQ(raised.Find("IXH")->kind, 70);
}

// AND is an operator until a label takes it; LD stays the mnemonic, the label
// refused.
TEST(ReservedWords, LabelsNamedLikeOperatorWordsAndMnemonicsKeepTheirRules) {
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    Pass run(*backend);
    EXPECT_EQ(run.KindOf("AND "), TokenKind::And) << backend->programName;
    run.DefineLabel("AND");
    EXPECT_EQ(run.state->errorCount, 0);
    EXPECT_EQ(run.KindOf("and "), TokenKind::UserSymbol) << backend->programName;

    const std::string mnemonic = backend == &kZ80Backend ? "LD" : "MOV";
    const uint8_t kind = run.KindOf(mnemonic + " ");
    EXPECT_GE(kind, TokenKind::FirstCpuKind);
    run.DefineLabel(mnemonic);
    ASSERT_EQ(run.state->errorCount, 1);
    EXPECT_EQ(run.state->errorQueue[1].code, 12);
    EXPECT_EQ(run.KindOf(mnemonic + " "), kind);
    EXPECT_EQ(run.state->token.symbol, LookupSymbol(*run.state, Padded(mnemonic).c_str()));
  }
}

// Rows are all it takes: any set of names up to half the slots gets a table in
// which each is found; more than that is refused, which a back-end's check
// turns into a build failure.
TEST(ReservedWords, TablesAreBuiltFromTheRowsAlone) {
  for (int count : {1, 60, 130, 200, ReservedWordTable::kSlotCount / 2,
                    ReservedWordTable::kSlotCount / 2 + 1}) {
    std::vector<SeedEntry> rows;
    for (int i = 0; i < count; ++i) {
      const std::string name = "R" + std::to_string(i * 7919 % 100000);
      rows.push_back(TestRow(name.c_str(), 67, 0, 1));
    }
    const ReservedWordTable table = BuildReservedWordTable(rows.data(), count);
    ASSERT_EQ(table.built, count <= ReservedWordTable::kSlotCount / 2) << count;
    if (!table.built) continue;
    for (int i = 0; i < count; ++i) {
      const uint64_t bits = ReservedNameBits(rows[i].name);
      const uint32_t slot = ReservedSlot(table, bits);
      EXPECT_EQ(table.names[slot], bits) << count << " " << i;
      EXPECT_EQ(table.rows[slot], i) << count << " " << i;
    }
  }
}

}  // namespace
