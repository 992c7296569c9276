#include "platform/HostSystem.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/HostFile.h"
#include "platform/PendingOutputs.h"

// Names are used in their DOS form: drive letters, backslashes and names without case are
// the host's own, so no mapping and no case matching is needed.

namespace {

DWORD lastFailure = 0;
void (*interruptCleanup)() = nullptr;

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
HANDLE Handle(const HostFile& file) { return Handle(file.handle); }

bool Failed() {
  lastFailure = GetLastError();
  return false;
}

// Every open shares reading, writing and deletion, as files on the DOS host could be opened
// again by name while open (the source is checked by name against the outputs).
HANDLE OpenHostPath(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

bool OpenWith(HostFile& file, std::string_view dosName, DWORD access, DWORD disposition) {
  if (IsOpen(file)) CloseFile(file);
  file.name.assign(dosName);
  file.hostPath = MapHostPath(dosName, access == GENERIC_READ);
  file.textLength = 0;
  HANDLE opened = OpenHostPath(file.hostPath, access, disposition);
  if (opened == INVALID_HANDLE_VALUE) return Failed();
  file.handle = reinterpret_cast<intptr_t>(opened);
  return true;
}

bool IsFullDisk(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// Seconds since 1970 of a file time (100-nanosecond steps since 1601).
time_t UnixSeconds(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<time_t>(ticks.QuadPart / 10000000ULL - 11644473600ULL);
}

// One transfer's length: the calls take a DWORD, so larger blocks go in pieces.
DWORD ChunkOf(size_t remaining) {
  return remaining > 0x40000000 ? 0x40000000 : static_cast<DWORD>(remaining);
}

// Ctrl-C, Ctrl-Break and a closed console window: the cleanup, then the default handler,
// which ends the program with the host's status for an interrupted run.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    if (interruptCleanup != nullptr) interruptCleanup();
  }
  return FALSE;
}

}  // namespace

bool WriteAll(intptr_t handle, const char* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    DWORD written = 0;
    if (!WriteFile(Handle(handle), bytes + done, ChunkOf(count - done), &written, nullptr)) {
      return Failed();
    }
    if (written == 0) {
      lastFailure = ERROR_DISK_FULL;
      return false;
    }
    done += written;
  }
  return true;
}

bool CloseHandleOf(intptr_t handle) { return CloseHandle(Handle(handle)) ? true : Failed(); }

std::string LastFailureReason() {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, lastFailure, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  for (char& ch : reason) {
    if (ch == '\r' || ch == '\n') ch = ' ';
  }
  if (reason.empty()) reason = "system error " + std::to_string(lastFailure);
  return reason;
}

void NoteFileExists() { lastFailure = ERROR_FILE_EXISTS; }

long LastFailureCode() { return static_cast<long>(lastFailure); }

void RestoreFailureCode(long code) { lastFailure = static_cast<DWORD>(code); }

std::string_view ConsoleLineEnd() { return "\r\n"; }

void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// A file to be read is shown with each part of its path as the folder holds it (prog.asm for
// PROG.ASM), as the POSIX host finds it; separators, drives, "." and ".." stay as written.
std::string MapHostPath(std::string_view dosName, bool forReading) {
  std::string path(dosName);
  if (!forReading) return path;
  std::string found;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    const bool plain = !part.empty() && part != "." && part != ".." &&
                       part.find_first_of(":*?") == std::string::npos;
    if (plain) {
      WIN32_FIND_DATAA entry;
      HANDLE search = FindFirstFileA((found + part).c_str(), &entry);
      if (search != INVALID_HANDLE_VALUE) {
        part = entry.cFileName;
        FindClose(search);
      }
    }
    found += part;
    if (end == path.size()) break;
    found += path[end];
    start = end + 1;
  }
  return found;
}

bool OpenForReading(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, GENERIC_READ, OPEN_EXISTING);
}

bool DiskOpenHostPathForReading(HostFile& file, std::string_view hostPath) {
  return OpenForReading(file, hostPath);
}

// A drive letter, a root folder or a network path: "C:X" is relative to drive C's current
// folder, but is not looked for beside the including file either.
bool IsAbsoluteHostPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return true;
  return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

