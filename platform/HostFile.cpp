#include "platform/HostFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Console.h"
#include "platform/HostSystem.h"
#include "platform/PendingOutputs.h"

namespace {

bool anyFileFellShort = false;

void ReportFailure(const char* operation, std::string_view name, const std::string& reason) {
  ConsoleFlush();
  std::string_view end = ConsoleLineEnd();
  std::fprintf(stderr, "cannot %s file %.*s: %s%.*s", operation, static_cast<int>(name.size()),
               name.data(), reason.c_str(), static_cast<int>(end.size()), end.data());
  std::fflush(stderr);
}

// A text that does not fit where the file may fall short is dropped after the report.
bool FlushText(HostFile& file) {
  if (file.textLength == 0) return true;
  if (!WriteAll(file.handle, file.textBuffer, file.textLength)) {
    if (file.shortWriteEndsRun) return false;
    ReportIncompleteFile(file, "write");
  }
  file.textLength = 0;
  return true;
}

}  // namespace

bool IsOpen(const HostFile& file) { return file.handle != kNoHandle; }

bool CloseFile(HostFile& file) {
  if (file.handle == kNoHandle) return true;
  bool flushed = FlushText(file);
  long flushFailure = LastFailureCode();
  bool closed = CloseHandleOf(file.handle);
  file.handle = kNoHandle;
  file.textLength = 0;
  if (!flushed) RestoreFailureCode(flushFailure);
  return flushed && closed;
}

void ClaimOutputFile(std::string_view dosName) {
  HostFile file;
  if (!CreateEmpty(file, dosName)) FailIo("create", dosName);
  if (!CloseFile(file)) FailIo("close", dosName);
}

void RemoveClaimedOutput(std::string_view dosName) { RemovePendingOutput(MapHostPath(dosName, false)); }

bool OneFile(const FileIdentity& first, const FileIdentity& second) {
  if (first.exists != second.exists) return false;
  if (!first.exists) return first.fullPath == second.fullPath;
  return first.plain && second.plain && first.volume == second.volume && first.index == second.index;
}

DateTime DateTimeOf(const std::tm& local) {
  DateTime stamp;
  stamp.year = static_cast<uint16_t>(local.tm_year + 1900);
  stamp.month = static_cast<uint16_t>(local.tm_mon + 1);
  stamp.day = static_cast<uint16_t>(local.tm_mday);
  stamp.hour = static_cast<uint16_t>(local.tm_hour);
  stamp.minute = static_cast<uint16_t>(local.tm_min);
  stamp.second = static_cast<uint16_t>(local.tm_sec);
  return stamp;
}

std::string FolderWriteProblem(const std::string& hostPath) {
  return IsWritableFolder(hostPath) ? "" : LastFailureReason();
}

std::string FolderReadProblem(const std::string& hostPath) {
  return IsFolder(hostPath) ? "" : LastFailureReason();
}

void WriteText(HostFile& file, std::string_view text) {
  while (!text.empty()) {
    if (file.textLength == sizeof file.textBuffer && !FlushText(file)) FailIo("write", file.name);
    size_t room = sizeof file.textBuffer - file.textLength;
    size_t take = text.size() < room ? text.size() : room;
    std::memcpy(file.textBuffer + file.textLength, text.data(), take);
    file.textLength += take;
    text.remove_prefix(take);
  }
}

void WriteTextLine(HostFile& file, std::string_view text) {
  WriteText(file, text);
  WriteText(file, "\r\n");
}

long WriteFileBlock(HostFile& file, const void* buffer, size_t count) {
  long written = WriteBlock(file, buffer, count);
  if (written < 0) FailIo("write", file.name);
  if (static_cast<size_t>(written) < count) {
    if (file.shortWriteEndsRun) FailIo("write", file.name);
    ReportIncompleteFile(file, "write");
  }
  return written;
}

void ReportIncompleteFile(HostFile& file, const char* operation) {
  anyFileFellShort = true;
  if (file.fellShort) return;
  file.fellShort = true;
  ReportFailure(operation, file.name, LastFailureReason());
}

bool AnyFileFellShort() { return anyFileFellShort; }

void FailIo(const char* operation, std::string_view name) {
  FailIoBecause(operation, name, LastFailureReason().c_str());
}

void FailIoBecause(const char* operation, std::string_view name, const char* reason) {
  ReportFailure(operation, name, reason);
  RemovePendingOutputs();
  std::exit(2);
}

void FailIoExists(const char* operation, std::string_view name) {
  NoteFileExists();
  FailIo(operation, name);
}
