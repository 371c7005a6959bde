/*
 * Calls a program's entry function inside the test process and captures its output by pointing
 * descriptors 1 and 2 at temporary files during the call. Those descriptors belong to the whole
 * process, so runs must not overlap, and anything else written meanwhile is captured too.
 */
#include "testing/in_process.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "tool/quorlin.h"

// The programs and the plan, as the tests see them.
using namespace quorlin;  // NOLINT

namespace d88test {

namespace {

std::string ReadAll(std::FILE* file) {
  std::string text;
  // The duplicated descriptors share this file's offset, which the writes left at the end.
  std::rewind(file);
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

}  // namespace

ProgramResult RunInProcess(int (*entry)(int, char**), const std::string& argument) {
  return RunInProcess(entry, std::vector<std::string>{argument});
}

ProgramResult RunInProcess(int (*entry)(int, char**), const std::vector<std::string>& arguments) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Text the caller has buffered must leave before the swap, or it would land in the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1);
  const int savedErr = dup(2);
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);

  std::vector<std::vector<char>> words;
  words.push_back({'p', 'r', 'o', 'g', 'r', 'a', 'm', '\0'});
  for (const std::string& argument : arguments) {
    words.emplace_back(argument.begin(), argument.end());
    words.back().push_back('\0');
  }
  std::vector<char*> argv;
  for (std::vector<char>& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ProgramResult result;
  result.status = entry(static_cast<int>(words.size()), argv.data());

  // Flushed while 1 and 2 still lead to the temporary files; later it would reach the caller's
  // output.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  std::clearerr(stdout);
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

ProgramResult RunQuorlinInProcess(const std::string& image) {
  return RunInProcess(RunQuorlin, image);
}

}  // namespace d88test
