// Host stand-in for the DOS file services: byte files moved in blocks, buffered text files,
// deletion and modification times. DOS-form names are mapped to host paths only here; the
// build picks platform/posix or platform/windows. Used by the shell, the source reader, the
// spill files and every output writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <memory>
#include <string_view>
#include "platform/FileOverlay.h"

struct DateTime {
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The host's handle of an open file: a descriptor on POSIX, a HANDLE on Windows.
constexpr intptr_t kNoHandle = -1;

struct HostFile {
  intptr_t handle = kNoHandle;
  std::string name;       // the DOS-form name, as shown to the user
  std::string hostPath;   // the path actually opened
  char textBuffer[8192];  // pending text of a file written with WriteText
  size_t textLength = 0;
  // What a write that falls short (a full disk, a size limit) does: true ends the run at once
  // (FailIo); false, for files the run can finish without (the listing, the symbol file),
  // reports the file once with ReportIncompleteFile and lets the run go on to status 2.
  bool shortWriteEndsRun = true;
  bool fellShort = false;
  // A run with an overlay reads its buffers and writes every file in memory: the file's text
  // (read-only) or data (written), and where the next transfer starts.
  FileOverlay* overlay = nullptr;
  std::shared_ptr<const std::string> memoryText;
  std::shared_ptr<std::string> memoryData;
  size_t memoryPosition = 0;
  long long memoryVersion = 0;
};

// The handle of a file held in memory.
constexpr intptr_t kMemoryHandle = -2;
inline bool InMemory(const HostFile& file) { return file.handle == kMemoryHandle; }

// Maps a DOS-form name to a host path. On POSIX each backslash becomes '/' and, with
// forReading set and the mapped path missing, each component is matched case-insensitively in
// its directory; on Windows the DOS form is the host path.
std::string MapHostPath(std::string_view dosName, bool forReading);

bool IsOpen(const HostFile& file);
// All return false (or -1) and keep the system's reason for FailIo; the caller decides
// whether that ends the run.
bool OpenForReading(HostFile& file, std::string_view dosName);
// Create or truncate, write only. The file counts as one of the run's pending outputs
// (PendingOutputs.h) from the moment it exists, so that an interrupt cannot leave it behind.
bool CreateEmpty(HostFile& file, std::string_view dosName);
bool OpenForAppend(HostFile& file, std::string_view dosName);
// Creates (or empties) a file the run writes only at its end, when pass two begins, so that a
// failure or an interrupt from then on removes it with the other outputs: no earlier run's
// file of that name stays beside outputs it no longer matches. A failure ends the run.
void ClaimOutputFile(std::string_view dosName);
// Removes a claimed file the run then refused to write.
void RemoveClaimedOutput(std::string_view dosName);
// Spill data of one run, for reading and writing: a file of its own in `folder` (the current
// directory when empty) that no other run can name or open, gone once it is closed or the
// program ends in any way. `label` is the name messages show.
bool CreateSpillFile(HostFile& file, std::string_view folder, std::string_view label);
bool RewindFile(HostFile& file);                               // back to the start, same handle
long ReadBlock(HostFile& file, void* buffer, size_t count);    // bytes read, 0 at end, -1 on error
// Bytes written; a full device counts as a short write (possibly 0), -1 on any other error.
long WriteBlock(HostFile& file, const void* buffer, size_t count);
// WriteBlock with the failures dealt with as the file's shortWriteEndsRun says; any other
// failure ends the run. The one write path of the block-written files (listing, spill data).
long WriteFileBlock(HostFile& file, const void* buffer, size_t count);
// The report of an output file that could not be created or written whole, once per file:
// one line on standard error naming the operation, the file and the system's reason, as
// FailIo's; the run goes on and then ends with status 2.
void ReportIncompleteFile(HostFile& file, const char* operation);
// True once any file of this run fell short: the run's end status is 2.
bool AnyFileFellShort();
bool CloseFile(HostFile& file);                                // flushes pending text first
bool DeleteHostFile(std::string_view dosName);
// After a failed OpenForReading: why the name cannot name a source at all (a folder, a loop
// of symbolic links, a path longer than the host takes), or "" for a file that is simply not
// there.
std::string WhyNameIsNoSource(const HostFile& file);
// The reason given for a source that is not a plain file.
inline constexpr const char* kNotARegularFile = "not a regular file";
// A plain file on a disk, which can be read twice: not a folder, FIFO, pipe, terminal or other
// device.
bool IsRegularFile(const HostFile& file);
long long FileSizeOf(const HostFile& file);                    // -1 when unknown
// What a name stands for when it is compared with other names: the file it reaches (through
// any links, by device and file number or volume and file index) when one exists, else the
// folder it would be made in, resolved, with the name (without case where the host has none).
struct FileIdentity {
  bool exists = false;
  bool plain = false;      // a regular file: a device or FIFO may take any number of outputs
  uint64_t volume = 0, index = 0;
  std::string fullPath;    // for a name that names no file yet
};
FileIdentity IdentityOfOutput(std::string_view dosName);     // an output's DOS-form name
FileIdentity IdentityOfHostPath(std::string_view hostPath);  // a file the source named
FileIdentity IdentityOfOpenFile(const HostFile& file);
// Writing under one name would replace the file of the other.
bool OneFile(const FileIdentity& first, const FileIdentity& second);
DateTime ModificationTime(const HostFile& file);

// The files a source names (.INCLUDE, .INCBIN) are host paths, never DOS forms: on POSIX a
// backslash is part of a name and names match with their case, as the host matches them.
bool OpenHostPathForReading(HostFile& file, std::string_view hostPath);
bool IsAbsoluteHostPath(std::string_view path);
// A relative path made absolute from the current folder, for names that must mean the same
// file to another program (an editor's file address); as it is where the host has no folders.
std::string AbsoluteHostPath(std::string_view path);
// The length of the path's folder part, its last separator included; 0 for a bare name.
size_t HostFolderLength(std::string_view path);
// The last failed open found no such file or folder (rather than one it may not read).
bool LastFailureWasMissing();
bool SameOpenFile(const HostFile& first, const HostFile& second);
// What tells a file that changed since it was read: its size and modification time.
struct FileStamp {
  long long size = -1;
  long long modified = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const HostFile& file);
// "" when the host path names a folder files can be created in, else the system's reason.
std::string FolderWriteProblem(const std::string& hostPath);
std::string FolderReadProblem(const std::string& hostPath);    // "" for a folder, else why not
// A host time split into local date and time fields.
DateTime LocalDateTime(time_t seconds);
// The fields of a broken-down local time, for the hosts' LocalDateTime.
DateTime DateTimeOf(const std::tm& local);

// Text files (object and symbol files): buffered; a short write is dealt with as the file's
// shortWriteEndsRun says, every other failure is fatal.
void WriteText(HostFile& file, std::string_view text);
void WriteTextLine(HostFile& file, std::string_view text);     // text and CR LF

// Ends the program: one line on standard error naming the operation, the file and the
// system's reason for the last failed call, then the removal of the outputs the run leaves
// incomplete (PendingOutputs.h), then exit status 2.
[[noreturn]] void FailIo(const char* operation, std::string_view name);
// As FailIo, with "file exists" as the reason: the run refuses to write over the named file.
[[noreturn]] void FailIoExists(const char* operation, std::string_view name);
// As FailIo, with the reason given.
[[noreturn]] void FailIoBecause(const char* operation, std::string_view name, const char* reason);