std::string AbsoluteHostPath(std::string_view path) {
  std::string given(path.empty() ? "." : path);
  char full[MAX_PATH * 4];
  DWORD length = GetFullPathNameA(given.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return std::string(path);
  return std::string(full, length);
}

size_t HostFolderLength(std::string_view path) {
  size_t separator = path.find_last_of("/\\:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

bool LastFailureWasMissing() {
  return lastFailure == ERROR_FILE_NOT_FOUND || lastFailure == ERROR_PATH_NOT_FOUND ||
         lastFailure == ERROR_INVALID_NAME;
}

bool DiskSameOpenFile(const HostFile& first, const HostFile& second) {
  BY_HANDLE_FILE_INFORMATION one, other;
  return GetFileInformationByHandle(Handle(first), &one) &&
         GetFileInformationByHandle(Handle(second), &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

FileStamp DiskStampOf(const HostFile& file) {
  FileStamp stamp;
  FILETIME written;
  stamp.size = DiskFileSizeOf(file);
  if (stamp.size < 0 || !GetFileTime(Handle(file), nullptr, nullptr, &written)) return FileStamp{};
  stamp.modified = static_cast<long long>(written.dwHighDateTime) << 32 | written.dwLowDateTime;
  return stamp;
}

bool DiskCreateEmpty(HostFile& file, std::string_view dosName) {
  if (!OpenWith(file, dosName, GENERIC_WRITE, CREATE_ALWAYS)) return false;
  AddPendingOutput(file.hostPath, file.handle);
  return true;
}

// A name of this process's own, created new, shared with nobody and deleted by the host when
// the last handle closes, however the program ends.
bool DiskCreateSpillFile(HostFile& file, std::string_view folder, std::string_view label) {
  static unsigned serial = 0;
  if (IsOpen(file)) CloseFile(file);
  file.name.assign(label);
  file.textLength = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char own[64];
    std::snprintf(own, sizeof own, "~cross8-%lu-%u.tmp", GetCurrentProcessId(), serial++);
    std::string name(folder);
    if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '\\';
    name += own;
    HANDLE opened = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      file.hostPath = name;
      file.handle = reinterpret_cast<intptr_t>(opened);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return Failed();
  }
  return Failed();
}

bool DiskOpenForAppend(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, FILE_APPEND_DATA, OPEN_EXISTING);
}

bool DiskRewindFile(HostFile& file) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(Handle(file), start, nullptr, FILE_BEGIN) ? true : Failed();
}

long DiskReadBlock(HostFile& file, void* buffer, size_t count) {
  size_t done = 0;
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(Handle(file), bytes + done, ChunkOf(count - done), &got, nullptr)) {
      Failed();
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<long>(done);
}

long DiskWriteBlock(HostFile& file, const void* buffer, size_t count) {
  size_t done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    DWORD written = 0;
    if (!WriteFile(Handle(file), bytes + done, ChunkOf(count - done), &written, nullptr)) {
      DWORD error = GetLastError();
      lastFailure = error;
      if (IsFullDisk(error)) break;
      return -1;
    }
    if (written == 0) {
      lastFailure = ERROR_DISK_FULL;
      break;
    }
    done += written;
  }
  return static_cast<long>(done);
}

bool DeleteHostFile(std::string_view dosName) {
  return DeleteFileA(MapHostPath(dosName, true).c_str()) ? true : Failed();
}

// A folder cannot be opened as a file here, so it is found by its name.
std::string WhyNameIsNoSource(const HostFile& file) {
  const DWORD failure = lastFailure;
  const DWORD attributes = GetFileAttributesA(file.hostPath.c_str());
  lastFailure = failure;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return kNotARegularFile;
  }
  return failure == ERROR_FILENAME_EXCED_RANGE || failure == ERROR_CANT_RESOLVE_FILENAME
             ? LastFailureReason()
             : "";
}

bool DiskIsRegularFile(const HostFile& file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(Handle(file)) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(Handle(file), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

long long DiskFileSizeOf(const HostFile& file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(Handle(file), &size) ? static_cast<long long>(size.QuadPart) : -1;
}

WrittenFileKey KeyOfWrittenFile(intptr_t handle) {
  WrittenFileKey key;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(Handle(handle)) != FILE_TYPE_DISK || !GetFileInformationByHandle(Handle(handle), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return key;
  }
  key.plain = true;
  key.volume = info.dwVolumeSerialNumber;
  key.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return key;
}

// The path is opened as it stands (a link itself, not its target) and the file found there is
// deleted through that handle only when it is the one written: nothing can come between.
bool RemoveWrittenFile(const char* path, const WrittenFileKey& key) {
  if (!key.plain) return false;
  HANDLE found = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr);
  if (found == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool same = GetFileType(found) == FILE_TYPE_DISK && GetFileInformationByHandle(found, &info) &&
              (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
              info.dwVolumeSerialNumber == key.volume &&
              (static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) == key.index;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  bool removed = same && SetFileInformationByHandle(found, FileDispositionInfo, &disposition,
                                                    sizeof disposition);
  CloseHandle(found);
  return removed;
}

void InstallInterruptHandlers(void (*cleanup)()) {
  interruptCleanup = cleanup;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

namespace {

// The identity of an open handle: any file or device the host can open.
FileIdentity IdentityOfHandle(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info;
  identity.exists = true;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) return identity;
  identity.plain = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return identity;
}

}  // namespace

// The same file through another name (another case, a drive-letter or a relative path, a
// link) has the same volume and file index; a name of no file yet is its full path, in one
// case, as the host compares names.
FileIdentity IdentityOfHostPath(std::string_view hostPath) {
  const std::string path(hostPath);
  HANDLE other = OpenHostPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (other != INVALID_HANDLE_VALUE) {
    FileIdentity identity = IdentityOfHandle(other);
    CloseHandle(other);
    return identity;
  }
  FileIdentity identity;
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  identity.fullPath = length == 0 || length >= MAX_PATH ? path : std::string(full, length);
  CharUpperBuffA(identity.fullPath.data(), static_cast<DWORD>(identity.fullPath.size()));
  return identity;
}

FileIdentity IdentityOfOutput(std::string_view dosName) {
  return IdentityOfHostPath(MapHostPath(dosName, false));
}

FileIdentity IdentityOfOpenFile(const HostFile& file) { return IdentityOfHandle(Handle(file)); }

DateTime DiskModificationTime(const HostFile& file) {
  FILETIME written;
  if (!GetFileTime(Handle(file), nullptr, nullptr, &written)) return DateTime{};
  return LocalDateTime(UnixSeconds(written));
}

DateTime LocalDateTime(time_t seconds) {
  std::tm local{};
  localtime_s(&local, &seconds);
  return DateTimeOf(local);
}

// A folder's read-only attribute does not keep files from being created in it, so existing
// as a folder is the test here.
bool IsWritableFolder(const std::string& hostPath) { return IsFolder(hostPath); }

bool IsFolder(const std::string& hostPath) {
  DWORD attributes = GetFileAttributesA(hostPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  lastFailure = ERROR_DIRECTORY;
  return false;
}

long ReadStandardInputSome(char* buffer, size_t count) {
  return _read(_fileno(stdin), buffer, static_cast<unsigned>(count > 65536 ? 65536 : count));
}
