/*
 * Assembled bytes enter through EmitByte, which gathers up to 16 of them in state.passTwo, and
 * WriteObjectRecord turns that buffer into one text line of the open object file.
 * BeginObjectOutput has to come first, since it resets the buffer, sets up the image memory and
 * creates the files. A record holds one start address, so the buffer must be flushed before the
 * location, segment base or file changes. FinishObjectOutput writes what is left and then the end
 * records. One handle, state.objectFile, serves all segment files in turn.
 */
#include "core/output/ObjectFile.h"

#include <memory>
#include <string_view>

#include "core/channels/CodeStream.h"
#include "core/channels/ExpressionList.h"
#include "core/output/ListingFile.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A record line is at most 2 + 2 + 4 + 2 + 32 + 2 characters; it is built here and handed to
// the text file whole.
struct RecordLine {
  char text[48];
  int length = 0;
};

void PutHex(RecordLine& line, uint8_t byte) {
  line.text[line.length++] = kHexDigits[byte >> 4];
  line.text[line.length++] = kHexDigits[byte & 0x0F];
}

// Segments whose names differ only in leading dots map to one file; that file is created and
// closed with an end record once, by the first segment that names it.
bool FileNamedEarlier(const AssemblyState& state, int segment, const std::string& name) {
  // Only lower slots are compared, so the lowest slot with a given file name is the one for which
  // this returns false.
  for (int i = 0; i < segment; ++i) {
    if (state.segmentTable[i] != nullptr && SegmentFileName(*state.options, *state.segmentTable[i]) == name) {
      return true;
    }
  }
  return false;
}

void LoadInto(LoadedMemory& memory, uint16_t address, uint8_t byte) {
  // The old bit is tested before it is set, so only a second load marks the address as reloaded.
  // The later byte replaces the earlier one.
  if (memory.loaded[address]) memory.reloaded.set(address);
  memory.loaded.set(address);
  memory.bytes[address] = byte;
}

[[gnu::noinline]] void CollectImageByte(AssemblyState& state, uint16_t address, uint8_t byte) {
  LoadedImages& images = state.images;
  if (images.program) LoadInto(*images.program, address, byte);
  if (!images.perSegmentFile) return;
  // Segments that share a file also share its memory through fileOwner. The memory is made at the
  // first byte, so a file that receives none keeps a null pointer, which the image writer takes as
  // nothing loaded.
  std::unique_ptr<LoadedMemory>& file = images.segmentFiles[images.fileOwner[state.currentSegment & 0xFF]];
  if (!file) file = std::make_unique<LoadedMemory>();
  LoadInto(*file, address, byte);
}

// The memory the images need, when one is asked for: the program's for one object file or a
// .COM file, and one for each .SEG file with -O.
void BeginImageCollection(AssemblyState& state) {
  const Options& options = *state.options;
  LoadedImages& images = state.images;
  images.collecting = options.binaryRequested || options.comRequested;
  bool multi = MultiFileMode(state);
  if (options.comRequested || (options.binaryRequested && !multi)) {
    images.program = std::make_unique<LoadedMemory>();
  }
  images.perSegmentFile = options.binaryRequested && multi;
  if (!images.perSegmentFile) return;
  for (int i = 0; i < kSegmentSlots; ++i) {
    images.fileOwner[i] = static_cast<uint8_t>(i);
    if (state.segmentTable[i] == nullptr) continue;
    std::string name = SegmentFileName(*state.options, *state.segmentTable[i]);
    // The lowest slot with the same file name becomes the owner. With A in slot 2 and .A in slot
    // 5, both give A.SEG, so fileOwner[5] is 2 and one image is written for the pair.
    for (int j = 0; j < i; ++j) {
      if (state.segmentTable[j] != nullptr && SegmentFileName(*state.options, *state.segmentTable[j]) == name) {
        images.fileOwner[i] = static_cast<uint8_t>(j);
        break;
      }
    }
  }
}

