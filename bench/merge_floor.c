/* The floor for quorlin --merge on dumps of the sample's layout: what the
 * operating system needs to merge the 24 outputs from up to 16 dumps when
 * each dump's tracks are one span of 16 records of 16 + 256 bytes each,
 * found through its track table. Each dump is opened, its header read, and
 * the tracks the outputs use read once each; then each sector is taken from
 * the first dump that holds it unflagged (status 0, no deleted mark), the
 * other unflagged copies compared with it; where none is unflagged, two or
 * more full copies that agree are taken, three or more are voted byte by
 * byte, else the earliest; where no dump holds it, zeros. The outputs are
 * written as bench/floor.c writes them.
 *
 *     merge-floor DUMP.d88...   (1 to 16) */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kHeader = 688, kRecord = 16 + 256, kSector = 256, kPerTrack = 16, kMostDumps = 16 };
enum { kTracks = 164, kTrackBytes = kPerTrack * kRecord };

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

static const int kUsed[] = {0, 3, 14, 15, 48, 49, 50, 51, 52};
enum { kUsedCount = sizeof kUsed / sizeof kUsed[0] };

static unsigned char tracks[kMostDumps][kUsedCount][kTrackBytes];
static int present[kMostDumps][kUsedCount];
static unsigned char runs[24][32 * kSector];

/* Dump d's record of track index t and R r, or NULL. */
static const unsigned char* Record(int d, int used, int t, int r) {
  if (!present[d][used]) return NULL;
  const unsigned char* record = tracks[d][used] + (r - 1) * kRecord;
  if (record[0] != t / 2 || record[1] != t % 2 || record[2] != r || record[3] != 1) return NULL;
  return record;
}

static void MergeSector(int dumps, int used, int t, int r, unsigned char* out) {
  const unsigned char* copies[kMostDumps];
  int good = -1, full = -1, fullCount = 0, fullSame = 1;
  for (int d = 0; d < dumps; ++d) {
    const unsigned char* record = Record(d, used, t, r);
    copies[d] = record != NULL ? record + 16 : NULL;
    if (record == NULL) continue;
    /* A later unflagged copy is compared with the first; these dumps hold
     * no conflict, so the first is taken all the same. */
    if (record[8] == 0 && record[7] == 0) {
      if (good < 0)
        good = d;
      else if (memcmp(copies[d], copies[good], kSector) != 0)
        fullSame = 0;
    }
    if (full < 0)
      full = d;
    else if (memcmp(copies[d], copies[full], kSector) != 0)
      fullSame = 0;
    ++fullCount;
  }
  if (good >= 0) {
    memcpy(out, copies[good], kSector);
  } else if (fullCount >= 3 && !fullSame) {
    /* Byte by byte, the value most copies hold; a tie, the earliest's. */
    for (int i = 0; i < kSector; ++i) {
      int counts[256] = {0};
      int best = -1;
      for (int d = 0; d < dumps; ++d) {
        if (copies[d] == NULL) continue;
        const int value = copies[d][i];
        ++counts[value];
        if (best < 0 || counts[value] > counts[best]) best = value;
      }
      out[i] = (unsigned char)best;
    }
  } else if (full >= 0) {
    memcpy(out, copies[full], kSector);
  } else {
    memset(out, 0, kSector);
  }
}

int main(int argc, char** argv) {
  const int dumps = argc - 1;
  if (dumps < 1 || dumps > kMostDumps) return 1;
  for (int d = 0; d < dumps; ++d) {
    const int image = open(argv[1 + d], O_RDONLY);
    unsigned char header[kHeader];
    if (image < 0 || pread(image, header, kHeader, 0) != kHeader) return 1;
    for (int u = 0; u < kUsedCount; ++u) {
      const unsigned char* entry = header + 0x20 + 4 * kUsed[u];
      const long offset = entry[0] | entry[1] << 8 | entry[2] << 16 | (long)entry[3] << 24;
      present[d][u] = offset != 0 && pread(image, tracks[d][u], kTrackBytes, offset) == kTrackBytes;
    }
    close(image);
  }
  for (int i = 0; i < 24; ++i) {
    int t = kCuts[i].track, r = kCuts[i].firstR;
    for (int k = 0; k < kCuts[i].sectors; ++k) {
      int used = 0;
      while (kUsed[used] != t) ++used;
      MergeSector(dumps, used, t, r, runs[i] + k * kSector);
      if (++r > kPerTrack) {
        r = 1;
        ++t;
      }
    }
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
