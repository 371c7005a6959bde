/*
 * Runs programs for the tests and gathers what they wrote, how they ended and what they left in a
 * directory. RunProgram forks, sets up the child's streams, environment, limits and user in an
 * order that matters, and polls until the child ends or its time is up; the streams go through
 * files in a temporary directory, read back afterwards. RunOnTerminal goes through a shell and
 * script(1) instead, and does not use the target. The target is one shared value, so SetTarget has
 * to come before the calls that depend on it.
 */
#include "testing/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "testing/temp_dir.h"

namespace d88test {

namespace {

Bytes Text(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// Built on first use: tests set it from their own static initializers.
Target& TheTarget() {
  static Target target;
  return target;
}

// Control characters at both ends keep the marker apart from the text of ordinary messages.
constexpr char kAnyReason[] = "\x01any reason\x01";

// Splits `text` into its lines, each with its line feed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // A last line without a line feed is kept as it is, so "a\nb" gives "a\n" and "b", and
    // MessagesMatch tells "b" from "b\n".
    const size_t end = text.find('\n', start);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

}  // namespace

bool SetTarget(const Target& target) {
  TheTarget() = target;
  return true;
}

const Target& CurrentTarget() { return TheTarget(); }

std::string SystemReason(const char* posix) { return TheTarget().windows ? kAnyReason : posix; }

bool MessagesMatch(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> got = Lines(actual);
  const std::vector<std::string> want = Lines(expected);
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    const size_t marker = want[i].find(kAnyReason);
    if (marker == std::string::npos) {
      if (got[i] != want[i]) return false;
      continue;
    }
    const std::string prefix = want[i].substr(0, marker);
    const std::string suffix = want[i].substr(marker + sizeof kAnyReason - 1);
    // The strict bound leaves at least one character for the reason: with the prefix "x: " and the
    // suffix "\n", a line needs 5 characters or more. It also keeps the two compares from
    // overlapping or running out of the line.
    if (got[i].size() <= prefix.size() + suffix.size() ||
        got[i].compare(0, prefix.size(), prefix) != 0 ||
        got[i].compare(got[i].size() - suffix.size(), suffix.size(), suffix) != 0) {
      return false;
    }
  }
  return true;
}

Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const RunOptions& options) {
  TempDir streams;
  const std::string outPath = streams.File("stdout");
  const std::string errPath = streams.File("stderr");
  std::vector<char*> argv;
  const Target& target = TheTarget();
  // These pointers lead into strings that live until the call returns, and the child has its own
  // copy of them after fork. execv searches no PATH, so a launcher has to be given as a path.
  if (!target.launcher.empty()) argv.push_back(const_cast<char*>(target.launcher.c_str()));
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  ProgramResult result;
  int inputPipe[2] = {-1, -1};
  if (options.pipedInput != nullptr && pipe(inputPipe) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    const int in = options.pipedInput != nullptr ? inputPipe[0] : open("/dev/null", O_RDONLY);
    int out = -1;
    if (options.standardOutput == RunOptions::Output::kFull) {
      out = open("/dev/full", O_WRONLY);
    } else if (options.standardOutput == RunOptions::Output::kBrokenPipe) {
      int ends[2];
      if (pipe(ends) == 0) {
        // With no reader left, the child's first write raises SIGPIPE, or fails with EPIPE where
        // that signal is ignored.
        close(ends[0]);
        out = ends[1];
      }
    } else {
      out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // As a shell starts a program: a write to a pipe nobody reads ends it,
    // unless it says otherwise.
    signal(SIGPIPE, options.brokenPipeIgnored ? SIG_IGN : SIG_DFL);
    // A duplicate shares the file position with `out`, so merged streams follow each other in the
    // order written; opening the file twice would let them overwrite each other.
    const int err =
        options.mergeStreams ? dup(out) : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The capture files are open by now, so a relative path to them does not depend on `cwd`. A
    // relative `program`, though, is looked up from `cwd`, as execv comes later.
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0 || dup2(in, 0) < 0 ||
        dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      // _exit, unlike exit, does not flush the stdio buffers copied from the test, whose text
      // would otherwise appear twice.
      _exit(127);
    }
    // The child must give up its copy of the pipe's writing end, or its standard input would never
    // come to an end. The test for above 2 spares the standard streams and passes over the -1 of
    // an unused pipe.
    for (int fd : {in, out, err, inputPipe[1]}) {
      if (fd > 2) close(fd);
    }
    // Closed only after the duplicates are made, so with mergeStreams standard error still reaches
    // the capture file.
    if (options.standardOutput == RunOptions::Output::kClosed) close(1);
    // quorlin's words follow the locale's character set: a native program
    // runs in the C locale wherever the tests run, unless a test names
    // another in `environment`. (Wine takes its file names' encoding from
    // the locale, so it keeps the one it was given.)
    if (!target.windows) setenv("LC_ALL", "C", 1);
    for (const std::string& variable : options.environment) {
      const size_t equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    if (options.fileSizeLimit >= 0) {
      // Setting the hard limit too keeps an unprivileged child from raising it again. The limit
      // holds for the captured streams as well, since they are regular files.
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.stackLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.stackLimit),
                         static_cast<rlim_t>(options.stackLimit)};
      if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(127);
    }
    if (options.openFilesLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.openFilesLimit),
                         static_cast<rlim_t>(options.openFilesLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    // Groups go first and the user last: after setuid the process would no longer have the right
    // to change the others.
    if (options.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails; the caller sees status 127, as it does for a failed setup.
    _exit(127);
  }
  if (options.pipedInput != nullptr) {
    close(inputPipe[0]);
    if (child > 0 && !options.pipedInput->empty()) {
      // Fits the pipe's buffer, so this never waits for the child; a child
      // that has already gone makes it fail, not end the test.
      struct sigaction ignore = {};
      struct sigaction previous = {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, &previous);
      const ssize_t written =
          write(inputPipe[1], options.pipedInput->data(), options.pipedInput->size());
      (void)written;
      sigaction(SIGPIPE, &previous, nullptr);
    }
    // This gives the child its end of input, also when there were no bytes to write.
    close(inputPipe[1]);
  }
  if (child < 0) return result;
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return result;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // SIGKILL cannot be caught, so this wait is short, and it keeps the child from staying
      // behind as a zombie.
      waitpid(child, &status, 0);
      result.timedOut = true;
      break;
    }
    usleep(1000);
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // A file the chosen options never created reads as empty, such as the one for standard output
  // with kFull.
  const Bytes out = ReadFile(outPath);
  const Bytes err = ReadFile(errPath);
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  return result;
}

