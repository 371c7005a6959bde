/*
 * Turns the arguments into a CommandLine in one pass from left to right, going on after an error
 * so that a later help or version option is still seen. ParseCommandLine tells paths from options
 * and passes values to the Take functions, which check and store them, while the Note functions
 * keep what came first. The result holds pointers into `argv`, not copies, so those strings must
 * outlive it.
 */
#include "tool/options.h"

#include <cstring>

namespace quorlin {

namespace {

bool IsInfoOption(const char* argument) {
  return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0 ||
         std::strcmp(argument, "--version") == 0;
}

void NoteInfo(const char* argument, CommandLine* line) {
  if (line->info != nullptr) return;
  line->info = argument;
  line->help = std::strcmp(argument, "--version") != 0;
}

void NoteError(OptionError error, const char* argument, CommandLine* line) {
  if (line->error != OptionError::kNone) return;
  line->error = error;
  line->errorArgument = argument;
}

// One or two decimal digits, 0 to 63, no sign.
bool ParseImageNumber(const char* text, int32_t* number) {
  const size_t length = std::strlen(text);
  // The length limit keeps the value within 99, so it cannot overflow. "07" passes as 7, while
  // "007" fails; on failure `*number` is untouched.
  if (length < 1 || length > 2) return false;
  int32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value > 63) return false;
  *number = value;
  return true;
}

// One to three decimal digits, 1 to 256, no sign.
void TakeJobs(const char* value, CommandLine* line) {
  if (value == nullptr || *value == '\0') {
    NoteError(OptionError::kJobsWithout, nullptr, line);
    return;
  }
  const size_t length = std::strlen(value);
  int32_t jobs = 0;
  bool digits = length <= 3;
  // Longer text skips the loop, and a character that is no digit ends it: for "1x" `jobs` is then
  // meaningless, but `digits` is false and it is dropped.
  for (size_t i = 0; digits && i < length; ++i) {
    digits = value[i] >= '0' && value[i] <= '9';
    jobs = jobs * 10 + (value[i] - '0');
  }
  // Zero is refused because `jobs` 0 in the result means that no count was given.
  if (!digits || jobs < 1 || jobs > 256) {
    NoteError(OptionError::kJobsBad, value, line);
  } else {
    line->jobs = jobs;
  }
}

void NoteNotWithScan(const char* name, CommandLine* line) {
  if (line->notWithScan == nullptr) line->notWithScan = name;
}

void NoteForm(ReportForm form, const char* name, CommandLine* line) {
  // While `otherForm` is unset, all forms so far were the same, so comparing with the latest is
  // comparing with the first. "--json --map --json" leaves "--json" first, "--map" other, a count
  // of 3 and JSON as the form.
  if (line->firstForm == nullptr) {
    line->firstForm = name;
  } else if (line->otherForm == nullptr && line->form != form) {
    line->otherForm = name;
  }
  line->form = form;
  ++line->formCount;
  if (form == ReportForm::kMap) NoteNotWithScan(name, line);
}

void TakeImage(const char* value, CommandLine* line) {
  line->imageGiven = true;
  NoteNotWithScan("--image", line);
  if (value == nullptr || *value == '\0') {
    NoteError(OptionError::kImageWithout, nullptr, line);
  } else if (!ParseImageNumber(value, &line->image)) {
    NoteError(OptionError::kImageBad, value, line);
  }
}

void TakeDirectory(const char* value, CommandLine* line) {
  if (value == nullptr || *value == '\0') {
    NoteError(OptionError::kDirectoryWithout, nullptr, line);
  } else {
    line->directory = value;
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv, const OptionRules& rules) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // An empty argument counts as a path too, and after "--" everything does, even a second "--".
    const bool option = !optionsEnded && argument[0] == '-' && argument[1] != '\0';
    if (!option) {
      if (rules.visitPath != nullptr) rules.visitPath(rules.pathContext, argument);
      line.path = argument;
      // The array stops filling when full but the count goes on, so callers can still tell that
      // too many were given.
      if (line.pathCount < kMaxPaths) line.paths[line.pathCount] = argument;
      ++line.pathCount;
      continue;
    }
    // The value of an option that takes one: the next argument, unless
    // that is -h, --help or --version.
    auto value = [&]() -> const char* {
      // The index stays put here, so the loop meets the info option next. Any other argument is
      // consumed, even one with a dash: "--image --map" makes "--map" a bad image number.
      if (i + 1 >= argc || IsInfoOption(argv[i + 1])) return nullptr;
      return argv[++i];
    };
    if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (IsInfoOption(argument)) {
      NoteInfo(argument, &line);
    } else if (std::strcmp(argument, "--image") == 0) {
      TakeImage(value(), &line);
    } else if (std::strncmp(argument, "--image=", 8) == 0) {
      TakeImage(argument + 8, &line);
    } else if (rules.directory && std::strcmp(argument, "-C") == 0) {
      // The exact spelling is tested before the prefix, which would otherwise match a lone "-C"
      // and find an empty value.
      TakeDirectory(value(), &line);
    } else if (rules.directory && std::strncmp(argument, "-C", 2) == 0) {
      TakeDirectory(argument + 2, &line);
    } else if (rules.force &&
               (std::strcmp(argument, "-f") == 0 || std::strcmp(argument, "--force") == 0)) {
      line.force = true;
    } else if (rules.scan && std::strcmp(argument, "--scan") == 0) {
      line.scan = true;
    } else if (rules.scan && std::strcmp(argument, "--would-cut") == 0) {
      line.wouldCut = true;
    } else if (rules.scan && std::strcmp(argument, "-j") == 0) {
      TakeJobs(value(), &line);
    } else if (rules.scan && std::strncmp(argument, "-j", 2) == 0) {
      TakeJobs(argument + 2, &line);
    } else if (rules.merge && std::strcmp(argument, "--merge") == 0) {
      line.merge = true;
      NoteNotWithScan("--merge", &line);
    } else if (rules.forms && std::strcmp(argument, "--map") == 0) {
      NoteForm(ReportForm::kMap, "--map", &line);
    } else if (rules.forms && std::strcmp(argument, "--json") == 0) {
      NoteForm(ReportForm::kJson, "--json", &line);
    } else {
      // An option that the rules leave off falls through to here and is unknown to that program.
      NoteError(OptionError::kUnknown, argument, &line);
    }
  }
  return line;
}

void ReportOptionError(const char* program, const CommandLine& line) {
  SayOptionError(program, line.error, line.errorArgument);
}

}  // namespace quorlin
