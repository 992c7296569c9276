/*
 * Routes each file operation either to bytes kept in memory or to the host's Disk calls, and turns
 * failures into reports or the end of the run. A non-null overlay sends an open towards memory;
 * later transfers test the handle for kMemoryHandle instead, since a file with an overlay may
 * still be on the disk. Text gathers in textBuffer until more arrives than fits or the file is
 * closed, so a text file is complete only after CloseFile succeeds.
 */
#include "platform/HostFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/Console.h"
#include "platform/HostSystem.h"
#include "platform/PendingOutputs.h"

namespace {

bool anyFileFellShort = false;

// The reason comes in as a finished string, so nothing that ConsoleFlush does can replace it.
// Flushing first puts earlier console output ahead of the error line.
void ReportFailure(const char* operation, std::string_view name, const std::string& reason) {
  ConsoleFlush();
  std::string_view end = ConsoleLineEnd();
  std::fprintf(stderr, "cannot %s file %.*s: %s%.*s", operation, static_cast<int>(name.size()),
               name.data(), reason.c_str(), static_cast<int>(end.size()), end.data());
  std::fflush(stderr);
}

// A file becomes one held in memory, opened at its start.
void HoldInMemory(HostFile& file, std::string_view name, std::string_view hostPath) {
  if (IsOpen(file)) CloseFile(file);
  file.name.assign(name);
  file.hostPath.assign(hostPath);
  file.textLength = 0;
  file.handle = kMemoryHandle;
  // With both pointers empty the file is an output whose bytes are dropped; an open that has
  // content sets one of them afterwards.
  file.memoryText.reset();
  file.memoryData.reset();
  file.memoryPosition = 0;
  file.memoryVersion = 0;
}

bool WritesInMemory(const HostFile& file) { return file.overlay != nullptr; }

// An output of a run in memory is read by nobody: its bytes are dropped as they come. Spill
// data, which the run reads back, is kept.
bool MemoryWrite(HostFile& file, const void* buffer, size_t count) {
  if (!file.memoryData) {
    file.memoryPosition += count;
    return true;
  }
  std::string& data = *file.memoryData;
  // Grows but never shrinks: with 10 bytes held, writing 5 at position 8 makes 13, while writing 5
  // at position 0 replaces the first five and leaves 10.
  if (data.size() < file.memoryPosition + count) data.resize(file.memoryPosition + count);
  std::memcpy(data.data() + file.memoryPosition, buffer, count);
  file.memoryPosition += count;
  return true;
}

const std::string* MemoryContent(const HostFile& file) {
  if (file.memoryText) return file.memoryText.get();
  return file.memoryData.get();
}

// A text that does not fit where the file may fall short is dropped after the report.
bool FlushText(HostFile& file) {
  if (file.textLength == 0) return true;
  if (InMemory(file)) {
    MemoryWrite(file, file.textBuffer, file.textLength);
    file.textLength = 0;
    return true;
  }
  if (!WriteAll(file.handle, file.textBuffer, file.textLength)) {
    if (file.shortWriteEndsRun) return false;
    ReportIncompleteFile(file, "write");
  }
  // Emptied even after a reported failure; otherwise WriteText would find no room and loop for as
  // long as the write kept failing.
  file.textLength = 0;
  return true;
}

}  // namespace

bool IsOpen(const HostFile& file) { return file.handle != kNoHandle; }

bool CloseFile(HostFile& file) {
  if (file.handle == kNoHandle) return true;
  if (InMemory(file)) {
    file.handle = kNoHandle;
    file.textLength = 0;
    file.memoryText.reset();
    file.memoryData.reset();
    return true;
  }
  bool flushed = FlushText(file);
  // Taken before the close, which may fail too and overwrite the code. The handle is closed
  // whether or not the flush worked.
  long flushFailure = LastFailureCode();
  bool closed = CloseHandleOf(file.handle);
  file.handle = kNoHandle;
  file.textLength = 0;
  if (!flushed) RestoreFailureCode(flushFailure);
  return flushed && closed;
}

void ClaimOutputFile(std::string_view dosName) {
  // This local file has no overlay, so the claim is made on the disk.
  HostFile file;
  if (!CreateEmpty(file, dosName)) FailIo("create", dosName);
  if (!CloseFile(file)) FailIo("close", dosName);
}

// Pending paths are compared as text, so the name is mapped as for writing, without the search for
// an existing file.
void RemoveClaimedOutput(std::string_view dosName) { RemovePendingOutput(MapHostPath(dosName, false)); }

// Two existing devices never count as one file, so several outputs may go to the null device; two
// missing names are compared by path.
bool OneFile(const FileIdentity& first, const FileIdentity& second) {
  if (first.exists != second.exists) return false;
  if (!first.exists) return first.fullPath == second.fullPath;
  return first.plain && second.plain && first.volume == second.volume && first.index == second.index;
}

