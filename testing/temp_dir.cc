#include "testing/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef _WIN32

#include <windows.h>

#include <filesystem>

namespace d88test {

TempDir::TempDir(Where) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0;; ++attempt) {
    const std::filesystem::path candidate =
        base / ("quorlin-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.generic_u8string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
}

}  // namespace d88test

#else

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace d88test {

namespace {

// Removes everything in the directory open as `top`, however deep, with
// one directory open at a time: down into each directory (its permissions
// given back first: tests may take them away), links never followed, and
// up again by "..", each emptied one removed by its name.
void RemoveContents(int top) {
  int at = top;
  std::vector<std::string> names;  // the directories gone into, in order
  for (;;) {
    // A descriptor of its own, listed from the start: a duplicate shares
    // where the last listing of `at` stopped.
    const int listed = dup(at);
    if (listed != -1) lseek(listed, 0, SEEK_SET);
    DIR* listing = listed != -1 ? fdopendir(listed) : nullptr;
    if (listing == nullptr && listed != -1) close(listed);
    std::string into;
    if (listing != nullptr) {
      while (const struct dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat status;
        if (fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
          into = name;
          break;
        }
        unlinkat(at, name, 0);
      }
      closedir(listing);
    }
    if (!into.empty()) {
      fchmodat(at, into.c_str(), 0700, 0);
      const int next = openat(at, into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next != -1) {
        if (at != top) close(at);
        at = next;
        names.push_back(into);
        continue;
      }
      // Cannot be entered: removed as it is, or left with what it holds.
      if (unlinkat(at, into.c_str(), AT_REMOVEDIR) == 0) continue;
      break;
    }
    if (at == top) break;
    const int parent = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    if (parent == -1) break;
    at = parent;
    unlinkat(at, names.back().c_str(), AT_REMOVEDIR);
    names.pop_back();
    // The same directory as `top` again: the walk goes on from there.
    if (names.empty()) {
      close(at);
      at = top;
    }
  }
  if (at != top) close(at);
}

}  // namespace

TempDir::TempDir(Where where) {
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = "/tmp";
  if (where == Where::kMemory && access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
  std::string pattern = std::string(base) + "/quorlin-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = buffer.data();
}

TempDir::~TempDir() {
  chmod(path_.c_str(), 0700);
  const int top = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top != -1) {
    RemoveContents(top);
    close(top);
  }
  rmdir(path_.c_str());
}

bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socketFile = socket(AF_UNIX, SOCK_STREAM, 0);
  if (socketFile == -1) return false;
  const bool bound =
      bind(socketFile, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(socketFile);
  return bound;
}

}  // namespace d88test

#endif  // _WIN32
