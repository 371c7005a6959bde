/* The floor for quorlin's job on the sample image: what the operating system
 * needs to cut the 24 outputs when their places in the file are known in
 * advance. The sample holds tracks 0 to 79 in order, 16 records of 16 + 256
 * bytes each after a 688-byte header, so a run of sectors is one span of the
 * file: one pread, then the record headers squeezed out. Every run is read
 * before any output is written, as quorlin does. Each output is replaced as
 * quorlin replaces it: the name looked at without following it, a new
 * temporary file given the old file's mode, written and renamed over the
 * name. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kHeader = 688, kRecord = 16 + 256, kSector = 256, kPerTrack = 16 };

/* clang-format off */
static const struct {
  const char* name;
  int track, firstR, sectors;
} kCuts[24] = {
    {"DEMO", 14, 1, 32},  {"VOICE", 0, 7, 5},   {"MUS00", 48, 1, 3},  {"MUS01", 48, 4, 3},
    {"MUS02", 48, 7, 3},  {"MUS03", 48, 10, 3}, {"MUS04", 48, 13, 3}, {"MUS05", 49, 1, 3},
    {"MUS06", 49, 4, 3},  {"MUS07", 49, 7, 3},  {"MUS08", 49, 10, 3}, {"MUS09", 49, 13, 3},
    {"MUS10", 50, 1, 3},  {"MUS11", 50, 4, 3},  {"MUS12", 50, 7, 3},  {"MUS13", 50, 10, 3},
    {"MUS14", 50, 13, 3}, {"MUS15", 51, 1, 3},  {"MUS16", 51, 4, 3},  {"MUS17", 51, 7, 3},
    {"MUS18", 51, 10, 3}, {"MUS19", 51, 13, 3}, {"MUS20", 3, 5, 9},   {"MUS21", 52, 1, 11},
};
/* clang-format on */

static unsigned char runs[24][32 * kRecord];

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const int image = open(argv[1], O_RDONLY);
  if (image < 0) return 1;
  for (int i = 0; i < 24; ++i) {
    unsigned char* buffer = runs[i];
    const long first = (long)kCuts[i].track * kPerTrack + kCuts[i].firstR - 1;
    const int sectors = kCuts[i].sectors;
    const size_t span = (size_t)(sectors - 1) * kRecord + kSector;
    if (pread(image, buffer, span, kHeader + first * kRecord + 16) != (ssize_t)span) return 1;
    for (int k = 1; k < sectors; ++k) memmove(buffer + k * kSector, buffer + k * kRecord, kSector);
  }
  for (int i = 0; i < 24; ++i) {
    const int sectors = kCuts[i].sectors;
    printf("cutting ... %s\n", kCuts[i].name);
    struct stat status;
    const int exists = lstat(kCuts[i].name, &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) return 1;
    char temporary[48];
    snprintf(temporary, sizeof temporary, ".%s.floor-%ld", kCuts[i].name, (long)getpid());
    const int output =
        open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, exists ? 0600 : 0666);
    if (output < 0 || (exists && fchmod(output, status.st_mode & 0777) != 0) ||
        write(output, runs[i], (size_t)sectors * kSector) != sectors * kSector ||
        close(output) != 0 || rename(temporary, kCuts[i].name) != 0) {
      return 1;
    }
  }
  return 0;
}
