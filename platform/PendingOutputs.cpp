#include "platform/PendingOutputs.h"

#include <atomic>
#include <cstring>

#include "platform/HostSystem.h"

namespace {

// 256 segment files, the object, listing and symbol files and a few more; the paths in one
// pool. Fixed storage, so that the signal handler reads nothing that can move.
constexpr int kMaxPending = 300;
constexpr size_t kPoolBytes = 256 * 1024;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

char pathPool[kPoolBytes];
size_t poolUsed = 0;
const char* pendingPath[kMaxPending];
std::atomic<bool> pendingArmed[kMaxPending];
std::atomic<int> pendingCount{0};

}  // namespace

bool AddPendingOutput(std::string_view hostPath) {
  int slot = pendingCount.load();
  size_t length = hostPath.size() + 1;
  if (slot >= kMaxPending || length > kPoolBytes - poolUsed || hostPath.empty()) return false;
  char* path = pathPool + poolUsed;
  std::memcpy(path, hostPath.data(), hostPath.size());
  path[hostPath.size()] = '\0';
  poolUsed += length;
  pendingPath[slot] = path;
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
    if (pendingArmed[i].exchange(false)) RemoveHostPath(pendingPath[i]);
  }
}

void InstallInterruptCleanup() { InstallInterruptHandlers(RemovePendingOutputs); }