std::map<std::string, Bytes> DirectoryContents(const std::string& dir) {
  std::map<std::string, Bytes> contents;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return contents;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat status;
    // lstat looks at a link itself, so one that leads nowhere is still listed; an entry gone since
    // readdir is left out.
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      contents[name] = Text("<dir>");
    } else if (S_ISLNK(status.st_mode)) {
      contents[name] = Text("<link>");
    } else if (!S_ISREG(status.st_mode)) {
      contents[name] = Text("<other>");  // a FIFO would block a read
    } else {
      contents[name] = ReadFile(path);
    }
  }
  closedir(stream);
  return contents;
}

namespace {

// `word` as one word of a POSIX shell: between single quotes.
std::string ShellWord(const std::string& word) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::vector<std::string>& environment,
                          bool* available) {
  *available = std::system("script --version >/dev/null 2>&1") == 0;
  if (!*available) return "";
  std::string inner = ShellWord(program);
  for (const std::string& arg : args) inner += " " + ShellWord(arg);
  std::string command = "cd " + ShellWord(cwd) + " && env";
  for (const std::string& variable : environment) command += " " + ShellWord(variable);
  // `inner` is quoted a second time because two shells read it: the one popen starts takes off the
  // outer quotes, and the one script starts splits the words.
  command += " script -qec " + ShellWord(inner) + " /dev/null </dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  pclose(pipe);
  std::string lines;
  for (size_t i = 0; i < out.size(); ++i) {
    // The terminal turns each "\n" into "\r\n". Only a "\r" right before "\n" is dropped, so one
    // that returns to the start of a line stays visible to the test.
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) lines += out[i];
  }
  return lines;
}

}  // namespace d88test
