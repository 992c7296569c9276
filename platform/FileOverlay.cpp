/*
 * Turns the spellings of a path into one key by text alone, without asking the disk, and looks
 * that key up in the overlay's two maps.
 */
#include "platform/FileOverlay.h"

#include <vector>

std::string NormalHostPath(std::string_view path) {
  std::string text(path);
#ifdef _WIN32
  for (char& ch : text) {
    if (ch == '\\') ch = '/';
  }
#endif
  const bool absolute = !text.empty() && text[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    // A ".." cancels the name before it, stays at the front of a relative path and vanishes at the
    // root: "../a/b/../c" gives "../a/c", "/../x" gives "/x".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) normal += '/';
    normal += parts[i];
  }
  return normal;
}

const OverlayText* FindOverlayText(const FileOverlay& overlay, std::string_view hostPath) {
  const std::string key = NormalHostPath(hostPath);
  auto buffer = overlay.buffers.find(key);
  // Buffers come first, so unsaved text hides a disk copy of the same path.
  if (buffer != overlay.buffers.end()) return &buffer->second;
  auto copy = overlay.diskCopies.find(key);
  return copy == overlay.diskCopies.end() ? nullptr : &copy->second;
}
