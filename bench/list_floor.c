/* The least the system takes to list the current folder: every entry read,
 * none looked at. What quorlin's look for the outputs an earlier run left
 * costs at the least, in a folder of many entries. */
#include <dirent.h>
#include <stdio.h>

int main(void) {
  DIR* folder = opendir(".");
  if (folder == NULL) {
    perror("opendir");
    return 1;
  }
  long entries = 0;
  while (readdir(folder) != NULL) ++entries;
  closedir(folder);
  return entries > 0 ? 0 : 1;
}
