// The listing primitives, the line layouts of the listing records, the symbol table listing
// and the symbol file, each over a state of its own with real files in a scratch directory.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/channels/Diagnostics.h"
#include "core/channels/SourceReader.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ListingFile.h"
#include "core/output/SymbolFile.h"
#include "core/output/SymbolListing.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "platform/HostProcess.h"

namespace {

namespace fs = std::filesystem;

// Value-initialised, with no seed rows: the symbol table holds just what a test adds.
const CpuBackend kNoBackend{};

// Binary mode keeps CR LF as written. A file that cannot be opened also gives an empty string, so
// a test that cares whether the file exists must ask separately.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives a test its own directory, options, state and captured console. The state works on the
// options held here and not on a copy: tests change them after construction, and OpenListing
// switches requests off in them. They are therefore declared before the state and outlive it.
struct ListingFixture {
  fs::path dir;
  Options options;
  std::unique_ptr<AssemblyState> state;
  std::string console;

  ListingFixture() {
    static int serial = 0;
    // The process id separates test programs running at once, the serial separates fixtures within
    // one. What an earlier process with the same id left behind is removed before the directory is
    // made.
    dir = fs::temp_directory_path() / ("cross8-listing-" + std::to_string(CurrentProcessId()) +
                                       "-" + std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    options.listingName = (dir / "TEST.LST").string();
    options.symbolName = (dir / "TEST.sym").string();
    state = CreateAssemblyState(options, kNoBackend);
    ConsoleCapture(&console);
  }
  // Runs on a failed ASSERT or a skip too. The capture is released before the string it points to
  // goes away, and the files are closed before their directory is removed, since Windows does not
  // delete open files.
  ~ListingFixture() {
    ConsoleCapture(nullptr);
    CloseFile(state->sourceFile);
    CloseFile(state->listingFile);
    CloseFile(state->symbolFile);
    fs::remove_all(dir);
  }
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // file is opened for reading. A failed ASSERT leaves only this helper, not the calling test.
  void UseSource(const std::string& text) {
    fs::path path = dir / "TEST.ASM";
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(OpenForReading(state->sourceFile, path.string()));
    ResetSourceReader(*state);
  }
  // Closing comes first because the listing is buffered. It reads TEST.LST whatever listingName
  // says, so tests that redirect the listing call CloseListing themselves or expect no text.
  std::string Close() {
    CloseListing(*state);
    return Slurp(dir / "TEST.LST");
  }
  // Stands in for pass two: it stores the bytes and advances location but leaves listAddress
  // alone. The listing record prints listAddress and then brings it up to location, so two bytes
  // at 0100 put the next line at 0102. There is no bounds check; the rows emit at most eight bytes
  // per record.
  void Emit(std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) {
      state->passTwo.listBytes[state->passTwo.listByteCount++] = byte;
      ++state->passTwo.location;
    }
  }
};

TEST(ListingPrimitives, CharactersAreKeptOnlyWhileBothListingSwitchesAreOn) {
  struct Case {
    bool requested, active;
    const char* kept;
  } cases[] = {{true, true, "AB"}, {true, false, ""}, {false, true, ""}};
  for (const Case& c : cases) {
    ListingFixture f;
    OpenListing(*f.state);
    f.options.listingRequested = c.requested;
    f.options.listingActive = c.active;
    ListChar(*f.state, 'A');
    ListChar(*f.state, 'B');
    // Turned back on before closing, so that the result shows what ListChar kept and not what
    // closing does without a request.
    f.options.listingRequested = true;
    EXPECT_EQ(f.Close(), c.kept) << c.requested << c.active;
  }
}

TEST(ListingPrimitives, BufferIsWrittenInBlocksOf8192) {
  ListingFixture f;
  OpenListing(*f.state);
  // Cycling through 26 letters makes a lost or shifted character visible. The full buffer stays in
  // memory until the next character needs room, so the file is still empty after 8192 characters.
  // Index 8191 is a 'b', as 8191 % 26 is 1.
  for (int i = 0; i < 8192; ++i) ListChar(*f.state, static_cast<uint8_t>('a' + i % 26));
  EXPECT_EQ(fs::file_size(f.dir / "TEST.LST"), 0u);
  ListChar(*f.state, '!');
  EXPECT_EQ(fs::file_size(f.dir / "TEST.LST"), 8192u);
  std::string text = f.Close();
  ASSERT_EQ(text.size(), 8193u);
  EXPECT_EQ(text[8191], static_cast<char>('a' + 8191 % 26));
  EXPECT_EQ(text.back(), '!');
}

TEST(ListingPrimitives, HexBytesAreUpperCaseHighNibbleFirst) {
  ListingFixture f;
  OpenListing(*f.state);
  for (uint8_t byte : {0x00, 0x3E, 0xAF, 0xFF}) ListHexByte(*f.state, byte);
  EXPECT_EQ(f.Close(), "003EAFFF");
}

// Lists two full pages and one more line. Length 5 takes 9 lines, broken after the 4th and the
// 8th. The form feed follows a page's last line end at once, without waiting for another line.
TEST(ListingPrimitives, PageHoldsPageLengthLessOneLines) {
  for (int length : {66, 5, 3}) {
    ListingFixture f;
    f.options.pageLength = static_cast<int16_t>(length);
    OpenListing(*f.state);
    for (int i = 0; i < 2 * (length - 1) + 1; ++i) {
      ListChar(*f.state, 'x');
      ListLineEnd(*f.state);
    }
    std::string page;
    for (int i = 0; i < length - 1; ++i) page += "x\r\n";
    EXPECT_EQ(f.Close(), page + "\f" + page + "\f" + "x\r\n") << length;
  }
}

// The heading counts as a line: length 4 leaves room for three, the heading and two more. The
// stamp line brings its own leading blank, as nothing is put between it and the title.
TEST(ListingPrimitives, TitleHeadsEveryPageWithTheStampLine) {
  ListingFixture f;
  f.options.pageLength = 4;
  f.options.stampLine = " File: TEST.ASM";
  f.state->title = "Monitor";
  OpenListing(*f.state);
  for (int i = 0; i < 4; ++i) {
    ListChar(*f.state, static_cast<uint8_t>('1' + i));
    ListLineEnd(*f.state);
  }
  const std::string heading = "Title: Monitor File: TEST.ASM\r\n";
  EXPECT_EQ(f.Close(), heading + "1\r\n2\r\n\f" + heading + "3\r\n4\r\n\f" + heading);
}

TEST(ListingPrimitives, EmptyTitleGivesNoHeading) {
  ListingFixture f;
  f.options.stampLine = " File: TEST.ASM";
  OpenListing(*f.state);
  ListNewPage(*f.state);
  EXPECT_EQ(f.Close(), "\f");
}

// With length 2 a page holds one line, which the heading already fills. The break must still wait
// for the line x: a break after the heading would print another heading, and so on without end.
TEST(ListingPrimitives, ShortPagesWithATitleStillEnd) {
  for (int length : {2, 1, 0, -5}) {
    ListingFixture f;
    f.options.pageLength = static_cast<int16_t>(length);
    f.state->title.assign(1, 'T');
    OpenListing(*f.state);
    ListChar(*f.state, 'x');
    ListLineEnd(*f.state);
    EXPECT_EQ(f.Close(), "Title: T\r\nx\r\n\fTitle: T\r\n") << length;
  }
}

TEST(ListingPrimitives, ShortBlockReportsDiskFullAndTheRunGoesOn) {
  ListingFixture f;
  // The full device made in the test's own folder, never the machine's /dev/full.
  MadeDevice full = MakeDeviceNode((f.dir / "FULL.LST").string(), DeviceNode::Full);
  // A device that went wrong fails the test, while one that could not be made on this machine only
  // skips it.
  ASSERT_FALSE(full.wrong) << full.why;
  if (!full.made) GTEST_SKIP() << full.why;
  f.options.listingName = (f.dir / "FULL.LST").string();
  OpenListing(*f.state);
  // Three writes fail, one message each: the first block goes out with character 8193, the second
  // with character 16385, and the last 10 characters on closing.
  for (int i = 0; i < 8192 * 2 + 10; ++i) ListChar(*f.state, 'x');
  CloseListing(*f.state);
  EXPECT_EQ(f.console, std::string("disk full cannot finish listing\n") +
                           "disk full cannot finish listing\n" +
                           "disk full cannot finish listing\n");
}

TEST(ListingPrimitives, ListingThatCannotBeCreatedQueuesDiagnostic42) {
  ListingFixture f;
  f.options.listingName = (f.dir / "missing" / "TEST.LST").string();
  OpenListing(*f.state);
  EXPECT_FALSE(f.options.listingRequested);
  ASSERT_EQ(f.state->errorCount, 1);
  EXPECT_EQ(f.state->errorQueue[1].code, 42);
  EXPECT_EQ(f.state->errorQueue[1].column, 0);
  // The request is off by now, so both calls must cope with having no listing file.
  ListChar(*f.state, 'x');
  CloseListing(*f.state);
}

// Each row plays the pass-two records of a few source lines over a fresh listing.
TEST(ListingLines, RecordsListTheirLinesInTheThreeLayouts) {
  using Play = std::function<void(ListingFixture&)>;
  // The play lambda makes the calls pass two would make for the source; the listing file and the
  // console text are then compared separately.
  struct Case {
    const char* what;
    std::string source;
    Play play;
    std::string listing;
    std::string console;
  } cases[] = {
      {"full lines: number, address, code and source", "\tLD A,5\r\nNOP\r\n",
       [](ListingFixture& f) {
         // Both addresses start equal, as they are between records. In a full line the source
         // starts after 29 characters, whether or not there is code.
         f.state->passTwo.location = f.state->passTwo.listAddress = 0x0100;
         f.Emit({0x3E, 0x05});
         ListFullLine(*f.state);
         f.Emit({0x00});
         ListFullLine(*f.state);
         EXPECT_EQ(std::string(f.state->currentLineNumber, 6), "000002");
         EXPECT_EQ(std::string(f.state->nextLineNumber, 6), "000003");
       },
       "000001 0100 3E05             \tLD A,5\r\n"
       "000002 0102 00               NOP\r\n",
       ""},
      {"an equate's value once in place of the address", "TEN .EQU 10\r\nNOP\r\n",
       [](ListingFixture& f) {
         f.state->passTwo.location = f.state->passTwo.listAddress = 0x0200;
         f.state->passTwo.listShowsValue = true;
         f.state->passTwo.listValue = 0x000A;
         // The value is shown once: the first record uses up listShowsValue, so the second line is
         // back to the address 0200.
         ListFullLine(*f.state);
         ListFullLine(*f.state);
       },
       "000001 000A                  TEN .EQU 10\r\n"
       "000002 0200                  NOP\r\n",
       ""},
      {"a continuation with the address of its first byte", " .DB 1,2,3,4,5,6,7,8,9,10\r\n",
       [](ListingFixture& f) {
         // Eight bytes fill the code field of one record. The rest goes to a continuation line,
         // which has no line number and consumes no source.
         f.Emit({1, 2, 3, 4, 5, 6, 7, 8});
         ListFullLine(*f.state);
         f.Emit({9, 10});
         ListContinuationLine(*f.state);
       },
       "000001 0000 0102030405060708  .DB 1,2,3,4,5,6,7,8,9,10\r\n"
       "       0008 090A            \r\n",
       ""},
      {"diagnostics of both passes with caret and banner", "\tLD Q,5\r\n",
       [](ListingFixture& f) {
         // The caret stands under the source column, counting a tab as one character: 29
         // characters before the source plus 5 - 1 gives 33 blanks. A diagnostic with column 0
         // gets no caret. Adding 128 to a code marks it as carried over from pass one.
         QueueDiagnostic(*f.state, 17, 5);         // found in pass two: shown on the console
         QueueDiagnostic(*f.state, 128 + 36, 0);   // carried from pass one: listed only
         ListFullLine(*f.state);
         EXPECT_EQ(f.state->diagnosticTotal, 2);
         // Listing the line empties the queue, so the next line does not repeat its diagnostics.
         EXPECT_EQ(f.state->errorCount, 0);
       },
       "000001 0000                  \tLD Q,5\r\n" + std::string(33, ' ') +
           "^\r\n  *****  Warning  ***** improper element in expression\r\n"
           "  *****  Warning  ***** expression must be in range -128 to 255\r\n",
       "improper element in expression on line:000001 column:5\n"},
      {"an unlisted line appears only with a diagnostic, without address and code",
       "A .EQU 1\r\nB: NOP\r\nC: NOP\r\n",
       [](ListingFixture& f) {
         // The first line is dropped together with its pending value. The second is printed
         // because of its diagnostic, yet without its byte; the address still moves on, so the
         // third stands at 0001.
         f.state->passTwo.listShowsValue = true;
         f.state->passTwo.listValue = 1;
         ListUnlistedLine(*f.state);
         f.Emit({0x00});
         QueueDiagnostic(*f.state, 42, 0);
         ListUnlistedLine(*f.state);
         f.Emit({0x00});
         ListFullLine(*f.state);
       },
       "000002                 B: NOP\r\n"
       "  ******  Error  ****** cannot open listing file\r\n"
       "000003 0001 00               C: NOP\r\n",
       "cannot open listing file on line:000002 column:0\n"},
      {"an unlisted continuation drops its bytes unless a diagnostic is queued", "",
       [](ListingFixture& f) {
         f.Emit({1, 2});
         ListUnlistedContinuation(*f.state);
         EXPECT_EQ(f.state->passTwo.listByteCount, 0);
         EXPECT_EQ(f.state->passTwo.listAddress, 2);
         f.Emit({3});
         QueueDiagnostic(*f.state, 36, 0);
         ListUnlistedContinuation(*f.state);
       },
       "       0002 03              \r\n"
       "  *****  Warning  ***** expression must be in range -128 to 255\r\n",
       "expression must be in range -128 to 255 on line:000000 column:0\n"},
      {"the compact and the conditional forms", "ONE\r\nTWO\r\nTHREE\r\n",
       [](ListingFixture& f) {
         // The compact form omits address and code, but its byte counts, so BB stands at 0001. TWO
         // is never printed, though it uses up number 000002 and leaves THREE as the third line.
         f.Emit({0xAA});
         ListCompactLine(*f.state);
         f.Emit({0xBB});
         ListConditionalLine(*f.state);            // no diagnostic: continuation, line skipped
         QueueDiagnostic(*f.state, 20, 1);
         ListConditionalLine(*f.state);            // a diagnostic: the full line
       },
       "000001                 ONE\r\n"
       "       0001 BB              \r\n"
       "000003 0002                  THREE\r\n" +
           std::string(29, ' ') + "^\r\n" + "  *****  Warning  ***** undefined opcode\r\n",
       "undefined opcode on line:000003 column:1\n"},
      {"the line after six nines is numbered with six zeros", "A\r\nB\r\n",
       [](ListingFixture& f) {
         // The number is kept as six digit characters without a terminating zero, so a carry out
         // of the first digit is lost.
         std::memcpy(f.state->nextLineNumber, "999999", 6);
         ListFullLine(*f.state);
         ListFullLine(*f.state);
       },
       "999999 0000                  A\r\n000000 0000                  B\r\n", ""},
  };
  for (const Case& c : cases) {
    ListingFixture f;
    f.UseSource(c.source);
    OpenListing(*f.state);
    c.play(f);
    // Closed before the console is compared, since closing can itself report a queued diagnostic.
    EXPECT_EQ(f.Close(), c.listing) << c.what;
    EXPECT_EQ(f.console, c.console) << c.what;
  }
}

TEST(ListingLines, SourceLineEndsAreCopiedAsTheLexerCountsThem) {
  struct Case {
    const char* source;
    int records;
    const char* listing;
  } cases[] = {
      {"A\r\nB\r\n", 2, "000001 0000                  A\r\n000002 0000                  B\r\n"},
      {"A\nB", 2, "000001 0000                  A\n000002 0000                  B"},
      {"A\n\nB\n", 2, "000001 0000                  A\n\n000002 0000                  B\n"},
      {"A\n\n\nB\n", 3,
       "000001 0000                  A\n\n000002 0000                  \n"
       "000003 0000                  B\n"},
      {"A\r\n\r\nB\r\n", 3,
       "000001 0000                  A\r\n000002 0000                  \r\n"
       "000003 0000                  B\r\n"},
      {"A\r\r\nB\r\n", 3,
       "000001 0000                  A\r000002 0000                  \r\n"
       "000003 0000                  B\r\n"},
      {"A\x1a" "B\r\n", 1, "000001 0000                  A"},
  };
  for (const Case& c : cases) {
    ListingFixture f;
    // Long enough to keep page breaks out of the expected text.
    f.options.pageLength = 100;
    f.UseSource(c.source);
    OpenListing(*f.state);
    for (int i = 0; i < c.records; ++i) ListFullLine(*f.state);
    EXPECT_EQ(f.Close(), c.listing) << c.source;
  }
}

TEST(ListingLines, FormFeedInTheSourceStartsAPageWithoutHeading) {
  ListingFixture f;
  // Three lines to a page with the heading. The page begun by the form feed has no heading, takes
  // B and C, and then breaks into a page that has one again.
  f.options.pageLength = 4;
  f.state->title = "T";
  f.UseSource("A\r\n\fB\r\nC\r\nD\r\n");
  OpenListing(*f.state);
  for (int i = 0; i < 4; ++i) ListFullLine(*f.state);
  // The form feed after a line end belongs to that line end and restarts the page count.
  EXPECT_EQ(f.Close(), "Title: T\r\n"
                       "000001 0000                  A\r\n\f"
                       "000002 0000                  B\r\n"
                       "000003 0000                  C\r\n"
                       "\fTitle: T\r\n"
                       "000004 0000                  D\r\n");
}

TEST(ListingLines, PageEjectBreaksThePageAndSkippedLinesLeaveTheCountAlone) {
  ListingFixture f;
  // Two lines to a page. Were the skipped .EJECT line counted, the second break would come after B
  // instead of after C.
  f.options.pageLength = 3;
  f.UseSource("A\r\n .EJECT\r\nB\r\nC\r\n");
  OpenListing(*f.state);
  ListFullLine(*f.state);
  ListPageEject(*f.state);
  ListUnlistedLine(*f.state);
  ListFullLine(*f.state);
  ListFullLine(*f.state);
  EXPECT_EQ(f.Close(), "000001 0000                  A\r\n"
                       "\f000003 0000                  B\r\n"
                       "000004 0000                  C\r\n\f");
}

struct SymbolFixture : ListingFixture {
  // Lookup wants the name padded to 8 blanks, so it may have at most 8 characters. The record is
  // created if the name is new; its kind is then overwritten, because a symbol left as NewSymbol
  // is not listed.
  SymbolRecord* Add(const char* name, uint16_t value, uint8_t kind = TokenKind::UserSymbol,
                    bool inFile = true) {
    char padded[8];
    std::memset(padded, ' ', 8);
    std::memcpy(padded, name, std::strlen(name));
    SymbolRecord* record = LookupSymbol(*state, padded);
    record->kind = kind;
    record->value = value;
    record->inSymbolFile = inFile;
    return record;
  }
  // Set the options before this call: opening the listing also creates the symbol file if one is
  // requested.
  std::string Table() {
    OpenListing(*state);
    ListSymbolTable(*state);
    return Close();
  }
};

// An entry is 8 + 1 + 4 + 2 = 15 characters wide, but the table counts 16 per column, so width 48
// gives 3 columns.
std::string Entry(const char* name, const char* value) {
  std::string text = name;
  text.resize(8, ' ');
  return text + "=" + value + "  ";
}

TEST(SymbolTableListing, EntriesRunDownTheColumns) {
  SymbolFixture f;
  f.options.pageLength = 4;   // 3 lines
  f.options.pageWidth = 48;   // 3 columns
  const char* names[] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7"};
  // Values rise with the names, so a misplaced entry shows. Three lines to a column put S1 to S3
  // in the first, S4 to S6 in the second and S7 alone in the third. The third line fills the page,
  // hence the closing form feed.
  for (int i = 0; i < 7; ++i) f.Add(names[i], static_cast<uint16_t>(0x100 * (i + 1)));
  EXPECT_EQ(f.Table(), "\f" + Entry("S1", "0100") + Entry("S4", "0400") + Entry("S7", "0700") +
                           "\r\n" + Entry("S2", "0200") + Entry("S5", "0500") + "\r\n" +
                           Entry("S3", "0300") + Entry("S6", "0600") + "\r\n\f");
}

TEST(SymbolTableListing, OnlyUserSymbolsAreListedInTableOrder) {
  SymbolFixture f;
  // The order is not that of ASCII: '.' comes first, then '_', the digits and the letters, so A_X
  // stands before A0. The names are added out of order to show that the listing sorts them.
  for (const char* name : {"AB", "A9", "A0", "A_X", "B", "_", "._X", "1Z"}) f.Add(name, 1);
  f.Add("LD", 0x40, TokenKind::FirstCpuKind);
  f.Add("FWD", 0, TokenKind::NewSymbol);
  std::string expected = "\f";
  for (const char* name : {"._X", "_", "1Z", "A_X", "A0", "A9", "AB", "B"}) {
    expected += Entry(name, "0001") + "\r\n";
  }
  EXPECT_EQ(f.Table(), expected);
}

// A page takes 65 lines of 8 entries, so 520 symbols fill it exactly. That gives three form feeds:
// one to open the table, one for the page break and one for a next page that stays empty. Symbol
// 521 goes onto that page and adds a line but no form feed.
TEST(SymbolTableListing, PagesOfTheDefaultGeometry) {
  struct Case {
    int symbols;
    long formFeeds;
    long lines;
  } cases[] = {{0, 1, 0}, {520, 3, 65}, {521, 3, 66}, {1040, 5, 130}};
  for (const Case& c : cases) {
    SymbolFixture f;
    for (int i = 0; i < c.symbols; ++i) {
      // The temporary string lives until the end of the statement, long enough for Add to copy the
      // name.
      f.Add(std::string("S").append(std::to_string(i)).c_str(), 0);
    }
    std::string text = f.Table();
    // Every full page ends with the page break of its last line end, and the next page of
    // the table starts with a form feed of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), c.formFeeds) << c.symbols;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines) << c.symbols;
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), c.symbols) << c.symbols;
  }
}

