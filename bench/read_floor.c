/* The floor for a program that must look at every byte of a file: read it
 * once from its start in 64 KiB reads, and print as many bytes as the
 * program measured against prints.
 *
 *     read-floor FILE BYTES */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 65536 };

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: read-floor FILE BYTES\n");
    return 1;
  }
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) {
    perror(argv[1]);
    return 1;
  }
  static unsigned char block[kBlock];
  unsigned long sum = 0;
  ssize_t got;
  while ((got = read(file, block, kBlock)) > 0) {
    for (ssize_t i = 0; i < got; i += 16) sum += block[i];
  }
  close(file);
  long printed = atol(argv[2]);
  memset(block, (int)('a' + sum % 26), kBlock);
  while (printed > 0) {
    const long now = printed < kBlock ? printed : kBlock;
    fwrite(block, 1, (size_t)now, stdout);
    printed -= now;
  }
  return 0;
}
