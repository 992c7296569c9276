// The processors' times as their makers' manuals give them, entered by hand for the suite by
// mnemonic and operand form (not by opcode), to check the back-ends' tables against: the Z80's
// T-states from Zilog's Z80 CPU User Manual (UM0080), the 8085's states from Intel's MCS-80/85
// Family User's Manual; the undocumented forms with the times published for them (for the
// Z80, "The Undocumented Z80 Documented"). Where a form has two times, the condition met (or
// the repeat taken) comes first. The Z80 rows were also read against the published table of
// an editor's timing meter (the z80-asm-meter extension for Visual Studio Code, its plain and
// its M1 columns), which gives the same times for every form both have.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace manual_times {

// A form as the rows below write it: the mnemonic, then each operand as a register or
// condition name, "(NAME)", "(IX+#)" or "(IY+#)" for an indexed operand, "(#)" for a memory or port
// address, "#" for any other expression.
// `same` gives the spellings that name another register (the 8085's BC for B).
inline std::string Shape(const std::string& form, const std::set<std::string>& names,
                         const std::map<std::string, std::string>& same = {}) {
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  std::string text = form;
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  text = text.substr(first);
  size_t blank = text.find_first_of(" \t");
  std::string shape = upper(text.substr(0, blank));
  if (blank == std::string::npos) return shape;
  std::istringstream operands(text.substr(blank));
  const char* separator = " ";
  for (std::string operand; std::getline(operands, operand, ',');) {
    operand.erase(std::remove_if(operand.begin(), operand.end(),
                                 [](char c) { return c == ' ' || c == '\t'; }),
                  operand.end());
    operand = upper(operand);
    std::string piece = "#";
    if (auto other = same.find(operand); other != same.end()) operand = other->second;
    if (names.count(operand)) {
      piece = operand;
    } else if (operand.size() >= 2 && operand.front() == '(' && operand.back() == ')') {
      std::string inside = operand.substr(1, operand.size() - 2);
      piece = "(#)";
      if (names.count(inside)) piece = "(" + inside + ")";
      for (const char* index : {"IX", "IY"}) {
        if (inside.rfind(index, 0) == 0 && inside.size() > 2 && (inside[2] == '+' || inside[2] == '-')) {
          piece = "(" + std::string(index) + "+#)";
        }
      }
    }
    shape += separator + piece;
    separator = ",";
  }
  return shape;
}

struct Row {
  const char* form;   // words: r, rr, qq, X, h, cc, jc (the conditions of JR) stand for sets
  const char* time;
};

const std::set<std::string> kZ80Names = {
    "A", "B", "C", "D", "E", "H", "L", "I", "R", "F", "AF", "AF'", "BC", "DE", "HL", "SP",
    "IX", "IY", "IXH", "IXL", "IYH", "IYL", "NZ", "Z", "NC", "PO", "PE", "P", "M"};

