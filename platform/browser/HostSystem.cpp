#include "platform/HostSystem.h"

#include <emscripten.h>

#include <cerrno>
#include <ctime>

#include "platform/HostFile.h"
#include "platform/PendingOutputs.h"

// The page's files, held in memory by the page itself: `Module.hostFiles`, a Map from a path
// to {bytes, size, time}, which the page fills before a run and reads after it. Every file the
// core opens comes from there and every file it writes goes there; spill files are entries of
// their own outside the map. A path has no folders of its own: "./A.ASM", "A.ASM" and
// "/A.ASM" are one file, and any folder that no file is named after can be written to. There
// are no processes and no interrupts in a page.

// The page's file calls. Each returns a negative errno value on failure.
EM_JS(int, PageOpen, (const char* path, int mode), {
  const files = Module.hostFiles || (Module.hostFiles = new Map());
  const open = Module.openFiles || (Module.openFiles = []);
  const name = UTF8ToString(path);
  let key = name;
  if (mode == 0 && !files.has(key)) {
    const lower = key.toLowerCase();
    key = [...files.keys()].find(k => k.toLowerCase() == lower) || key;
  }
  let node = files.get(key);
  if (mode == 0 || mode == 2) {
    if (!node) {
      const folder = key + '/';
      return [...files.keys()].some(k => k.startsWith(folder)) ? -21 : -2;
    }
  } else if (mode == 1) {
    node = {bytes: new Uint8Array(256), size: 0, time: Date.now()};
    files.set(key, node);
  } else {
    node = {bytes: new Uint8Array(8192), size: 0, time: Date.now()};
  }
  let handle = 3;
  while (open[handle]) ++handle;
  open[handle] = {node: node, position: mode == 2 ? node.size : 0};
  return handle;
});

EM_JS(int, PageRead, (int handle, char* buffer, int count), {
  const file = Module.openFiles[handle];
  const take = Math.max(0, Math.min(count, file.node.size - file.position));
  HEAPU8.set(file.node.bytes.subarray(file.position, file.position + take), buffer);
  file.position += take;
  return take;
});

EM_JS(int, PageWrite, (int handle, const char* bytes, int count), {
  const file = Module.openFiles[handle];
  const node = file.node;
  const end = file.position + count;
  if (end > node.bytes.length) {
    const grown = new Uint8Array(Math.max(end, node.bytes.length * 2));
    grown.set(node.bytes.subarray(0, node.size));
    node.bytes = grown;
  }
  node.bytes.set(HEAPU8.subarray(bytes, bytes + count), file.position);
  file.position = end;
  if (end > node.size) node.size = end;
  node.time = Date.now();
  return count;
});

EM_JS(void, PageRewind, (int handle), { Module.openFiles[handle].position = 0; });

EM_JS(void, PageClose, (int handle), { delete Module.openFiles[handle]; });

EM_JS(double, PageSize, (int handle), { return Module.openFiles[handle].node.size; });

EM_JS(double, PageTime, (int handle), { return Module.openFiles[handle].node.time / 1000; });

EM_JS(int, PageRemove, (const char* path), {
  return Module.hostFiles && Module.hostFiles.delete(UTF8ToString(path)) ? 0 : -2;
});

EM_JS(int, PageSameNode, (int first, int second), {
  return Module.openFiles[first].node === Module.openFiles[second].node;
});

EM_JS(int, PageReadInput, (char* buffer, int count), {
  const input = Module.hostInput;
  if (!input) return 0;
  const at = Module.hostInputAt || 0;
  const take = Math.max(0, Math.min(count, input.length - at));
  HEAPU8.set(input.subarray(at, at + take), buffer);
  Module.hostInputAt = at + take;
  return take;
});

EM_JS(int, PageHasFile, (const char* path), {
  return Module.hostFiles !== undefined && Module.hostFiles.has(UTF8ToString(path));
});

namespace {

enum PageMode { kRead = 0, kCreate = 1, kAppend = 2, kSpill = 3 };

// The page reports the POSIX numbers of a missing file and a folder; this host's own errno
// numbers differ, and strerror and LastFailureWasMissing read those.
bool Succeeded(int result) {
  if (result >= 0) return true;
  errno = result == -2 ? ENOENT : result == -21 ? EISDIR : EIO;
  return false;
}

int Handle(const HostFile& file) { return static_cast<int>(file.handle); }

bool OpenWith(HostFile& file, std::string_view dosName, PageMode mode) {
  if (IsOpen(file)) CloseFile(file);
  file.name.assign(dosName);
  file.hostPath = MapHostPath(dosName, mode == kRead);
  file.textLength = 0;
  int handle = PageOpen(file.hostPath.c_str(), mode);
  if (!Succeeded(handle)) return false;
  file.handle = handle;
  return true;
}

}  // namespace

bool WriteAll(intptr_t handle, const char* bytes, size_t count) {
  PageWrite(static_cast<int>(handle), bytes, static_cast<int>(count));
  return true;
}

bool CloseHandleOf(intptr_t handle) {
  PageClose(static_cast<int>(handle));
  return true;
}

