// Which names in a folder a scan reads.
#include "info/scan.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanTest, AFolderGivesTheFilesWithTheEndingsOfDumps) {
  struct Case {
    const char* name;
    bool read;
  };
  for (const Case& c : {
           Case{"disk.d88", true}, Case{"DISK.D88", true}, Case{"a.d77", true},
           Case{"a.D68", true},    Case{"a.d98", true},    Case{"a.88D", true},
           Case{"a.d8u", true},    Case{"a.1dd", true},    Case{".d88", true},
           Case{"d88", false},     Case{"a.d8", false},    Case{"a.d88.txt", false},
           Case{"a.img", false},   Case{"a.imd", true},    Case{"A.HFE", true},
           Case{"a.scp", true},    Case{"a.2d", true},     Case{"a.2DD", true},
           Case{"2d", false},      Case{"a.d", false},     Case{"a.3d", false},
           Case{"", false},        Case{"a.dd8", false},
       }) {
    EXPECT_EQ(quorlin::ScansName(c.name), c.read) << c.name;
  }
}

}  // namespace

#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace {

using quorlin::ScanFolders;
using quorlin::ScanWalk;
namespace platform = quorlin::platform;

bool WriteAt(int folder, const char* name, const char* text) {
  const int file = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (file == -1) return false;
  const bool written =
      write(file, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
  return close(file) == 0 && written;
}

// The highest descriptor this process has open.
int HighestOpenDescriptor() {
  int highest = 2;
  DIR* listing = opendir("/proc/self/fd");
  if (listing == nullptr) return 1023;
  while (const struct dirent* entry = readdir(listing))
    highest = std::max(highest, std::atoi(entry->d_name));
  closedir(listing);
  return highest;
}

// Lets this process open no more than `more` descriptors beyond those it
// has, for the life of the instance: the free numbers below the highest in
// use are taken up first.
class FewDescriptors {
 public:
  explicit FewDescriptors(int more) {
    const int highest = HighestOpenDescriptor();
    for (;;) {
      const int taken = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (taken == -1) return;
      if (taken > highest) {
        close(taken);
        break;
      }
      taken_.push_back(taken);
    }
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(highest + 1 + more);
    set_ = setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }
  ~FewDescriptors() {
    if (set_) setrlimit(RLIMIT_NOFILE, &saved_);
    for (const int taken : taken_) close(taken);
  }
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
  std::vector<int> taken_;
};

TEST(ScanWalkTest, AnyDepthAnyLengthWithinTheBoundOfOpenFolders) {
  // 250 folders one in another, 21 bytes a level, so that the deepest
  // paths are longer than the system takes whole; in each a folder "z"
  // with a dump, which the walk reaches only after all that lies deeper.
  d88test::TempDir temp;
  const std::string top = temp.File("t");
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  constexpr int kDepth = 250;
  const std::string name = "folder-of-20-letters";
  int at = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_NE(at, -1);
  std::string path = top;
  std::vector<std::string> expected;
  for (int level = 0; level < kDepth; ++level) {
    ASSERT_EQ(mkdirat(at, "z", 0755), 0);
    const int z = openat(at, "z", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(WriteAt(z, "f.d88", "f"));
    close(z);
    expected.push_back(path + "/z/f.d88");
    ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0);
    const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    ASSERT_NE(next, -1);
    at = next;
    path += "/" + name;
  }
  ASSERT_TRUE(WriteAt(at, "bottom.d88", "b"));
  close(at);
  ASSERT_GT(path.size(), 4096u);
  // In byte order, depth first: the bottom, then each "z" on the way up.
  expected.push_back(path + "/bottom.d88");
  std::reverse(expected.begin(), expected.end() - 1);
  std::rotate(expected.begin(), expected.end() - 1, expected.end());

  FewDescriptors few(quorlin::kMostOpenFolders);
  ASSERT_TRUE(few.set());
  ScanWalk walk;
  quorlin::WalkForScan(top.c_str(), &walk);
  std::vector<std::string> found;
  for (size_t i = 0; i < walk.entries.Size(); ++i) {
    EXPECT_FALSE(walk.entries[i].isFolder) << walk.Path(i) << ": " << walk.entries[i].listError;
    found.push_back(walk.Path(i));
  }
  EXPECT_EQ(found, expected);
  // Each file opened through its folders, two at a time at most.
  ScanFolders folders;
  for (size_t i = 0; i < walk.entries.Size(); ++i) {
    platform::FileIdentity identity;
    int64_t size = 0;
    platform::Error error = 0;
    const platform::File file = folders.Open(walk, i, &identity, &size, &error);
    EXPECT_NE(file, platform::kNoFile) << walk.Path(i) << ": " << error;
    EXPECT_EQ(size, 1);
    platform::Close(file);
  }
}

// Exchanges two names, over and over, until stopped.
class Swapper {
 public:
  Swapper(const std::string& a, const std::string& b)
      : thread_([this, a, b] {
          while (!stop_) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
              failed_ = true;
              return;
            }
          }
        }) {}
  ~Swapper() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool failed() const { return failed_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

TEST(ScanWalkTest, AFolderSwappedForALinkIsSkippedDuringTheWalkAndTheReads) {
  // top/a.d88, top/sub/b.d88 and top/swap, a link to a folder outside the
  // tree or to the tree itself, exchanged with sub all the while.
  d88test::TempDir temp;
  const std::string top = temp.File("top");
  const std::string outside = temp.File("outside");
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((top + "/sub").c_str(), 0755), 0);
  for (const std::string& file : {top + "/a.d88", top + "/sub/b.d88", outside + "/x.d88"}) {
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
  }
  struct stat a, b;
  ASSERT_EQ(stat((top + "/a.d88").c_str(), &a), 0);
  ASSERT_EQ(stat((top + "/sub/b.d88").c_str(), &b), 0);
  for (const std::string& target : {outside, std::string(".")}) {
    SCOPED_TRACE(target);
    unlink((top + "/swap").c_str());
    ASSERT_EQ(symlink(target.c_str(), (top + "/swap").c_str()), 0);
    const std::set<std::string> allowed = {top + "/a.d88", top + "/sub/b.d88", top + "/swap/b.d88"};
    Swapper swapper(top + "/sub", top + "/swap");
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
      ScanWalk walk;
      quorlin::WalkForScan(top.c_str(), &walk);
      std::set<std::string> paths;
      ScanFolders folders;
      for (size_t i = 0; i < walk.entries.Size(); ++i) {
        const std::string path = walk.Path(i);
        EXPECT_EQ(allowed.count(path), 1u) << path;
        EXPECT_TRUE(paths.insert(path).second) << path << " twice";
        // Read while the names go on changing: the file listed, or none.
        platform::FileIdentity identity;
        int64_t size = 0;
        platform::Error error = 0;
        const platform::File file = folders.Open(walk, i, &identity, &size, &error);
        if (file == platform::kNoFile) {
          EXPECT_EQ(error, platform::kEntryChanged) << path;
          continue;
        }
        ++opened;
        const uint64_t inode = identity.index;
        EXPECT_TRUE(inode == a.st_ino || inode == b.st_ino) << path;
        platform::Close(file);
      }
      EXPECT_LE(paths.size(), 2u);
    }
    swapper.Stop();
    if (swapper.failed()) GTEST_SKIP() << "the file system cannot exchange two names";
    // The real folder back under its name, for the next link.
    struct stat sub;
    ASSERT_EQ(lstat((top + "/sub").c_str(), &sub), 0);
    if (S_ISLNK(sub.st_mode)) {
      ASSERT_EQ(renameat2(AT_FDCWD, (top + "/sub").c_str(), AT_FDCWD, (top + "/swap").c_str(),
                          RENAME_EXCHANGE),
                0);
    }
    EXPECT_GE(opened, 300);
  }
}

}  // namespace

#endif  // _WIN32
