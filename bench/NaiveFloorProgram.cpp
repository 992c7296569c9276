// The floor written the plain way: the same work and the same output files as bench_floor,
// with the C library's line, word and number routines in place of bench_floor's own loops
// and blocks. How a program of this kind is first written; bench_floor is how fast its work
// can be done. Usage: bench_naive_floor SOURCE LISTING HEXFILE
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct HexRecord {
  std::FILE* file;
  uint8_t bytes[16];
  int count = 0;
  unsigned address = 0;
};

void FlushHexRecord(HexRecord& record) {
  if (record.count == 0) return;
  unsigned sum = record.count + (record.address >> 8) + (record.address & 0xFF);
  std::fprintf(record.file, ":%02X%04X00", record.count, record.address);
  for (int i = 0; i < record.count; ++i) {
    std::fprintf(record.file, "%02X", record.bytes[i]);
    sum += record.bytes[i];
  }
  std::fprintf(record.file, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  record.address = (record.address + record.count) & 0xFFFF;
  record.count = 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_naive_floor SOURCE LISTING HEXFILE\n");
    return 2;
  }
  std::FILE* source = std::fopen(argv[1], "rb");
  std::FILE* listing = std::fopen(argv[2], "wb");
  HexRecord hex{std::fopen(argv[3], "wb"), {}};
  if (source == nullptr || listing == nullptr || hex.file == nullptr) {
    std::fprintf(stderr, "bench_naive_floor: cannot open the files\n");
    return 2;
  }
  static char line[65536], words[65536];
  unsigned address = 0;
  long number = 0;
  while (std::fgets(line, sizeof line, source)) {
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
    std::strcpy(words, line);
    if (char* comment = std::strchr(words, ';')) *comment = 0;
    uint8_t code[8];
    int count = 0;
    for (char* word = std::strtok(words, " \t,"); word != nullptr; word = std::strtok(nullptr, " \t,")) {
      if (count < 8) code[count++] = static_cast<uint8_t>(word[0] + std::strlen(word));
    }
    std::fprintf(listing, "%06ld %04X ", ++number % 1000000, address);
    for (int i = 0; i < 8; ++i) {
      if (i < count) {
        std::fprintf(listing, "%02X", code[i]);
      } else {
        std::fputs("  ", listing);
      }
    }
    std::fprintf(listing, " %s\r\n", line);
    for (int i = 0; i < count; ++i) {
      hex.bytes[hex.count++] = code[i];
      if (hex.count == 16) FlushHexRecord(hex);
    }
    address = (address + count) & 0xFFFF;
  }
  FlushHexRecord(hex);
  std::fputs(":00000001FF\r\n", hex.file);
  const bool closed = std::fclose(listing) == 0 && std::fclose(hex.file) == 0;
  std::fclose(source);
  return closed ? 0 : 2;
}
