#include "platform/PendingOutputs.h"

#include <atomic>
#include <cstring>

#include "platform/HostSystem.h"

namespace {

// 256 segment files and as many images, the object, listing and symbol files and a few more;
// the paths in one pool. Fixed storage, so that the signal handler reads nothing that can move.
constexpr int kMaxPending = 600;
constexpr size_t kPoolBytes = 256 * 1024;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

char pathPool[kPoolBytes];
size_t poolUsed = 0;
const char* pendingPath[kMaxPending];
WrittenFileKey pendingKey[kMaxPending];
std::atomic<bool> pendingArmed[kMaxPending];
std::atomic<int> pendingCount{0};

bool SameKey(const WrittenFileKey& one, const WrittenFileKey& other) {
  return one.volume == other.volume && one.index == other.index;
}

}  // namespace

bool AddPendingOutput(std::string_view hostPath, intptr_t handle) {
  const WrittenFileKey key = KeyOfWrittenFile(handle);
  if (!key.plain) return true;
  int slot = pendingCount.load();
  size_t length = hostPath.size() + 1;
  if (slot >= kMaxPending || length > kPoolBytes - poolUsed || hostPath.empty()) return false;
  // A file created again (an image truncated when pass two begins, then written) is named
  // where it was last created.
  for (int i = 0; i < slot; ++i) {
    if (pendingArmed[i].load() && SameKey(pendingKey[i], key) && hostPath == pendingPath[i]) {
      pendingArmed[i].store(false);
    }
  }
  char* path = pathPool + poolUsed;
  std::memcpy(path, hostPath.data(), hostPath.size());
  path[hostPath.size()] = '\0';
  poolUsed += length;
  pendingPath[slot] = path;
  pendingKey[slot] = key;
  pendingArmed[slot].store(true);
  pendingCount.store(slot + 1);
  return true;
}

std::vector<std::string> PendingOutputPaths() {
  std::vector<std::string> paths;
  int count = pendingCount.load();
  for (int i = 0; i < count; ++i) {
    if (pendingArmed[i].load()) paths.emplace_back(pendingPath[i]);
  }
  return paths;
}

void ReleasePendingOutputs() {
  int count = pendingCount.load();
  for (int i = 0; i < count; ++i) pendingArmed[i].store(false);
  pendingCount.store(0);
  poolUsed = 0;
}

void RemovePendingOutputs() {
  int count = pendingCount.load();
  for (int i = 0; i < count; ++i) {
    if (pendingArmed[i].exchange(false)) RemoveWrittenFile(pendingPath[i], pendingKey[i]);
  }
}

void RemovePendingOutput(std::string_view hostPath) {
  int count = pendingCount.load();
  for (int i = 0; i < count; ++i) {
    if (hostPath == pendingPath[i] && pendingArmed[i].exchange(false)) {
      RemoveWrittenFile(pendingPath[i], pendingKey[i]);
    }
  }
}

void InstallInterruptCleanup() { InstallInterruptHandlers(RemovePendingOutputs); }