void CloseObjectFile(AssemblyState& state) {
  if (!CloseFile(state.objectFile)) FailIo("close", state.objectFile.name);
}

void AppendToObjectFile(AssemblyState& state, const std::string& name) {
  if (!OpenForAppend(state.objectFile, name)) FailIo("open", name);
}

}  // namespace

void EmitByte(AssemblyState& state, uint8_t byte) {
  PassTwoState& two = state.passTwo;
  // The producers keep a listing line within its 8 byte columns; a stray ninth byte still
  // reaches the object file.
  if (two.listByteCount >= 0 && two.listByteCount < 8) two.listBytes[two.listByteCount++] = byte;
  // A full buffer is written only when the next byte arrives: bytes 1 to 16 stay pending until the
  // 17th or a flush.
  if (two.objectCount >= 16) [[unlikely]] WriteObjectRecord(state, false);
  // The sum wraps at 64 KiB: location FFF0H with base 0020H gives 0010H.
  uint16_t address = static_cast<uint16_t>(two.location + two.segmentBase);
  // Only the first byte sets the record's address; the rest are taken to follow it without a gap.
  // NewObjectOrigin must therefore run before the location or base jumps.
  if (two.objectCount == 0) two.objectAddress = address;
  two.objectBytes[two.objectCount++] = byte;
  if (state.images.collecting) [[unlikely]] CollectImageByte(state, address, byte);
  ++two.location;
}

void NewObjectOrigin(AssemblyState& state) { FlushObjectRecord(state); }

void WriteObjectRecord(AssemblyState& state, bool endRecord) {
  PassTwoState& two = state.passTwo;
  // A run in memory drops what it writes: its record is not worth formatting.
  if (state.overlay != nullptr) {
    two.objectCount = 0;
    two.objectSum = 0;
    return;
  }
  int count = two.objectCount < 0 ? 0 : (two.objectCount > 16 ? 16 : two.objectCount);
  // An end record carries no data, and the buffer is emptied below all the same, so pending bytes
  // must be flushed before one is asked for.
  if (endRecord) count = 0;
  uint8_t addressHigh = static_cast<uint8_t>(two.objectAddress >> 8);
  uint8_t addressLow = static_cast<uint8_t>(two.objectAddress & 0xFF);
  RecordLine line;
  bool known = true;
  if (state.options->objectFormat == 0) {
    line.text[line.length++] = ':';
    // Intel hex: the sum covers count, address, type and data, and the last byte brings the total
    // to 0 modulo 256. Bytes 3E 01 at 0100H sum to 42H, so the line is :020100003E01BE. The outer
    // mask turns 256 into 0 when the sum's low byte is 0.
    two.objectSum = static_cast<uint16_t>(count);
    PutHex(line, static_cast<uint8_t>(count));
    two.objectSum += addressHigh + addressLow;
    PutHex(line, addressHigh);
    PutHex(line, addressLow);
    if (endRecord) ++two.objectSum;
    PutHex(line, endRecord ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      two.objectSum += two.objectBytes[i];
      PutHex(line, two.objectBytes[i]);
    }
    PutHex(line, static_cast<uint8_t>((256 - (two.objectSum & 0xFF)) & 0xFF));
  } else if (state.options->objectFormat == 1) {
    line.text[line.length++] = 'S';
    line.text[line.length++] = endRecord ? '9' : '1';
    // The S-record count includes two address bytes and the checksum, which is the ones'
    // complement of the sum. Bytes 3E 01 at 0100H sum to 45H with the count 05, giving
    // S10501003E01BA.
    two.objectSum = static_cast<uint16_t>(count + 3);
    PutHex(line, static_cast<uint8_t>(count + 3));
    two.objectSum += addressHigh + addressLow;
    PutHex(line, addressHigh);
    PutHex(line, addressLow);
    for (int i = 0; i < count; ++i) {
      two.objectSum += two.objectBytes[i];
      PutHex(line, two.objectBytes[i]);
    }
    PutHex(line, static_cast<uint8_t>(255 - (two.objectSum & 0xFF)));
  } else {
    // Any other format value writes no line, but the buffer is still emptied so that EmitByte can
    // go on.
    known = false;
  }
  if (known) WriteTextLine(state.objectFile, std::string_view(line.text, line.length));
  two.objectCount = 0;
  two.objectSum = 0;
}

