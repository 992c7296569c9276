// Finds the checked examples in the manual's Markdown files and runs each through its program,
// comparing the output the example shows; reads the files' links and heading anchors so that
// a cross-reference cannot point at nothing. Used by ManualExampleTest.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// One fenced block that shows output: its kind (listing, console, stderr, object, symbols,
// image, com, equ, sld), the line of its opening fence, and its lines.
struct ShownOutput {
  std::string kind;
  int line = 0;
  std::vector<std::string> lines;
};

// A check comment, the source block after it and the output blocks after that.
struct DocExample {
  std::string file;  // as given to FindDocExamples, for messages
  int line = 0;      // line of the check comment
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> source;
  // The other files of a project, from the blocks `asm NAME` (lines) and `hex NAME` (bytes as
  // pairs of hex digits) after the source: each written as NAME beside it.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<ShownOutput> shown;
};

struct DocScan {
  std::vector<DocExample> examples;
  std::vector<std::string> faults;  // "FILE:LINE: what is wrong", for malformed examples
};

// Scans the text of one Markdown file.
DocScan FindDocExamples(const std::string& file, const std::string& text);

// Runs the example in a fresh scratch directory with the program found at programPath; returns
// an empty string when every shown block matches, otherwise one message naming the file, the
// line of the example, the block and the first line that differs.
std::string CheckDocExample(const DocExample& example, const std::string& programPath);

// A line as compared: without CR and form-feed characters and without trailing blanks.
std::string ComparableLine(const std::string& line);

// A link to a Markdown file or a heading, `[text](target)` with target `FILE.md`,
// `FILE.md#anchor` or `#anchor`, found outside fenced blocks; other targets are left out.
struct DocLink {
  int line = 0;
  std::string file;    // empty for a link within the same file
  std::string anchor;  // empty for a link to the whole file
};
std::vector<DocLink> FindDocLinks(const std::string& text);

// The anchors a Markdown renderer gives the headings of the text: lower case, blanks become
// `-`, every character other than letters, digits, `-` and `_` left out.
std::vector<std::string> HeadingAnchors(const std::string& text);