// Backslashes and '/' separate folders; "." and empty components are dropped and ".." steps
// back, so that every spelling of one file is one key of the page's map.
std::string MapHostPath(std::string_view dosName, bool) {
  std::string path;
  size_t start = 0;
  while (start <= dosName.size()) {
    size_t end = dosName.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = dosName.size();
    std::string_view component = dosName.substr(start, end - start);
    if (component == "..") {
      size_t cut = path.rfind('/');
      path.erase(cut == std::string::npos ? 0 : cut);
    } else if (!component.empty() && component != ".") {
      if (!path.empty()) path += '/';
      path.append(component);
    }
    start = end + 1;
  }
  return path;
}

bool OpenForReading(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, kRead);
}

// The files a source names are page paths as well: both separators, no drives.
bool DiskOpenHostPathForReading(HostFile& file, std::string_view hostPath) {
  return OpenWith(file, hostPath, kRead);
}

bool IsAbsoluteHostPath(std::string_view path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// The page's files are named from the root of its file system, which is the current folder.
std::string AbsoluteHostPath(std::string_view path) {
  if (IsAbsoluteHostPath(path)) return std::string(path);
  if (path.empty() || path == ".") return "/";
  if (path.starts_with("./")) path.remove_prefix(2);
  return "/" + std::string(path);
}

size_t HostFolderLength(std::string_view path) {
  size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

bool LastFailureWasMissing() { return errno == ENOENT; }

bool DiskSameOpenFile(const HostFile& first, const HostFile& second) {
  return PageSameNode(Handle(first), Handle(second)) != 0;
}

FileStamp DiskStampOf(const HostFile& file) {
  FileStamp stamp;
  stamp.size = static_cast<long long>(PageSize(Handle(file)));
  stamp.modified = static_cast<long long>(PageTime(Handle(file)) * 1000.0);
  return stamp;
}

bool DiskCreateEmpty(HostFile& file, std::string_view dosName) {
  if (!OpenWith(file, dosName, kCreate)) return false;
  AddPendingOutput(file.hostPath, file.handle);
  return true;
}

bool DiskCreateSpillFile(HostFile& file, std::string_view, std::string_view label) {
  if (IsOpen(file)) CloseFile(file);
  file.name.assign(label);
  file.hostPath.clear();
  file.textLength = 0;
  file.handle = PageOpen("", kSpill);
  return true;
}

bool DiskOpenForAppend(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, kAppend);
}

bool DiskRewindFile(HostFile& file) {
  PageRewind(Handle(file));
  return true;
}

// As on POSIX, the end of the file leaves "no space" as the reason of a short read.
long DiskReadBlock(HostFile& file, void* buffer, size_t count) {
  int got = PageRead(Handle(file), static_cast<char*>(buffer), static_cast<int>(count));
  if (static_cast<size_t>(got) < count) errno = ENOSPC;
  return got;
}

long DiskWriteBlock(HostFile& file, const void* buffer, size_t count) {
  return PageWrite(Handle(file), static_cast<const char*>(buffer), static_cast<int>(count));
}

bool DeleteHostFile(std::string_view dosName) {
  return Succeeded(PageRemove(MapHostPath(dosName, true).c_str()));
}

// Only files can be opened: a folder's name fails to open with "Is a directory".
bool IsDirectory(const HostFile&) { return false; }

bool DiskIsRegularFile(const HostFile&) { return true; }

// The page's files have no links and no length limit: a name is missing, nothing more.
std::string WhyNameIsNoSource(const HostFile&) { return ""; }

long long DiskFileSizeOf(const HostFile& file) {
  return static_cast<long long>(PageSize(Handle(file)));
}

// The page's files are plain files under one name each.
WrittenFileKey KeyOfWrittenFile(intptr_t handle) {
  WrittenFileKey key;
  key.plain = true;
  key.index = static_cast<uint64_t>(handle);
  return key;
}

bool RemoveWrittenFile(const char* path, const WrittenFileKey&) { return PageRemove(path) == 0; }

void InstallInterruptHandlers(void (*)()) {}

// The page's files have no links: a name is its file.
FileIdentity IdentityOfHostPath(std::string_view hostPath) {
  FileIdentity identity;
  identity.fullPath = MapHostPath(hostPath, false);
  return identity;
}

FileIdentity IdentityOfOutput(std::string_view dosName) { return IdentityOfHostPath(dosName); }

FileIdentity IdentityOfOpenFile(const HostFile& file) { return IdentityOfHostPath(file.hostPath); }

DateTime DiskModificationTime(const HostFile& file) {
  return LocalDateTime(static_cast<time_t>(PageTime(Handle(file))));
}

// The page's files are a flat set of paths: any name that is no file serves as a folder.
bool IsWritableFolder(const std::string& hostPath) { return IsFolder(hostPath); }

bool IsFolder(const std::string& hostPath) {
  if (PageHasFile(MapHostPath(hostPath, false).c_str()) == 0) return true;
  errno = ENOTDIR;
  return false;
}

// A page has no standard input: its language service is handed whole messages.
// Standard input is `Module.hostInput`, bytes the page gave the run (a language server's
// session), read once; without them it is at its end.
long ReadStandardInputSome(char* buffer, size_t count) {
  return PageReadInput(buffer, static_cast<int>(count));
}
