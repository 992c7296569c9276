/*
 * Starts the programs under test as child processes in throwaway directories and turns what they
 * leave behind into values a test can compare. Each run goes through RunChild, which fills in a
 * ChildProgram, waits for its outcome and evens out the line ends. AssembleInScratch adds the
 * files around a run: it writes the source, runs, reads the results and only then removes the
 * directory. The mismatch functions build on it and return a text that is empty for a match, so a
 * test's failure message shows the differences themselves.
 */
#include "tests/e2e/ProgramRunner.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

#include "core/channels/Diagnostics.h"
#include <gtest/gtest.h>

#include "platform/HostProcess.h"

namespace fs = std::filesystem;

// Draws names until one is new, so two tests never share a directory. The caller owns the result
// and removes it.
fs::path MakeScratchDir() {
  // The process id is mixed in so that test processes running side by side draw different names
  // even where random_device repeats itself.
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(CurrentProcessId()));
  for (;;) {
    // No '-' or '+': a path to a scratch file must pass the command line as one name.
    char name[32];
    // The mask keeps 32 bits, so %08llx gives exactly eight digits: 18 characters in all, well
    // within name.
    std::snprintf(name, sizeof name, "cross8test%08llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    fs::path dir = fs::temp_directory_path() / name;
    std::error_code failed;
    if (fs::create_directory(dir, failed)) return dir;
    // A directory that already exists gives false without an error, and the loop draws again. A
    // real error, such as a read-only temporary directory, would come back for every name, so the
    // run ends here instead of looping.
    if (failed) std::abort();
  }
}

void RemoveScratchDir(const fs::path& dir) {
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

std::vector<std::string> SpillFilesIn(const fs::path& dir) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (name.rfind("cross8-spill-", 0) == 0 || name.rfind("~cross8-", 0) == 0 ||
        name == "z0z0z0z0.tmp" || name == "z1z1z1z1.tmp") {
      found.push_back(name);
    }
  }
  return found;
}

namespace {

// The programs end console lines as the host's console expects; the tests compare them with
// '\n' line ends on every host, so they are turned into those here, in one place.
std::string WithNewlineEnds(std::string text) {
  std::string_view end = Host().consoleLineEnd;
  if (end == "\n") return text;
  std::string plain;
  plain.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // Only the whole sequence is replaced: with "\r\n" as the line end, "a\r\nb\rc" becomes
    // "a\nb\rc", so a stray '\r' still shows in a comparison.
    if (text.compare(at, end.size(), end) == 0) {
      plain += '\n';
      at += end.size();
    } else {
      plain += text[at++];
    }
  }
  return plain;
}

RunResult RunChild(const std::string& program, const std::vector<std::string>& args,
                   const fs::path& dir, const std::string* stdinText, long fileSizeLimit,
                   int watchdogSeconds, bool rawOutput = false) {
  ChildProgram child;
  child.program = program;
  child.args = args;
  child.directory = dir.string();
  // Only the pointer is stored, so the caller's string must live until RunChildProgram returns.
  child.input = stdinText;
  child.fileSizeLimit = fileSizeLimit;
  child.watchdogSeconds = watchdogSeconds;
  ChildOutcome outcome = RunChildProgram(child);
  RunResult result;
  result.exitStatus = outcome.exitStatus;
  result.output = rawOutput ? std::move(outcome.output) : WithNewlineEnds(std::move(outcome.output));
  result.errors = WithNewlineEnds(std::move(outcome.errors));
  result.peakRssKiB = outcome.peakMemoryKiB;
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& dir, const std::string* stdinText) {
  return RunChild(program, args, dir, stdinText, -1, 0);
}

// The last argument keeps "\r\n" pairs in the output as they are; turning them into '\n' would
// change the length of binary data. Standard error is still converted.
RunResult RunProgramBytes(const std::string& program, const std::vector<std::string>& args,
                          const fs::path& dir, const std::string& stdinText) {
  return RunChild(program, args, dir, &stdinText, -1, 0, true);
}

RunResult RunProgramLimited(const std::string& program, const std::vector<std::string>& args,
                            const fs::path& dir, long fileSizeLimit, int watchdogSeconds) {
  return RunChild(program, args, dir, nullptr, fileSizeLimit, watchdogSeconds);
}

