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

#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace d88test {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

// Tests may take permissions away from a directory; give them back, before
// descending, so the tree can go. Links are never followed.
int AllowRemoval(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
  return 0;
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
  nftw(path_.c_str(), AllowRemoval, 16, FTW_PHYS);
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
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