// Zilog Z80 CPU User Manual (UM0080), the T-states of each instruction; first match wins.
const Row kZ80[] = {
    // 8-bit loads
    {"LD r,r", "4"}, {"LD r,#", "7"}, {"LD r,(HL)", "7"}, {"LD r,(X+#)", "19"},
    {"LD (HL),r", "7"}, {"LD (X+#),r", "19"}, {"LD (HL),#", "10"}, {"LD (X+#),#", "19"},
    {"LD A,(BC)", "7"}, {"LD A,(DE)", "7"}, {"LD A,(#)", "13"}, {"LD (BC),A", "7"},
    {"LD (DE),A", "7"}, {"LD (#),A", "13"}, {"LD A,I", "9"}, {"LD A,R", "9"}, {"LD I,A", "9"},
    {"LD R,A", "9"},
    // 16-bit loads
    {"LD rr,#", "10"}, {"LD X,#", "14"}, {"LD HL,(#)", "16"}, {"LD rr,(#)", "20"},
    {"LD X,(#)", "20"}, {"LD (#),HL", "16"}, {"LD (#),rr", "20"}, {"LD (#),X", "20"},
    {"LD SP,HL", "6"}, {"LD SP,X", "10"}, {"PUSH qq", "11"}, {"PUSH X", "15"}, {"POP qq", "10"},
    {"POP X", "14"},
    // exchanges, block transfers and searches
    {"EX DE,HL", "4"}, {"EX AF,AF'", "4"}, {"EXX", "4"}, {"EX (SP),HL", "19"},
    {"EX (SP),X", "23"}, {"LDI", "16"}, {"LDIR", "21/16"}, {"LDD", "16"}, {"LDDR", "21/16"},
    {"CPI", "16"}, {"CPIR", "21/16"}, {"CPD", "16"}, {"CPDR", "21/16"},
    // 8-bit arithmetic and logic
    {"ADD A,r", "4"}, {"ADD A,#", "7"}, {"ADD A,(HL)", "7"}, {"ADD A,(X+#)", "19"},
    {"ADC A,r", "4"}, {"ADC A,#", "7"}, {"ADC A,(HL)", "7"}, {"ADC A,(X+#)", "19"},
    {"SBC A,r", "4"}, {"SBC A,#", "7"}, {"SBC A,(HL)", "7"}, {"SBC A,(X+#)", "19"},
    {"alu r", "4"}, {"alu #", "7"}, {"alu (HL)", "7"}, {"alu (X+#)", "19"},
    {"INC r", "4"}, {"INC (HL)", "11"}, {"INC (X+#)", "23"},
    {"DEC r", "4"}, {"DEC (HL)", "11"}, {"DEC (X+#)", "23"},
    // general purpose and CPU control
    {"DAA", "4"}, {"CPL", "4"}, {"NEG", "8"}, {"CCF", "4"}, {"SCF", "4"}, {"NOP", "4"},
    {"HALT", "4"}, {"DI", "4"}, {"EI", "4"}, {"IM #", "8"},
    // 16-bit arithmetic
    {"ADD HL,rr", "11"}, {"ADC HL,rr", "15"}, {"SBC HL,rr", "15"},
    {"ADD IX,{BC|DE|IX|SP}", "15"}, {"ADD IY,{BC|DE|IY|SP}", "15"},
    {"INC rr", "6"}, {"INC X", "10"}, {"DEC rr", "6"}, {"DEC X", "10"},
    // rotates and shifts
    {"RLCA", "4"}, {"RLA", "4"}, {"RRCA", "4"}, {"RRA", "4"},
    {"rot r", "8"}, {"rot (HL)", "15"}, {"rot (X+#)", "23"}, {"RLD", "18"}, {"RRD", "18"},
    // bits
    {"BIT #,r", "8"}, {"BIT #,(HL)", "12"}, {"BIT #,(X+#)", "20"},
    {"{SET|RES} #,r", "8"}, {"{SET|RES} #,(HL)", "15"}, {"{SET|RES} #,(X+#)", "23"},
    // jumps
    {"JP #", "10"}, {"JP cc,#", "10"}, {"JR #", "12"}, {"JR jc,#", "12/7"}, {"JP (HL)", "4"},
    {"JP (X)", "8"}, {"DJNZ #", "13/8"},
    // calls, returns and restarts
    {"CALL #", "17"}, {"CALL cc,#", "17/10"}, {"RET", "10"}, {"RET cc", "11/5"},
    {"RETI", "14"}, {"RETN", "14"}, {"RST #", "11"},
    // input and output
    {"IN A,(#)", "11"}, {"IN r,(C)", "12"}, {"INI", "16"}, {"INIR", "21/16"}, {"IND", "16"},
    {"INDR", "21/16"}, {"OUT (#),A", "11"}, {"OUT (C),r", "12"}, {"OUTI", "16"},
    {"OTIR", "21/16"}, {"OUTD", "16"}, {"OTDR", "21/16"},
    // undocumented: the index halves take the register form's time and 4 for the prefix;
    // SLL times as SLA; IN F,(C) and OUT (C),0 as IN r,(C); the DD CB forms that copy the
    // result into a register as the form without the copy
    {"LD {r|h},{r|h}", "8"}, {"LD h,#", "11"}, {"INC h", "8"}, {"DEC h", "8"},
    {"{ADD|ADC|SBC} A,h", "8"}, {"alu h", "8"},
    {"SLL r", "8"}, {"SLL (HL)", "15"}, {"SLL (X+#)", "23"}, {"IN F,(C)", "12"},
    {"OUT (C),#", "12"}, {"{rot|SLL} (X+#),r", "23"}, {"{SET|RES} #,(X+#),r", "23"},
};

const std::set<std::string> kI8085Names = {"A", "B", "C", "D", "E", "H", "L", "M", "SP", "PSW"};
const std::map<std::string, std::string> kI8085Same = {{"BC", "B"}, {"DE", "D"}, {"HL", "H"}};