// Width 132 gives 132 / 16 = 8 columns and 1000 would give 62, but 14 is the most; widths that
// give none still get one. Length is limited as well: at 32767 lines to a page the 1500 symbols
// would otherwise stand in a single column and not in 14.
TEST(SymbolTableListing, OutsizedGeometriesAreClampedAndEveryoneIsListed) {
  struct Case {
    int width, length;
    long longestLine;   // entries on the widest line
  } cases[] = {{132, 200, 8}, {1000, 66, 14}, {32767, 32767, 14}, {0, 0, 1}, {-16, -3, 1},
               {15, 1, 1}};
  for (const Case& c : cases) {
    SymbolFixture f;
    f.options.pageWidth = static_cast<int16_t>(c.width);
    f.options.pageLength = static_cast<int16_t>(c.length);
    for (int i = 0; i < 1500; ++i) f.Add(std::string("S").append(std::to_string(i)).c_str(), 0);
    std::string text = f.Table();
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), 1500) << c.width << "x" << c.length;
    long longest = 0;
    // Walks line by line; the last piece has no line feed when a form feed ends the text, and
    // stepping past the end must then be avoided.
    for (auto start = text.begin(); start != text.end();) {
      auto end = std::find(start, text.end(), '\n');
      longest = std::max(longest, static_cast<long>(std::count(start, end, '=')));
      start = end == text.end() ? end : end + 1;
    }
    EXPECT_EQ(longest, c.longestLine) << c.width << "x" << c.length;
  }
}

