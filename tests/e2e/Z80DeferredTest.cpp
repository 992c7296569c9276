// Deferred Z80 operands across many blocks of the record stream and the expression list:
// the object bytes must not depend on whether pass one or pass two knew the operands.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

// Assembles one long body of instructions twice, with the symbol definitions first and then last,
// and compares both results with bytes laid out by hand. Object files are turned into maps from
// address to byte, so the way the data is split into records does not matter, while a missing,
// extra or misplaced byte still shows.
std::map<int, int> IntelHexBytes(const std::string& object) {
  std::map<int, int> bytes;
  std::istringstream text(object);
  std::string line;
  while (std::getline(text, line)) {
    // Eleven characters is the shortest record: colon, count, address, type and checksum with no
    // data. Records of a type other than 00 are skipped.
    if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00") continue;
    int count = std::stoi(line.substr(1, 2), nullptr, 16);
    int address = std::stoi(line.substr(3, 4), nullptr, 16);
    for (int i = 0; i < count; ++i) {
      // Data digits start at index 9, two for each byte; the checksum after them is not compared.
      bytes[address + i] = std::stoi(line.substr(9 + 2 * i, 2), nullptr, 16);
    }
  }
  return bytes;
}

struct Form {
  const char* source;
  std::vector<int> bytes;
};

// Every record type that takes an expression, with operands that tell their order apart.
const Form kForms[] = {
    {" LD (IX+D5),N12", {0xDD, 0x36, 0x05, 0x12}},
    {" BIT B3,(IY+D5)", {0xFD, 0xCB, 0x05, 0x5E}},
    {" BIT B3,(IX+2)", {0xDD, 0xCB, 0x02, 0x5E}},
    {" RES 1,(IX+D5)", {0xDD, 0xCB, 0x05, 0x8E}},
    {" SET B3,C", {0xCB, 0xD9}},
    {" ADD A,(IY+D5)", {0xFD, 0x86, 0x05}},
    {" LD HL,NN", {0x21, 0x34, 0x12}},
    {" OUT (N12),A", {0xD3, 0x12}},
    {" RST V38", {0xFF}},
    {" IM B1", {0xED, 0x56}},
    {" DJNZ *+D5", {0x10, 0x03}},
};

// These lines produce no bytes, so moving them from the front to the end leaves each instruction
// at the same address.
const char kDefinitions[] =
    " .EQU D5, 5\r\n .EQU N12, 12H\r\n .EQU B3, 3\r\n .EQU NN, 1234H\r\n"
    " .EQU V38, 38H\r\n .EQU B1, 1\r\n";

std::map<int, int> Assemble(const std::string& source) {
  std::filesystem::path dir = MakeScratchDir();
  WriteFileText(dir / "MANY.ASM", source);
  RunResult run = RunProgram(kCrossZ80, {"MANY"}, dir);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("     0 Errors detected"), std::string::npos) << run.output;
  std::map<int, int> bytes = IntelHexBytes(ReadFileText(dir / "MANY.OBJ"));
  RemoveScratchDir(dir);
  return bytes;
}

TEST(Z80Deferred, ManyBlocksOfDeferredOperandsGiveTheKnownBytes) {
  constexpr int kRepeats = 600;
  std::string body;
  std::map<int, int> expected;
  // One pass over kForms adds 31 bytes, so 600 repeats end at 18600, well inside the four-digit
  // addresses of the records. DJNZ *+D5 can be repeated because its offset is relative: 5 less the
  // instruction's 2 bytes gives 03 at any address.
  int address = 0;
  for (int r = 0; r < kRepeats; ++r) {
    for (const Form& form : kForms) {
      body += std::string(form.source) + "\r\n";
      for (int byte : form.bytes) expected[address++] = byte;
    }
  }
  ASSERT_LT(address, 0x10000);
  EXPECT_EQ(Assemble(std::string(kDefinitions) + body + " .END\r\n"), expected)
      << "known in pass one";
  EXPECT_EQ(Assemble(body + kDefinitions + " .END\r\n"), expected) << "deferred to pass two";
}

}  // namespace
