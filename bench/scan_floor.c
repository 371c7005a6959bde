/* The floor for d88info --scan on a folder of dumps laid out as the sample
 * is: for each file, in byte order of the names, open it, read the image
 * header and the records of the tracks quorlin reads (tracks 0, 3, 14, 15
 * and 48 to 52, 16 records of 16 + 256 bytes each, one span each), and
 * print one line; -j N files at once, the lines in order all the same. */
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kHeader = 688, kRecord = 16 + 256, kPerTrack = 16, kMostFiles = 100000 };

static const int kTracks[] = {0, 3, 14, 15, 48, 49, 50, 51, 52};

static char* names[kMostFiles];
static char* lines[kMostFiles];
static int fileCount;
static int next;
static const char* folder;
static pthread_mutex_t taking = PTHREAD_MUTEX_INITIALIZER;

static int ByName(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

static void* Work(void* unused) {
  (void)unused;
  unsigned char header[kHeader];
  unsigned char track[kPerTrack * kRecord];
  for (;;) {
    pthread_mutex_lock(&taking);
    const int i = next++;
    pthread_mutex_unlock(&taking);
    if (i >= fileCount) return NULL;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, names[i]);
    const int file = open(path, O_RDONLY);
    long found = 0;
    if (file >= 0 && pread(file, header, kHeader, 0) == kHeader) {
      for (size_t t = 0; t < sizeof kTracks / sizeof kTracks[0]; ++t) {
        const long at = kHeader + (long)kTracks[t] * kPerTrack * kRecord;
        found += pread(file, track, sizeof track, at);
      }
    }
    if (file >= 0) close(file);
    const size_t size = strlen(path) + 48;
    lines[i] = malloc(size);
    if (lines[i] != NULL) snprintf(lines[i], size, "%s: image 0: %ld bytes\n", path, found);
  }
}

int main(int argc, char** argv) {
  int jobs = 1;
  if (argc == 4 && strcmp(argv[1], "-j") == 0) {
    jobs = atoi(argv[2]);
    folder = argv[3];
  } else if (argc == 2) {
    folder = argv[1];
  } else {
    return 1;
  }
  DIR* listing = opendir(folder);
  if (listing == NULL) return 1;
  for (struct dirent* entry; (entry = readdir(listing)) != NULL && fileCount < kMostFiles;) {
    if (entry->d_name[0] != '.') names[fileCount++] = strdup(entry->d_name);
  }
  closedir(listing);
  qsort(names, (size_t)fileCount, sizeof names[0], ByName);
  pthread_t threads[256];
  if (jobs < 1) jobs = 1;
  if (jobs > 256) jobs = 256;
  for (int k = 1; k < jobs; ++k) pthread_create(&threads[k], NULL, Work, NULL);
  Work(NULL);
  for (int k = 1; k < jobs; ++k) pthread_join(threads[k], NULL);
  for (int i = 0; i < fileCount; ++i) {
    if (lines[i] != NULL) fputs(lines[i], stdout);
  }
  printf("scanned %d files\n", fileCount);
  return 0;
}
