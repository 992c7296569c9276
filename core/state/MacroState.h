// The macros of one run: the stored definitions, every expansion pass one made (its text,
// kept for pass two's listing), and the frames through which the source reader reads an
// expansion's text in place of the file. Part of the run state; kept by the macro directives
// and the text source of the reader.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "core/state/SourcePlace.h"

constexpr int kMacroDepthLimit = 64;
// All expansions of a run together: a fan of uses cannot fill the memory. Each counts its text
// and a fixed share besides, what keeping an expansion costs whatever its text, so that a fan
// of uses without text is held to the same bound.
constexpr size_t kMacroTextLimit = size_t{32} << 20;
constexpr size_t kExpansionCost = 128;

// A name as the symbol table holds it: 8 characters, upper-cased, blank-padded.
struct MacroName {
  char text[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

// A body kept by .MACRO, or repeated by .REPT (a count) or .IRP (each argument).
enum class RepeatKind : uint8_t { None, Count, Each };

struct MacroDefinition {
  RepeatKind repeat = RepeatKind::None;
  // A repetition: the name its body replaces (blank for none) by each value or argument, the
  // values' text, the place of its .REPT or .IRP, and whether it was written in a file
  // (then its lines are placed at themselves) or on lines of an expansion, where its body
  // lines are the `span` lines before the .ENDR's.
  bool named = false;
  bool inFile = true;
  int32_t span = 0;
  std::string openPath;                // where its .REPT or .IRP line is placed
  int64_t openLine = 0;
  std::vector<std::string> values;
  MacroName name;                      // a macro's name; a repetition's replaced name
  uint32_t file = 0;                   // the file of its .MACRO line, by the run's file table
  std::vector<MacroName> parameters;
  std::vector<MacroName> locals;
  std::vector<std::string> body;       // the lines between .MACRO and .ENDM, without line ends
  std::vector<int64_t> bodyLines;      // the editor line of each, where the editor forms count
};

struct MacroExpansion {
  int32_t definition = 0;
  int32_t parent = -1;                 // the expansion the use line came from, -1 for a file
  int32_t parentLine = 0;              // that line's place in the parent's body, from 0
  int32_t depth = 1;
  // The outermost use, in a file: one more level of the chain of where a line came from,
  // with the columns an editor shows for its macro name (0 where unknown).
  IncludeLevel use;
  uint32_t useCharacters = 0, useScreen = 0;
  bool afterLastLine = false;          // the use's line is its file's last and has no line end
  bool readAsText = false;             // pass one read its text (it had one): pass two reads it too
  // A repetition's number among its definition's values (-1 for a macro use), and whether the
  // next one is made when it ends (not after a fault that ended every expansion).
  int32_t repetition = -1;
  bool repeatsOn = false;
  size_t conditionDepth = 0;           // the .IF blocks open at the use
  std::string text;                    // the substituted body, CR LF after every line
};
static_assert(sizeof(MacroExpansion) <= kExpansionCost, "an expansion costs more than it counts");

// One expansion being read: what it reads and the reader's block below it, put back when its
// text is used up.
struct TextFrame {
  int32_t expansion = -1;
  size_t chunkStart = 0;               // where in the text the reader's block begins
  size_t next = 0;                     // the text not yet in the block
  int32_t line = -1;                   // the line being read, from 0 (editor forms only)
  bool ended = false;                  // used up or cut: the reader gives the end character
  std::unique_ptr<uint8_t[]> savedBlock;
  int32_t savedPos = 0, savedEnd = 0;
  uint8_t savedChar = 0;
};

struct MacroState {
  std::vector<MacroDefinition> definitions;
  std::vector<MacroExpansion> expansions;
  std::vector<TextFrame> frames;       // kept for reuse; the first frameCount are in use
  int32_t frameCount = 0;
  size_t textTotal = 0;                // every expansion's text and fixed cost, against the limit
  std::string buildText;               // where an expansion's text is made
  uint32_t localCounter = 0;
  bool capturing = false;              // pass one is between .MACRO and .ENDM
  bool capturingRepeat = false;        // ... or between .REPT or .IRP and .ENDR
  int32_t repeatDepth = 0;             // the repetitions opened inside the body being taken
  int32_t captureInto = -1;            // the definition taking the body, -1 to drop it
  int32_t pendingExpansion = -1;       // made by the line being assembled, read after it
  int32_t listedExpansions = 0;        // pass two: the expansions already taken up
  bool depthReported = false;
  bool textLimitReported = false;
};
