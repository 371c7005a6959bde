/* The least a decoder of a dump does: read the file once and, for an SCP
 * file, walk every flux time of every revolution once. What
 * bench/formats_bench.py times decode-dump against. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint32_t LE32(const uint8_t* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) return 1;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  uint8_t* bytes = malloc((size_t)size + 1);
  if (bytes == NULL || fread(bytes, 1, (size_t)size, file) != (size_t)size) return 1;
  fclose(file);
  uint64_t sum = 0;
  if (size > 0x2B0 && memcmp(bytes, "SCP", 3) == 0) {
    const int revolutions = bytes[5];
    for (int track = bytes[6]; track <= bytes[7] && track < 168; ++track) {
      const uint32_t header = LE32(bytes + 0x10 + 4 * track);
      if (header == 0 || header + 4 + 12 * revolutions > (uint32_t)size) continue;
      for (int k = 0; k < revolutions; ++k) {
        const uint8_t* entry = bytes + header + 4 + 12 * k;
        const uint32_t count = LE32(entry + 4);
        const uint32_t offset = header + LE32(entry + 8);
        if (offset + 2 * (uint64_t)count > (uint64_t)size) break;
        for (uint32_t i = 0; i < count; ++i)
          sum += (uint32_t)(bytes[offset + 2 * i] << 8 | bytes[offset + 2 * i + 1]);
      }
    }
  } else {
    for (long i = 0; i < size; ++i) sum += bytes[i];
  }
  free(bytes);
  return sum == 1 ? 1 : 0;
}
