// The manual cannot drift: every checked example in docs/*.md is assembled and the output it
// shows compared, and malformed examples fail instead of passing unchecked. The example sources
// in examples/ assemble without a diagnostic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/DocExamples.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// Treats the documentation as test input: FindDocExamples splits a Markdown text into examples and
// faults, and CheckDocExample runs one example and returns an empty string on a match or a
// description of the difference. The first three tests walk the real docs, while the later ones
// feed short inline texts to the same readers to prove that they report trouble instead of
// skipping it. The last test assembles the example sources directly. The tests share nothing but
// two constant folder paths, so their order does not matter.
const fs::path kDocsDir = DOCS_DIR;
// parent_path works on the text of the path alone: if TEST_SOURCE_DIR ended in a slash, only the
// slash would go and the examples would be sought inside the test folder.
const fs::path kExamplesDir = fs::path(TEST_SOURCE_DIR).parent_path() / "examples";

// Any name but cross85 selects crossz80, so a misspelt program must be stopped earlier;
// FindDocExamples does that by reporting a fault, as the cross86 case below checks.
std::string ProgramPath(const std::string& program) {
  return program == "cross85" ? kCross85 : kCrossZ80;
}

// Looks in the folder itself, not in subfolders. The extension includes its dot and must match in
// case, and a missing folder throws.
std::vector<fs::path> FilesWithExtension(const fs::path& dir, const std::string& extension) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) {
      files.push_back(entry.path());
    }
  }
  // Directory iteration has no defined order; sorting keeps the failure reports the same from run
  // to run.
  std::sort(files.begin(), files.end());
  return files;
}

// Joins the faults one to a line, so an empty result means that the text had none.
std::string FaultsOf(const std::string& text) {
  std::string faults;
  for (const std::string& fault : FindDocExamples("x.md", text).faults) faults += fault + "\n";
  return faults;
}

TEST(ManualExamples, EveryShownExampleMatchesWhatTheProgramDoes) {
  size_t checked = 0;
  for (const fs::path& path : FilesWithExtension(kDocsDir, ".md")) {
    std::string name = "docs/" + path.filename().string();
    DocScan scan = FindDocExamples(name, ReadFileText(path));
    // ADD_FAILURE does not end the test, so one run reports the faults and mismatches of all the
    // pages.
    for (const std::string& fault : scan.faults) ADD_FAILURE() << fault;
    for (const DocExample& example : scan.examples) {
      std::string mismatch = CheckDocExample(example, ProgramPath(example.program));
      if (!mismatch.empty()) ADD_FAILURE() << mismatch;
      // Mismatched examples count too: the check at the end is about finding examples, not about
      // their passing.
      ++checked;
    }
  }
  // A reader that finds nothing would let every example drift unnoticed.
  EXPECT_GT(checked, 0u) << "no checked example found in " << kDocsDir.string();
}

// A section renamed or a file moved leaves the links to it pointing at nothing.
TEST(ManualExamples, EveryLinkFindsItsFileAndHeading) {
  const fs::path root = kDocsDir.parent_path();
  std::vector<fs::path> files = FilesWithExtension(kDocsDir, ".md");
  files.push_back(root / "README.md");
  size_t checked = 0;
  for (const fs::path& path : files) {
    std::string text = ReadFileText(path);
    std::string name = fs::relative(path, root).generic_string();
    for (const DocLink& link : FindDocLinks(text)) {
      // A link without a file points into its own page; otherwise the path is relative to the
      // folder of the linking page, not to the root.
      fs::path target = link.file.empty() ? path : path.parent_path() / link.file;
      ++checked;
      if (!fs::exists(target)) {
        ADD_FAILURE() << name << ":" << link.line << ": link to " << link.file << ", no such file";
        // Without a file there are no headings to search, and a second failure about the anchor
        // would only mislead.
        continue;
      }
      if (link.anchor.empty()) continue;
      std::vector<std::string> anchors = HeadingAnchors(link.file.empty() ? text : ReadFileText(target));
      EXPECT_NE(std::find(anchors.begin(), anchors.end(), link.anchor), anchors.end())
          << name << ":" << link.line << ": link to " << link.file << "#" << link.anchor
          << ", no heading of that anchor";
    }
  }
  EXPECT_GT(checked, 0u) << "no link found in the docs";
}

