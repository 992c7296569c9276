// The floor the assemblers are measured against: the least work a program of their kind does
// on a source, with nothing of assembling in it. It reads the source, splits each line into
// words at blanks and commas (up to a semicolon), takes one byte a word as the line's code,
// writes a listing line of line number, address, code bytes in hex and the source text, and
// the code as an Intel hex file. No symbols, no expressions, no encoding.
// Usage: bench_floor SOURCE LISTING HEXFILE
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kBlock = 65536;

// Output gathered in one buffer and written a block at a time.
struct Output {
  std::FILE* file;
  char data[2 * kBlock];
  size_t length = 0;
};

void Drain(Output& out, size_t room) {
  if (out.length + room <= sizeof out.data) return;
  std::fwrite(out.data, 1, out.length, out.file);
  out.length = 0;
}

char* PutHex(char* at, uint8_t byte) {
  at[0] = kHex[byte >> 4];
  at[1] = kHex[byte & 15];
  return at + 2;
}

struct HexWriter {
  Output out;
  uint8_t bytes[16];
  int count = 0;
  uint16_t address = 0;
};

void FlushHexRecord(HexWriter& hex) {
  if (hex.count == 0) return;
  Drain(hex.out, 64);
  char* at = hex.out.data + hex.out.length;
  *at++ = ':';
  uint8_t sum = static_cast<uint8_t>(hex.count + (hex.address >> 8) + (hex.address & 0xFF));
  at = PutHex(at, static_cast<uint8_t>(hex.count));
  at = PutHex(at, static_cast<uint8_t>(hex.address >> 8));
  at = PutHex(at, static_cast<uint8_t>(hex.address & 0xFF));
  at = PutHex(at, 0);
  for (int i = 0; i < hex.count; ++i) {
    at = PutHex(at, hex.bytes[i]);
    sum = static_cast<uint8_t>(sum + hex.bytes[i]);
  }
  at = PutHex(at, static_cast<uint8_t>(-sum));
  *at++ = '\r';
  *at++ = '\n';
  hex.out.length = static_cast<size_t>(at - hex.out.data);
  hex.address = static_cast<uint16_t>(hex.address + hex.count);
  hex.count = 0;
}

bool Separates(char ch) { return ch == ' ' || ch == '\t' || ch == ','; }

// One source line without its line end.
void ProcessLine(const char* line, size_t length, long number, uint16_t& address,
                 Output& listing, HexWriter& hex) {
  uint8_t code[8];
  int count = 0;
  size_t at = 0;
  while (at < length && line[at] != ';') {
    while (at < length && Separates(line[at])) ++at;
    if (at == length || line[at] == ';') break;
    const size_t start = at;
    while (at < length && !Separates(line[at]) && line[at] != ';') ++at;
    if (count < 8) code[count++] = static_cast<uint8_t>(line[start] + (at - start));
  }
  Drain(listing, length + 64);
  char* out = listing.data + listing.length;
  for (int i = 5; i >= 0; --i, number /= 10) out[i] = static_cast<char>('0' + number % 10);
  out[6] = ' ';
  PutHex(out + 7, static_cast<uint8_t>(address >> 8));
  PutHex(out + 9, static_cast<uint8_t>(address & 0xFF));
  out[11] = ' ';
  char* field = out + 12;
  for (int i = 0; i < 8; ++i) {
    if (i < count) {
      PutHex(field + 2 * i, code[i]);
    } else {
      field[2 * i] = field[2 * i + 1] = ' ';
    }
  }
  out[28] = ' ';
  std::memcpy(out + 29, line, length);
  out[29 + length] = '\r';
  out[30 + length] = '\n';
  listing.length += 31 + length;
  for (int i = 0; i < count; ++i) {
    hex.bytes[hex.count++] = code[i];
    if (hex.count == 16) FlushHexRecord(hex);
  }
  address = static_cast<uint16_t>(address + count);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_floor SOURCE LISTING HEXFILE\n");
    return 2;
  }
  static Output listing{std::fopen(argv[2], "wb"), {}};
  static HexWriter hex{{std::fopen(argv[3], "wb"), {}}, {}};
  std::FILE* source = std::fopen(argv[1], "rb");
  if (source == nullptr || listing.file == nullptr || hex.out.file == nullptr) {
    std::fprintf(stderr, "bench_floor: cannot open the files\n");
    return 2;
  }
  // A line that runs over the end of a block is moved to the front before the next is read.
  static char block[2 * kBlock];
  size_t kept = 0;
  long number = 0;
  uint16_t address = 0;
  for (;;) {
    const size_t got = std::fread(block + kept, 1, kBlock, source);
    const size_t end = kept + got;
    size_t start = 0;
    for (size_t i = 0; i < end; ++i) {
      if (block[i] != '\n') continue;
      const size_t length = i > start && block[i - 1] == '\r' ? i - 1 - start : i - start;
      ProcessLine(block + start, length, ++number, address, listing, hex);
      start = i + 1;
    }
    kept = end - start;
    if (got == 0 || kept > kBlock) {
      if (kept > 0) ProcessLine(block + start, kept, ++number, address, listing, hex);
      break;
    }
    std::memmove(block, block + start, kept);
  }
  std::fwrite(listing.data, 1, listing.length, listing.file);
  FlushHexRecord(hex);
  std::fwrite(hex.out.data, 1, hex.out.length, hex.out.file);
  std::fputs(":00000001FF\r\n", hex.out.file);
  const bool closed = std::fclose(listing.file) == 0 && std::fclose(hex.out.file) == 0;
  std::fclose(source);
  return closed ? 0 : 2;
}