std::string DeviceAt(const fs::path& file, DeviceNode device) {
  MadeDevice made = MakeDeviceNode(file.string(), device);
  // ADD_FAILURE records the failure but does not return, so the caller also gets the reason and
  // can stop using the file.
  if (made.wrong) ADD_FAILURE() << file << ": " << made.why;
  return made.made && !made.wrong ? "" : made.why;
}

bool FullDeviceAt(const fs::path& file) { return DeviceAt(file, DeviceNode::Full).empty(); }

// Binary mode keeps "\r\n", which the object file parsers below look for. A file that cannot be
// opened reads as "", the same as an empty one, so callers that care test for existence first.
std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

namespace {

// Lower-case digits are refused as well, so an object file written with them is not ok.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

// Reading goes on after a bad record, so bytes still holds the good ones, while ok never returns
// to true. For example ":0101020007F5" sums to 0x100, passes the checksum and adds 0x010207:
// address 0102, byte 07.
ObjectBytes ParseIntelHex(const std::string& text) {
  ObjectBytes result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      result.ok = false;
      break;
    }
    std::string_view line(text.data() + start, end - start);
    start = end + 2;
    if (line.empty()) continue;  // segment files begin with an empty line
    // The shortest record is ':' and five bytes, 11 characters, and digit pairs after the ':' make
    // the length odd. This also guarantees that fields[0] to fields[3] exist below.
    if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) {
      result.ok = false;
      continue;
    }
    std::vector<int> fields;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
      int high = HexDigit(line[i]), low = HexDigit(line[i + 1]);
      if (high < 0 || low < 0) result.ok = false;
      fields.push_back(high * 16 + low);
    }
    int sum = 0;
    for (int field : fields) sum += field;
    size_t count = static_cast<size_t>(fields[0]);
    // Besides its data a record has five bytes: the count, two of address, the type and the
    // checksum, which brings the sum to 0 modulo 256.
    if ((sum & 0xFF) != 0 || fields.size() != count + 5) {
      result.ok = false;
      continue;
    }
    uint32_t address = static_cast<uint32_t>(fields[1] << 8 | fields[2]);
    if (fields[3] == 1) {
      result.endRecord = std::string(line);
      if (start < text.size()) result.ok = false;  // the end record must be last
    } else if (fields[3] == 0) {
      for (size_t i = 0; i < count; ++i) {
        // Addresses wrap within 64K: the byte after FFFF is placed at 0000.
        result.bytes.push_back(((address + i) & 0xFFFF) << 8 | static_cast<uint32_t>(fields[4 + i]));
      }
    } else {
      result.ok = false;
    }
  }
  return result;
}

bool EndsWithEndRecord(const std::string& text) {
  size_t end = text.size();
  if (end < 2 || text.compare(end - 2, 2, "\r\n") != 0) return false;
  end -= 2;
  // The search starts before the final "\r\n", so it finds the end of the line before the last
  // one. With no such line the record starts at 0.
  size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  std::string_view last(text.data() + start, end - start);
  // Only length and type are compared, not the checksum. ":00000001FF" fits here and "S9030000FC"
  // below; the address may be any.
  if (last.size() == 11 && last.substr(0, 3) == ":00" && last.substr(7, 2) == "01") return true;
  return last.size() == 10 && last.substr(0, 4) == "S903";
}

ScratchAssembly AssembleInScratch(const std::string& program, const std::string& source,
                                  const std::vector<std::string>& switches,
                                  const std::vector<std::string>& otherFiles) {
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  std::vector<std::string> args = {"TEST"};
  args.insert(args.end(), switches.begin(), switches.end());
  ScratchAssembly result;
  result.run = RunProgram(program, args, dir);
  // Kept apart from the contents, since a missing object file and an empty one both leave object
  // as "".
  result.objectExists = fs::exists(dir / "TEST.OBJ");
  if (result.objectExists) result.object = ReadFileText(dir / "TEST.OBJ");
  if (fs::exists(dir / "TEST.LST")) result.listing = ReadFileText(dir / "TEST.LST");
  for (const std::string& name : otherFiles) {
    result.files.push_back(fs::exists(dir / name) ? ReadFileText(dir / name) : "(missing)");
  }
  RemoveScratchDir(dir);
  return result;
}

