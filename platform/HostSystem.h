// The system calls behind the host layer that differ between hosts, and the host's part of
// HostFile.h; platform/posix and platform/windows implement them. Used only by the portable
// units of platform/ (HostFile, Console).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the whole text, or returns false; a short write counts as a failure.
bool WriteAll(intptr_t handle, const char* bytes, size_t count);
bool CloseHandleOf(intptr_t handle);
// The system's reason for the last failed call, one line without a line end.
std::string LastFailureReason();
// Makes the next LastFailureReason say that the file exists.
void NoteFileExists();
// The last failure's code, and putting it back: a close after a failed flush must not replace
// the flush's reason with its own.
long LastFailureCode();
void RestoreFailureCode(long code);

// What tells the regular file an output handle wrote from any other file: set (plain) only
// for a file on a disk, never for a device, FIFO, socket or console.
struct WrittenFileKey {
  bool plain = false;
  uint64_t volume = 0;
  uint64_t index = 0;
};
WrittenFileKey KeyOfWrittenFile(intptr_t handle);
// Removes the path only when the path itself (not a link to it) names that regular file;
// safe inside a signal handler (or the host's equivalent).
bool RemoveWrittenFile(const char* path, const WrittenFileKey& key);
// Runs `cleanup` when the program is interrupted, then ends it as that interrupt does.
void InstallInterruptHandlers(void (*cleanup)());

// The console's line end on this host, and the set-up of the standard streams (untranslated
// bytes, so that only ConsoleLine decides how a line ends).
std::string_view ConsoleLineEnd();
void PrepareStandardStreams();

// The host path names a folder files can be created in; false with the reason kept.
bool IsWritableFolder(const std::string& hostPath);
// The host path names a folder (files may be looked for in it); false with the reason kept.
bool IsFolder(const std::string& hostPath);

struct HostFile;
struct FileStamp;
struct DateTime;

// The host's own forms of the HostFile.h calls that a file held in memory answers itself
// (FileOverlay.h); HostFile.cpp calls them for files on the disk.
bool DiskOpenHostPathForReading(HostFile& file, std::string_view hostPath);
bool DiskCreateEmpty(HostFile& file, std::string_view dosName);
bool DiskCreateSpillFile(HostFile& file, std::string_view folder, std::string_view label);
bool DiskOpenForAppend(HostFile& file, std::string_view dosName);
bool DiskRewindFile(HostFile& file);
long DiskReadBlock(HostFile& file, void* buffer, size_t count);
long DiskWriteBlock(HostFile& file, const void* buffer, size_t count);
bool DiskIsRegularFile(const HostFile& file);
long long DiskFileSizeOf(const HostFile& file);
FileStamp DiskStampOf(const HostFile& file);
bool DiskSameOpenFile(const HostFile& first, const HostFile& second);
DateTime DiskModificationTime(const HostFile& file);

// Reads what standard input holds now, waiting only while it holds nothing: the bytes read,
// 0 at its end, -1 on a failure.
long ReadStandardInputSome(char* buffer, size_t count);