// docs/*.md is installed as one folder under share/doc, without the rest of the sources: a
// link out of the folder works only in the source tree.
TEST(ManualExamples, LinksOfTheInstalledDocsStayInTheirFolder) {
  for (const fs::path& path : FilesWithExtension(kDocsDir, ".md")) {
    for (const DocLink& link : FindDocLinks(ReadFileText(path))) {
      // A link within the page has an empty file name and passes; ../README.md fails on its slash.
      EXPECT_EQ(link.file.find_first_of("/\\"), std::string::npos)
          << "docs/" << path.filename().string() << ":" << link.line << ": link to " << link.file
          << ", outside the installed folder";
    }
  }
}

TEST(ManualExamples, LinksAndAnchorsAreReadAsARendererReadsThem) {
  const std::string text =
      "# 12. The command line\n### .EQU and .SET\nSee [x](#12-the-command-line), "
      "[y](other.md#all-diagnostics) and [z](other.md), not [w](https://example.org).\n"
      "```text\n# not a heading [v](#in-a-block)\n```\n";
  // Anchors are in lower case with hyphens for spaces and without the dots, so ".EQU and .SET"
  // gives equ-and-set. The # line inside the fenced block gives none.
  EXPECT_EQ(HeadingAnchors(text), (std::vector<std::string>{"12-the-command-line", "equ-and-set"}));
  std::vector<DocLink> links = FindDocLinks(text);
  // Five links are written but three count: the https one and the one inside the fenced block are
  // left out.
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].file + "#" + links[0].anchor, "#12-the-command-line");
  EXPECT_EQ(links[1].file + "#" + links[1].anchor, "other.md#all-diagnostics");
  EXPECT_EQ(links[2].file + "#" + links[2].anchor, "other.md#");
  EXPECT_EQ(links[2].line, 3);
}

TEST(ManualExamples, MalformedExamplesAreFaults) {
  struct Case {
    const char* what;
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {"no source block", "<!-- check crossz80 -->\n\ntext\n", "x.md:1: check comment not followed by an asm block"},
      {"source of another kind", "<!-- check crossz80 -->\n```sh\nls\n```\n", "x.md:2: check comment followed by a `sh` block"},
      {"unknown block kind", "<!-- check crossz80 -->\n```asm\n NOP\n```\n\n```lst\nx\n```\n", "x.md:6: unknown block kind `lst`"},
      {"no output block", "<!-- check cross85 -->\n```asm\n NOP\n```\n\nText.\n", "x.md:1: example shows no output block"},
      {"unknown program", "<!-- check cross86 -->\n```asm\n NOP\n```\n```console\nx\n```\n", "x.md:1: check comment without a program"},
      {"output without a check", "Text.\n\n```listing\n000001 0000\n```\n", "x.md:3: a `listing` block that no check comment introduces"},
      {"unclosed comment", "<!-- check crossz80\n```asm\n NOP\n```\n", "x.md:1: check comment not closed"},
      {"unclosed fence", "<!-- check crossz80 -->\n```asm\n NOP\n", "x.md:2: fenced block without a closing fence"},
  };
  for (const Case& c : cases) {
    // A substring search lets a malformed text raise further faults beside the expected one.
    EXPECT_NE(FaultsOf(c.text).find(c.fault), std::string::npos)
        << c.what << ": expected the fault " << c.fault << ", got:\n" << FaultsOf(c.text);
  }
  // The fragment could not assemble, yet without a check comment it is left alone.
  EXPECT_EQ(FaultsOf("```asm\n LD A,(IX+\n```\n\n<!-- other comment -->\n"), "")
      << "an unchecked fragment and other comments are not faults";
}

