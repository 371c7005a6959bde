// A fresh directory for one test, removed with everything in it afterwards.
#ifndef QUORLIN_TESTING_TEMP_DIR_H_
#define QUORLIN_TESTING_TEMP_DIR_H_

#include <string>

namespace d88test {

/// Creates a new empty directory under $TMPDIR (or /tmp); removes it and its
/// contents when destroyed.
class TempDir {
 public:
  enum class Where { kTmp, kMemory };
  /// kMemory puts it in /dev/shm where that is there, for tests that write
  /// many files.
  explicit TempDir(Where where = Where::kTmp);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// `name` inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

#ifndef _WIN32
/// Binds a Unix socket at `path` and leaves it there (the descriptor is
/// closed); false if that failed.
bool MakeSocket(const std::string& path);
#endif

}  // namespace d88test

#endif  // QUORLIN_TESTING_TEMP_DIR_H_