// "a\r\n\r\nb" gives "a", "" and "b". A line end at the very end of the text adds no empty line,
// and an empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(lineEnd, start)) != std::string::npos;
       start = at + lineEnd.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string IntelDataHex(const std::string& object) {
  std::string data;
  for (const std::string& line : SplitLines(object)) {
    if (line.size() >= 11 && line[0] == ':' && line.compare(7, 2, "00") == 0) {
      // Nine characters come before the data and two after it: ":0100000007F8" has 13, which
      // leaves "07". Addresses are dropped, so a gap between records does not show in the result.
      data += line.substr(9, line.size() - 11);
    }
  }
  return data;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
#ifdef _WIN32
  const char separator = ';';
  const std::string file = name + ".exe";
#else
  const char separator = ':';
  const std::string& file = name;
#endif
  std::string list = path;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(separator, start);
    if (end == std::string::npos) end = list.size();
    fs::path candidate = fs::path(list.substr(start, end - start)) / file;
    std::error_code ignored;
    // An empty entry in PATH is skipped; joined with the file name it would mean the current
    // directory.
    if (end > start && fs::is_regular_file(candidate, ignored)) return candidate.string();
    start = end + 1;
  }
  return "";
}

int ErrorsDetected(const std::string& console) {
  size_t at = console.find(" Errors detected");
  if (at == std::string::npos || at < 6) return -1;
  // The count is taken from the six characters before the text, and stoi skips the blanks that pad
  // it: "     2 Errors detected" gives 2.
  return std::stoi(console.substr(at - 6, 6));
}

int CountMatches(const std::string& text, const std::string& part) {
  int count = 0;
  // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string ObjectFileMismatch(const std::string& program, const ObjectFileCase& expected) {
  ScratchAssembly result = AssembleInScratch(program, expected.source);
  std::string object = std::string(expected.records) + ":00000001FF\r\n";
  std::ostringstream differences;
  if (result.run.exitStatus != 0) differences << "exit status " << result.run.exitStatus << "\n";
  if (result.object != object) {
    differences << "object file:\n" << result.object << "instead of:\n" << object;
  }
  // A missing summary gives -1, which differs from any real count and so is reported too.
  int errors = ErrorsDetected(result.run.output);
  bool shown = expected.message == nullptr ||
               result.run.output.find(expected.message) != std::string::npos;
  if (errors != expected.errors || !shown) {
    differences << "console, expecting " << expected.errors << " errors"
                << (shown ? "" : " and the message") << ":\n" << result.run.output;
  }
  return differences.str();
}

std::string DataAndDiagnosticsMismatch(const std::string& program, const std::string& source,
                                       const std::string& data, const std::vector<int>& codes) {
  ScratchAssembly result = AssembleInScratch(program, source);
  std::ostringstream differences;
  const std::string bytes = IntelDataHex(result.object);
  if (bytes != data) differences << "data " << bytes << " instead of " << data << "\n";
  bool named = true;
  for (int code : codes) {
    // A code listed twice needs its text only once here; the count below is what demands both
    // diagnostics.
    named = named && result.run.output.find(std::string(MessageText(code))) != std::string::npos;
  }
  if (ErrorsDetected(result.run.output) != static_cast<int>(codes.size()) || !named) {
    differences << "console, expecting " << codes.size() << " diagnostics"
                << (named ? "" : " and their texts") << ":\n" << result.run.output;
  }
  return differences.str();
}

void ExpectEveryDiagnosticForm(const std::string& source, const std::vector<DiagnosticForm>& forms) {
  for (const std::string& program : kEachProgram) {
    for (const DiagnosticForm& form : forms) {
      SCOPED_TRACE(program + (form.switches.empty() ? "" : " " + form.switches[0]));
      ScratchAssembly result = AssembleInScratch(program, source, form.switches);
      if (!form.console.empty()) {
        // The added '\n' makes the text reach the end of its console line, though it may begin
        // anywhere in it.
        EXPECT_NE(result.run.output.find(form.console + "\n"), std::string::npos) << result.run.output;
      }
      // Standard error must match completely, so an empty list means that nothing may be written
      // there.
      EXPECT_EQ(SplitLines(result.run.errors, "\n"), form.errors) << result.run.errors;
    }
  }
}