TEST(ManualExamples, ADifferenceNamesTheExampleTheBlockAndTheLine) {
  const std::string text =
      "Intro.\n\n<!-- check crossz80 +D -->\n\n```asm\nSTART:  LD A,5\n```\n\n"
      "```listing\n000001 0000 3E05             START:  LD A,5\n```\n\n"
      "```symbols\n0000 START\n```\n\n```console\n     0 Errors detected\n```\n";
  DocScan scan = FindDocExamples("x.md", text);
  ASSERT_EQ(scan.faults.size(), 0u);
  ASSERT_EQ(scan.examples.size(), 1u);
  EXPECT_EQ(scan.examples[0].arguments, std::vector<std::string>{"+D"});
  EXPECT_EQ(scan.examples[0].shown.size(), 3u);
  // The unchanged text has to match first, so that each difference below comes from its one edit.
  EXPECT_EQ(CheckDocExample(scan.examples[0], kCrossZ80), "");

  std::string wrongByte = text;
  wrongByte.replace(wrongByte.find("3E05"), 4, "3E06");
  std::string report = CheckDocExample(FindDocExamples("x.md", wrongByte).examples.at(0), kCrossZ80);
  EXPECT_NE(report.find("x.md:3: example (crossz80 TEST +D): its listing block at line 9, line 1 "
                        "`000001 0000 3E06             START:  LD A,5` is not in the output"),
            std::string::npos) << report;

  std::string wrongSymbol = text;
  // The listing also holds 0000 and START, but with the code bytes between them, so this search
  // reaches the symbols block.
  wrongSymbol.replace(wrongSymbol.find("0000 START"), 10, "0001 START");
  report = CheckDocExample(FindDocExamples("x.md", wrongSymbol).examples.at(0), kCrossZ80);
  EXPECT_NE(report.find("its symbols block at line 13, line 1: shown `0001 START`, got `0000 START`"),
            std::string::npos) << report;

  std::string wrongCount = text;
  wrongCount.replace(wrongCount.find("0 Errors"), 1, "1");  // 1 Errors detected
  report = CheckDocExample(FindDocExamples("x.md", wrongCount).examples.at(0), kCrossZ80);
  EXPECT_NE(report.find("its console block at line 17"), std::string::npos) << report;
}

TEST(ManualExamples, ComparisonIgnoresCarriageReturnsFormFeedsAndTrailingBlanks) {
  // A leading form feed and the trailing blank, tab and carriage return go; the next check shows
  // that leading and inner blanks still count.
  EXPECT_EQ(ComparableLine("\fTitle: x \t\r"), "Title: x");
  EXPECT_EQ(ComparableLine("  a  b"), "  a  b");
}

// Example sources for cross85 end in 85 (blink85.asm); the others are for crossz80.
TEST(ExampleSources, AssembleWithoutADiagnostic) {
  std::vector<fs::path> sources = FilesWithExtension(kExamplesDir, ".asm");
  // With no sources the loop would run zero times and the test would pass.
  ASSERT_FALSE(sources.empty());
  for (const fs::path& source : sources) {
    std::string stem = source.stem().string();
    // The length test comes first because size() - 2 would wrap on a shorter stem and compare
    // would throw. For blink85 the comparison starts at index 5.
    bool for8085 = stem.size() >= 2 && stem.compare(stem.size() - 2, 2, "85") == 0;
    ScratchAssembly result =
        AssembleInScratch(for8085 ? kCross85 : kCrossZ80, ReadFileText(source));
    EXPECT_EQ(result.run.exitStatus, 0) << source.filename();
    // The exit status stays 0 despite diagnostics unless --fail-on-errors is given, so the
    // reported count has to be checked as well.
    EXPECT_EQ(ErrorsDetected(result.run.output), 0) << source.filename() << "\n" << result.run.output;
    EXPECT_TRUE(EndsWithEndRecord(result.object)) << source.filename();
  }
}

}  // namespace