// The file follows the printed lines from left to right, not the sorted names, so START comes
// before ZZ although LATER sorts between AB and START. LATER is printed but kept out of the file
// by its flag. Switching the listing off must not change the file.
TEST(SymbolFile, QualifyingSymbolsInListingOrderWithCrLf) {
  struct Case {
    bool listingActive;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SymbolFixture f;
    f.options.symbolFileRequested = true;
    f.options.pageLength = 3;   // 2 lines
    f.options.pageWidth = 32;   // 2 columns
    f.Add("START", 0x0100);
    f.Add("LATER", 0x0200, TokenKind::UserSymbol, false);
    f.Add("AB", 0xBEEF);
    f.Add("ZZ", 0x0003);
    f.options.listingActive = c.listingActive;
    f.Table();
    // Printed lines: AB START / LATER ZZ.
    EXPECT_EQ(Slurp(f.dir / "TEST.sym"), "BEEF AB      \r\n0100 START   \r\n"
                                         "0003 ZZ      \r\n")
        << c.listingActive;
  }
}

TEST(SymbolFile, IsCreatedEmptyWhenRequestedAndNotWrittenOtherwise) {
  SymbolFixture f;
  f.options.symbolFileRequested = true;
  f.Add("START", 0x0100);
  // Opening alone creates the file, and the entries are written by ListSymbolTable, which is not
  // called here. The existence check is needed because a missing file would read as empty too.
  OpenListing(*f.state);
  f.Close();
  EXPECT_TRUE(fs::exists(f.dir / "TEST.sym"));
  EXPECT_EQ(Slurp(f.dir / "TEST.sym"), "");

  SymbolFixture g;
  g.Add("START", 0x0100);
  g.Table();
  EXPECT_FALSE(fs::exists(g.dir / "TEST.sym"));
}

TEST(SymbolFile, FileThatCannotBeCreatedQueuesDiagnostic42) {
  SymbolFixture f;
  f.options.symbolFileRequested = true;
  f.options.symbolName = (f.dir / "missing" / "TEST.sym").string();
  f.Add("START", 0x0100);
  OpenListing(*f.state);
  // The failure withdraws only the symbol file request; the listing itself stays open, and the
  // table is still printed to it below.
  EXPECT_FALSE(f.options.symbolFileRequested);
  ASSERT_EQ(f.state->errorCount, 1);
  EXPECT_EQ(f.state->errorQueue[1].code, 42);
  EXPECT_EQ(f.state->errorQueue[1].column, 0);
  ListSymbolTable(*f.state);
  // Without a source line to report it with, closing reports it.
  EXPECT_EQ(f.Close(), "\f" + Entry("START", "0100") + "\r\n" +
                           "  ******  Error  ****** cannot open listing file\r\n");
  EXPECT_EQ(f.state->diagnosticTotal, 1);
  EXPECT_EQ(f.console, "cannot open listing file on line:000000 column:0\n");
}

}  // namespace
