/*
 * Turns the facts gathered for one hover into Markdown. HoverText appends up to three sections in
 * a fixed order, symbol, repetition and statement, each only when its pointer is set. Nothing is
 * kept between calls, and whatever the facts point to must live until the call returns.
 * ValueDetail and KindWord also serve the symbol lists and completion, so rewording them shows
 * beyond the hover.
 */
#include "service/HoverText.h"

#include <algorithm>
#include <cstdio>

#include "core/output/ListingFile.h"

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An offset past the end counts as the end. Lines count from 1: offset 4 in "AB\nCD" gives 2.
int64_t LineOfOffset(const std::string& text, int64_t offset) {
  const auto end = text.begin() + std::min<int64_t>(offset, static_cast<int64_t>(text.size()));
  return 1 + std::count(text.begin(), end, '\n');
}

// "13/8 T-states", "7 T-states".
std::string TimeWords(uint32_t taken, uint32_t notTaken) {
  char text[24];
  const int length = FormatTime(taken, notTaken, text);
  if (length < 2) return "0 T-states";
  // The first and last characters FormatTime wrote are dropped: a length of 6 keeps the 4 between.
  return std::string(text + 1, static_cast<size_t>(length - 2)) + " T-states";
}

// The digits are a minimum width: 31 with 4 gives 001FH, and a wider value is not cut.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*XH", digits, value);
  return text;
}

}  // namespace

const char* KindWord(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Label: return "label";
    case SymbolKind::Equate: return "equate";
    case SymbolKind::Set: return ".SET name";
    case SymbolKind::Macro: return "macro";
    case SymbolKind::Undefined: break;
  }
  return "undefined symbol";
}

std::string ValueDetail(const ServiceSymbol& symbol) {
  // A macro's value is its index among the macro definitions, so it is not shown.
  if (symbol.kind == SymbolKind::Macro || !symbol.valueKnown) return "";
  return Hex(symbol.value, 4) + " (" + std::to_string(symbol.value) + ")";
}

std::string HoverText(const HoverFacts& facts) {
  std::string text;
  if (const ServiceSymbol* symbol = facts.symbol) {
    text = "**" + facts.written + "** " + KindWord(symbol->kind);
    if (symbol->kind == SymbolKind::Macro) {
      text += "(";
      for (size_t i = 0; i < symbol->parameters.size(); ++i) {
        text += (i == 0 ? "" : ", ") + symbol->parameters[i];
      }
      text += ")";
    }
    const std::string value = ValueDetail(*symbol);
    if (!value.empty()) text += "\n\nvalue " + value;
    if (!facts.definedAt.path.empty()) {
      text += "\n\ndefined in " + FileName(facts.definedAt.path);
      // Without the file's text no line can be counted, and the file name stands alone.
      if (facts.definedText != nullptr) {
        text += " line " + std::to_string(LineOfOffset(*facts.definedText, facts.definedAt.offset));
      }
    }
    if (const TimePair* time = facts.labelTime) {
      text += "\n\n" + TimeWords(time->taken, time->notTaken) + " to the next label";
    }
  }
  if (const RepeatRecord* repeat = facts.repetition) {
    if (!text.empty()) text += "\n\n---\n\n";
    const std::string times = repeat->count == 1 ? "once" : std::to_string(repeat->count) + " times";
    text += repeat->each ? "the body assembled " + times + ", once for each argument"
                         : "the body assembled " + times;
  }
  if (const StatementRecord* statement = facts.statement) {
    if (!text.empty()) text += "\n\n---\n\n";
    text += "address " + Hex(statement->address, 4);
    if (statement->byteCount != 0 && facts.statementBytes != nullptr) {
      text += ", bytes";
      // Hex ends in H, so only the two digits are kept: 62 gives 3EH, shown as 3E.
      for (size_t i = 0; i < statement->byteCount; ++i) text += " " + Hex(facts.statementBytes[i], 2).substr(0, 2);
    }
    if (const TimePair* time = facts.statementTime; time != nullptr && time->taken != 0) {
      text += ", " + TimeWords(time->taken, time->notTaken);
    }
  }
  return text;
}
