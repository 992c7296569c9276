#include "core/output/MemoryImage.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "core/output/ObjectFile.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

constexpr uint32_t kComOrigin = 0x100;   // where CP/M loads a program
constexpr int kRangesNamed = 4;          // a refusal names at most this many ranges

// What one image file covers: [start, start + size), all within the 64 KiB.
struct ImageRange {
  uint32_t start = 0;
  uint32_t size = 0;
};

struct AddressRange {
  uint32_t first = 0;
  uint32_t last = 0;
};

std::string HexAddress(uint32_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%04XH", static_cast<unsigned>(address & 0xFFFF));
  return text;
}

std::string RangeText(const AddressRange& range) {
  if (range.first == range.last) return HexAddress(range.first);
  return HexAddress(range.first) + "-" + HexAddress(range.last);
}

// Calls visit for each run of consecutive addresses whose bit is set, leaving out those of
// skip, in rising order.
template <typename Visit>
void ForEachRun(const std::bitset<kAddressSpace>& bits, const ImageRange* skip, Visit visit) {
  auto skipped = [&](uint32_t address) {
    return skip != nullptr && address >= skip->start && address - skip->start < skip->size;
  };
  uint32_t address = 0;
  while (address < kAddressSpace) {
    if (!bits[address] || skipped(address)) {
      ++address;
      continue;
    }
    AddressRange range{address, address};
    while (range.last + 1 < kAddressSpace && bits[range.last + 1] && !skipped(range.last + 1)) {
      ++range.last;
    }
    visit(range);
    address = range.last + 1;
  }
}

// The image range the options ask for; without them, from the lowest to the highest loaded
// address (nothing when no byte was loaded).
ImageRange RangeOf(const LoadedMemory* memory, const Options& options, bool com) {
  uint32_t lowest = kAddressSpace, highest = 0;
  if (memory != nullptr && memory->loaded.any()) {
    lowest = 0;
    while (!memory->loaded[lowest]) ++lowest;
    highest = kAddressSpace - 1;
    while (!memory->loaded[highest]) --highest;
  }
  ImageRange range;
  if (com) {
    range.start = kComOrigin;
  } else if (options.imageStartGiven) {
    range.start = options.imageStart;
  } else {
    range.start = lowest == kAddressSpace ? 0 : lowest;
  }
  if (!com && options.imageSize != 0) {
    range.size = options.imageSize;
  } else if (lowest != kAddressSpace && highest >= range.start) {
    range.size = highest - range.start + 1;
  }
  return range;
}

// Names the bytes that lie outside the image and leaves the file unwritten; false when there
// are none.
bool RefuseOutsideBytes(AssemblyState& state, const LoadedMemory* memory, const ImageRange& range,
                        const std::string& name, bool com) {
  if (memory == nullptr) return false;
  std::string named;
  int count = 0;
  bool above = false;
  ForEachRun(memory->loaded, &range, [&](const AddressRange& outside) {
    if (count < kRangesNamed) named += (count == 0 ? "" : ", ") + RangeText(outside);
    above = above || outside.last >= range.start;
    ++count;
  });
  if (count == 0) return false;
  if (count > kRangesNamed) named += " and " + std::to_string(count - kRangesNamed) + " more";
  std::string where;
  if (com) {
    where = "lie below 0100H, where a CP/M program begins";
  } else if (!above) {
    where = "lie below the image start " + HexAddress(range.start);
  } else {
    where = "lie outside the image " + RangeText({range.start, range.start + range.size - 1});
  }
  ConsoleErrorLine(std::string(state.backend->programName) + ": " + name + " not written: bytes at " +
                   named + " " + where);
  ++state.options->imageFaults;
  return true;
}

void WarnOverlaps(AssemblyState& state, const LoadedMemory* memory, const std::string& name) {
  if (memory == nullptr) return;
  ForEachRun(memory->reloaded, nullptr, [&](const AddressRange& twice) {
    ConsoleErrorLine(std::string(state.backend->programName) + ": warning: " + name +
                     ": bytes loaded twice at " + RangeText(twice) + "; the later ones are kept");
    ++state.options->imageOverlaps;
  });
}

// Writes the file as the object file is written: created empty, then its bytes, then closed;
// a failure ends the run.
void WriteImageFile(AssemblyState& state, const std::string& name, const LoadedMemory* memory,
                    const ImageRange& range) {
  HostFile& file = state.imageFile;
  if (!CreateEmpty(file, name)) FailIo("create", name);
  char block[4096];
  for (uint32_t done = 0; done < range.size;) {
    uint32_t take = range.size - done < sizeof block ? range.size - done : sizeof block;
    for (uint32_t i = 0; i < take; ++i) {
      uint32_t address = range.start + done + i;
      bool loaded = memory != nullptr && memory->loaded[address];
      block[i] = static_cast<char>(loaded ? memory->bytes[address] : state.options->fillByte);
    }
    WriteText(file, std::string_view(block, take));
    done += take;
  }
  if (!CloseFile(file)) FailIo("close", name);
}

// A size without a start begins the image at the lowest loaded byte, which can leave too
// little room above it.
bool RefusePastTheTop(AssemblyState& state, const ImageRange& range, const std::string& name) {
  if (range.start + range.size <= kAddressSpace) return false;
  ConsoleErrorLine(std::string(state.backend->programName) + ": " + name + " not written: " +
                   std::to_string(range.size) + " bytes from " + HexAddress(range.start) +
                   " would end past FFFFH (--image-start sets where the image begins)");
  ++state.options->imageFaults;
  return true;
}

// A refused image leaves no file of its name: pass two claimed it, so one from an earlier run
// would not match the new object file.
void MakeImage(AssemblyState& state, const LoadedMemory* memory, const std::string& name, bool com) {
  ImageRange range = RangeOf(memory, *state.options, com);
  if (RefusePastTheTop(state, range, name) || RefuseOutsideBytes(state, memory, range, name, com)) {
    RemoveClaimedOutput(name);
    return;
  }
  WarnOverlaps(state, memory, name);
  WriteImageFile(state, name, memory, range);
}

// SEGNAME.SEG gives SEGNAME.BIN.
std::string SegmentImageName(const std::string& segmentFile) {
  return segmentFile.substr(0, segmentFile.rfind('.')) + ".BIN";
}

}  // namespace

std::vector<std::string> MemoryImageNames(const AssemblyState& state) {
  const Options& options = *state.options;
  std::vector<std::string> names;
  if (!options.binaryRequested) return names;
  if (!MultiFileMode(state)) return {options.binaryName};
  for (const SymbolRecord* segment : state.segmentTable) {
    if (segment == nullptr) continue;
    std::string name = SegmentImageName(SegmentFileName(options, *segment));
    bool again = false;
    for (const std::string& earlier : names) again = again || earlier == name;
    if (!again) names.push_back(name);
  }
  return names;
}

void WriteMemoryImages(AssemblyState& state) {
  const Options& options = *state.options;
  LoadedImages& images = state.images;
  if (options.binaryRequested && images.perSegmentFile) {
    for (int i = 0; i < kSegmentSlots; ++i) {
      if (state.segmentTable[i] == nullptr || images.fileOwner[i] != i) continue;
      std::string name = SegmentImageName(SegmentFileName(*state.options, *state.segmentTable[i]));
      MakeImage(state, images.segmentFiles[i].get(), name, false);
    }
  } else if (options.binaryRequested) {
    MakeImage(state, images.program.get(), options.binaryName, false);
  }
  if (options.comRequested) MakeImage(state, images.program.get(), options.comName, true);
}