void FlushObjectRecord(AssemblyState& state) {
  // An empty buffer writes nothing, so repeated flushes do no harm.
  if (state.passTwo.objectCount > 0) WriteObjectRecord(state, false);
}

void BeginObjectOutput(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  state.currentSegment = 0;
  two.location = 0;
  two.segmentBase = 0;
  two.objectCount = 0;
  two.objectSum = 0;
  for (SymbolRecord* segment : state.segmentTable) {
    if (segment != nullptr) segment->value = 0;
  }
  BeginImageCollection(state);
  if (!MultiFileMode(state)) {
    const std::string& name = state.options->objectName;
    if (!CreateEmpty(state.objectFile, name)) FailIo("create", name);
    return;
  }
  // Every segment file is created here, starting with an empty line, and closed again; later opens
  // only append, so bytes survive switching back and forth between segments.
  for (int i = 0; i < kSegmentSlots; ++i) {
    if (state.segmentTable[i] == nullptr) continue;
    std::string name = SegmentFileName(*state.options, *state.segmentTable[i]);
    if (FileNamedEarlier(state, i, name)) continue;
    if (!CreateEmpty(state.objectFile, name)) FailIo("create", name);
    WriteTextLine(state.objectFile, "");
    CloseObjectFile(state);
  }
  // Slot 0's file is opened to match currentSegment, which was set to 0 above.
  if (state.segmentTable[0] != nullptr) AppendToObjectFile(state, SegmentFileName(*state.options, *state.segmentTable[0]));
}

// Pending bytes are not flushed here. The caller must do that first, or they would land in the new
// segment's file.
void SwitchSegmentFile(AssemblyState& state, int segment) {
  if (!MultiFileMode(state)) return;
  if (segment < 0 || segment >= kSegmentSlots || state.segmentTable[segment] == nullptr) return;
  CloseObjectFile(state);
  AppendToObjectFile(state, SegmentFileName(*state.options, *state.segmentTable[segment]));
}

void FinishObjectOutput(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  CloseListing(state);
  // This must come before objectAddress is replaced by the start address below, or the last data
  // record would carry the wrong address.
  FlushObjectRecord(state);
  StreamDelete(state);
  DeleteExprFile(state);
  if (!MultiFileMode(state)) {
    two.objectAddress = state.startAddress;
    WriteObjectRecord(state, true);
    CloseObjectFile(state);
    return;
  }
  CloseObjectFile(state);
  // Each distinct file is reopened once for its end record, and all of them carry the same start
  // address.
  for (int i = 0; i < kSegmentSlots; ++i) {
    if (state.segmentTable[i] == nullptr) continue;
    std::string name = SegmentFileName(*state.options, *state.segmentTable[i]);
    if (FileNamedEarlier(state, i, name)) continue;
    AppendToObjectFile(state, name);
    two.objectAddress = state.startAddress;
    WriteObjectRecord(state, true);
    CloseObjectFile(state);
  }
}

bool MultiFileMode(const AssemblyState& state) {
  return state.segmentsDeclared && !state.options->singleObjectFile;
}

// The name field is padded with blanks to 8 characters: "..CODE" gives CODE.SEG, and a full
// 8-character name ends at the length limit instead of at a blank.
std::string SegmentFileName(const Options& options, const SymbolRecord& segment) {
  int length = 0;
  while (length < 8 && segment.name[length] != ' ') ++length;
  int start = 0;
  while (start < length && segment.name[start] == '.') ++start;
  return OutputFileName(options, "",
                        std::string(segment.name + start, segment.name + length) + ".SEG");
}