bool OpenHostPathForReading(HostFile& file, std::string_view hostPath) {
  if (file.overlay == nullptr) return DiskOpenHostPathForReading(file, hostPath);
  FileOverlay& overlay = *file.overlay;
  const OverlayText* held = FindOverlayText(overlay, hostPath);
  if (held == nullptr) {
    // Read whole at its first open, so that the second pass and every later open of the run
    // see the same bytes, and no read of it can fail once the run has begun.
    if (!DiskOpenHostPathForReading(file, hostPath)) return false;
    // A device or pipe keeps its disk handle and is not copied, so later calls on it take the Disk
    // route despite the overlay.
    if (!DiskIsRegularFile(file)) return true;
    auto text = std::make_shared<std::string>();
    char block[8192];
    long got;
    while ((got = DiskReadBlock(file, block, sizeof block)) > 0) text->append(block, static_cast<size_t>(got));
    const long long modified = DiskStampOf(file).modified;
    if (got < 0) return true;   // the host's reads report the failure as for any file
    held = &(overlay.diskCopies[NormalHostPath(hostPath)] = {std::move(text), modified});
  }
  // Closes the disk handle left by a first open, which is why the stamp was taken earlier. Every
  // open shares one string but has a position of its own.
  HoldInMemory(file, hostPath, hostPath);
  file.memoryText = held->text;
  file.memoryVersion = held->version;
  return true;
}

bool CreateEmpty(HostFile& file, std::string_view dosName) {
  if (!WritesInMemory(file)) return DiskCreateEmpty(file, dosName);
  HoldInMemory(file, dosName, dosName);
  return true;
}

// In memory there are no earlier bytes to append to, so the file simply starts empty.
bool OpenForAppend(HostFile& file, std::string_view dosName) {
  return WritesInMemory(file) ? CreateEmpty(file, dosName) : DiskOpenForAppend(file, dosName);
}

bool CreateSpillFile(HostFile& file, std::string_view folder, std::string_view label) {
  if (!WritesInMemory(file)) return DiskCreateSpillFile(file, folder, label);
  HoldInMemory(file, label, "");
  FileOverlay& overlay = *file.overlay;
  if (overlay.spareSpills.empty()) {
    file.memoryData = std::make_shared<std::string>();
  } else {
    file.memoryData = std::move(overlay.spareSpills.back());
    overlay.spareSpills.pop_back();
    file.memoryData->clear();
  }
  overlay.spills.push_back(file.memoryData);
  return true;
}

// Reads and writes share one position, so spill data just written must be rewound before it can be
// read back.
bool RewindFile(HostFile& file) {
  if (!InMemory(file)) return DiskRewindFile(file);
  file.memoryPosition = 0;
  return true;
}

long ReadBlock(HostFile& file, void* buffer, size_t count) {
  if (!InMemory(file)) return DiskReadBlock(file, buffer, count);
  const std::string* content = MemoryContent(file);
  // Testing the position first keeps the subtraction below from wrapping. With 100 bytes held and
  // position 90, a request for 64 gets 10 and the next gets 0.
  if (content == nullptr || file.memoryPosition >= content->size()) return 0;
  size_t take = content->size() - file.memoryPosition;
  if (take > count) take = count;
  std::memcpy(buffer, content->data() + file.memoryPosition, take);
  file.memoryPosition += take;
  return static_cast<long>(take);
}

long WriteBlock(HostFile& file, const void* buffer, size_t count) {
  if (!InMemory(file)) return DiskWriteBlock(file, buffer, count);
  return MemoryWrite(file, buffer, count) ? static_cast<long>(count) : -1;
}

bool IsRegularFile(const HostFile& file) { return InMemory(file) || DiskIsRegularFile(file); }

long long FileSizeOf(const HostFile& file) {
  if (!InMemory(file)) return DiskFileSizeOf(file);
  const std::string* content = MemoryContent(file);
  return content == nullptr ? 0 : static_cast<long long>(content->size());
}

// A text copied from the disk carries the modification time it had when read, so its stamp stays
// the same if the disk file changes later.
FileStamp StampOf(const HostFile& file) {
  if (!InMemory(file)) return DiskStampOf(file);
  return {FileSizeOf(file), file.memoryVersion};
}

bool SameOpenFile(const HostFile& first, const HostFile& second) {
  if (!InMemory(first) && !InMemory(second)) return DiskSameOpenFile(first, second);
  // Compares the shared string itself, not its bytes. The null test keeps two memory outputs,
  // which both have no text, from passing as one file.
  return InMemory(first) && InMemory(second) && first.memoryText != nullptr &&
         first.memoryText == second.memoryText;
}

DateTime ModificationTime(const HostFile& file) {
  if (!InMemory(file)) return DiskModificationTime(file);
  return LocalDateTime(std::time(nullptr));
}

DateTime DateTimeOf(const std::tm& local) {
  DateTime stamp;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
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
    // Flushes only when more text is waiting: with 8000 bytes pending, a text of 500 fills the
    // last 192, then flushes and buffers the other 308.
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
  // Must come before the cast below, which would turn -1 into a huge count and hide the failure.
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

// The reason is fetched before anything is printed or removed, as those steps may make calls that
// change it.
void FailIo(const char* operation, std::string_view name) {
  FailIoBecause(operation, name, LastFailureReason().c_str());
}

void FailIoBecause(const char* operation, std::string_view name, const char* reason) {
  ReportFailure(operation, name, reason);
  RemovePendingOutputs();
  std::exit(2);
}

void FailIoExists(const char* operation, std::string_view name) {
  // Must directly precede FailIo, which reads the last failure's reason at once.
  NoteFileExists();
  FailIo(operation, name);
}
