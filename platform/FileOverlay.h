// The files one run reads from memory instead of the disk: the editor's unsaved buffers by
// host path, each an immutable shared text with its version, and what the run read of the
// disk, kept whole from its first open so that both passes see one snapshot. A run given an
// overlay also writes every file in memory. Filled by the language service, consulted by the
// opening calls of HostFile.h.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct OverlayText {
  std::shared_ptr<const std::string> text;
  long long version = 0;
};

struct FileOverlay {
  std::map<std::string, OverlayText> buffers;   // by NormalHostPath
  std::map<std::string, OverlayText> diskCopies; // read during the run, by NormalHostPath
  // The storage of the run's spill files, each taken emptied from `spareSpills` where one is
  // left: a caller that hands the last run's over spares a long source megabytes of copies
  // and fresh pages as the spills grow again.
  std::vector<std::shared_ptr<std::string>> spills;
  std::vector<std::shared_ptr<std::string>> spareSpills;
};

// The path without "." components, doubled separators and "name/.." pairs, with '/' for
// every separator where the host takes both: the key of the overlay.
std::string NormalHostPath(std::string_view path);
// The text the run reads for a host path: a buffer, else a disk copy made earlier in the run;
// nullptr when neither holds it.
const OverlayText* FindOverlayText(const FileOverlay& overlay, std::string_view hostPath);