// Intel MCS-80/85 Family User's Manual, the states of each 8085 instruction; the ten left out
// of it with the states published for them.
const Row kI8085[] = {
    {"MOV r,r", "4"}, {"MOV r,M", "7"}, {"MOV M,r", "7"}, {"MVI r,#", "7"}, {"MVI M,#", "10"},
    {"LXI p,#", "10"}, {"LDA #", "13"}, {"STA #", "13"}, {"LHLD #", "16"}, {"SHLD #", "16"},
    {"LDAX p", "7"}, {"STAX p", "7"}, {"XCHG", "4"},
    {"ari r", "4"}, {"ari M", "7"}, {"ari8 #", "7"},
    {"INR r", "4"}, {"INR M", "10"}, {"DCR r", "4"}, {"DCR M", "10"},
    {"INX p", "6"}, {"DCX p", "6"}, {"DAD p", "10"}, {"DAA", "4"},
    {"RLC", "4"}, {"RRC", "4"}, {"RAL", "4"}, {"RAR", "4"}, {"CMA", "4"}, {"CMC", "4"},
    {"STC", "4"},
    {"JMP #", "10"}, {"jcc #", "10/7"}, {"CALL #", "18"}, {"ccc #", "18/9"}, {"RET", "10"},
    {"rcc", "12/6"}, {"RST #", "12"}, {"PCHL", "6"},
    {"PUSH p", "12"}, {"POP p", "10"}, {"XTHL", "16"}, {"SPHL", "6"},
    {"IN #", "10"}, {"OUT #", "10"}, {"EI", "4"}, {"DI", "4"}, {"HLT", "5"}, {"NOP", "4"},
    {"RIM", "4"}, {"SIM", "4"},
    {"DSUB", "10"}, {"ARHL", "7"}, {"RDEL", "10"}, {"LDHI #", "10"}, {"LDSI #", "10"},
    {"RSTV", "12/6"}, {"SHLX", "10"}, {"LHLX", "10"}, {"{JNK|JNX5|JK|JX5} #", "10/7"},
};

// A row's form as a pattern over shapes: its words for sets replaced by the sets they stand
// for, {A|B} a choice written in the row, every other character itself.
inline std::regex Pattern(const std::string& form) {
  static const std::vector<std::pair<std::string, std::string>> kWords = {
      {"alu", "(SUB|AND|OR|XOR|CP)"},
      {"rot", "(RLC|RRC|RL|RR|SLA|SRA|SRL)"},
      {"ari8", "(ADI|ACI|SUI|SBI|ANI|XRI|ORI|CPI)"},
      {"ari", "(ADD|ADC|SUB|SBB|ANA|XRA|ORA|CMP)"},
      {"jcc", "(JNZ|JZ|JNC|JC|JPO|JPE|JP|JM)"},
      {"ccc", "(CNZ|CZ|CNC|CC|CPO|CPE|CP|CM)"},
      {"rcc", "(RNZ|RZ|RNC|RC|RPO|RPE|RP|RM)"},
      {"rr", "(BC|DE|HL|SP)"},
      {"qq", "(BC|DE|HL|AF)"},
      {"cc", "(NZ|Z|NC|C|PO|PE|P|M)"},
      {"jc", "(NZ|Z|NC|C)"},
      {"r", "(A|B|C|D|E|H|L)"},
      {"h", "(IXH|IXL|IYH|IYL)"},
      {"p", "(B|D|H|SP|PSW|BC|DE|HL)"},
      {"X", "(IX|IY)"},
  };
  auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  std::string pattern;
  for (size_t at = 0; at < form.size();) {
    if (isWordChar(form[at])) {
      size_t end = at;
      while (end < form.size() && isWordChar(form[end])) ++end;
      std::string word = form.substr(at, end - at);
      std::string text = word;
      for (const auto& [name, set] : kWords) {
        if (word == name) text = set;
      }
      pattern += text;
      at = end;
      continue;
    }
    const char c = form[at++];
    if (c == '{') {
      pattern += '(';
    } else if (c == '}') {
      pattern += ')';
    } else if (c == '|' || c == ' ' || c == ',') {
      pattern += c;
    } else {
      pattern += '\\';
      pattern += c;
    }
  }
  return std::regex(pattern);
}

// The manual's time of a shape, or "" when no row has it.
template <size_t N>
std::string TimeOf(const Row (&rows)[N], const std::string& shape) {
  for (const Row& row : rows) {
    if (std::regex_match(shape, Pattern(row.form))) return row.time;
  }
  return "";
}

}  // namespace manual_times
