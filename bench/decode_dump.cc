// Reads a dump in another format (ImageDisk, HFE, SCP) and decodes it into
// the reader's records, as the programs will: what bench/formats_bench.py
// times against a floor.
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/decoded_disk.h"
#include "formats/hfe.h"
#include "formats/imd.h"
#include "formats/scp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: decode-dump FILE\n", stderr);
    return 1;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  unsigned char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  quorlin::formats::DecodedDisk disk;
  quorlin::formats::DecodeEnd end;
  const int64_t size = static_cast<int64_t>(bytes.size());
  const bool decoded = quorlin::formats::DecodeImd(bytes.data(), size, &disk, &end) ||
                       quorlin::formats::DecodeHfe(bytes.data(), size, &disk, &end) ||
                       quorlin::formats::DecodeScp(bytes.data(), size, &disk, &end);
  if (!decoded) {
    std::fprintf(stderr, "%s: no dump of a format decoded here\n", argv[1]);
    return 1;
  }
  quorlin::Growing<uint8_t> d88;
  disk.WriteD88(&d88);
  return d88.Size() > 0 ? 0 : 1;
}
