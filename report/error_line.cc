#include "report/error_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "report/outside_bytes.h"

namespace quorlin {

namespace {

// The C library's streams report through errno; a later flush may fail
// with none set, so the first failure's error is kept.
int firstOutputError = 0;

}  // namespace

bool FlushStandardOutput() {
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && firstOutputError == 0) {
    firstOutputError = errno != 0 ? errno : EIO;
  }
  return firstOutputError == 0;
}

int StandardOutputError() { return firstOutputError; }

void ResetStandardOutputError() { firstOutputError = 0; }

ErrorLine& ErrorLine::Text(const char* text) {
  Append(text, std::strlen(text));
  return *this;
}

ErrorLine& ErrorLine::Path(const char* path) {
  // A terminal that shows only ASCII obeys some bytes beyond it (0x9B).
  const Shown rules =
      quorlin::platform::TerminalTakesOnlyAscii(stderr) ? Shown::kAscii : Shown::kTerminal;
  ShowEachUnit(
      path, rules, false,
      [](void* line, const char* form, size_t length) {
        static_cast<ErrorLine*>(line)->Append(form, length);
      },
      this);
  return *this;
}

ErrorLine& ErrorLine::Say(TextId id, TextArgs args) {
  ForEachPart(
      id, args,
      [](void* context, const char* bytes, size_t length, const TextArg* arg) {
        ErrorLine& line = *static_cast<ErrorLine*>(context);
        if (arg == nullptr) {
          line.Append(bytes, length);
        } else if (arg->kind != TextArg::Kind::kText) {
          line.Path(arg->text);
        } else {
          line.Text(arg->text);
        }
      },
      this);
  return *this;
}

const char* ReasonText(int32_t error) {
  switch (error) {
    case quorlin::platform::kNotRegularFifo: return Words(TextId::kNotRegularFifo);
    case quorlin::platform::kNotRegularSocket: return Words(TextId::kNotRegularSocket);
    case quorlin::platform::kNotRegularCharacter: return Words(TextId::kNotRegularCharacter);
    case quorlin::platform::kNotRegularPipe: return Words(TextId::kNotRegularPipe);
    case quorlin::platform::kNotRegularOther: return Words(TextId::kNotRegularOther);
    default: break;
  }
  return LanguageInUse() == Language::kJapanese ? quorlin::platform::LocalErrorText(error)
                                                : quorlin::platform::ErrorText(error);
}

const char* ErrnoText(int errnum) {
#ifdef _WIN32
  // The system's error numbers are not the C library's here.
  return std::strerror(errnum);
#else
  return ReasonText(errnum);
#endif
}

void SayLine(TextId id, TextArgs args) { ErrorLine().Say(id, args).Write(); }

ErrorLine& ErrorLine::Number(int32_t number) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  Append(digits, static_cast<size_t>(length));
  return *this;
}

void ErrorLine::Write() {
  Append("\n", 1);
  FlushStandardOutput();
  quorlin::platform::WriteText(stderr, line_.Data(), line_.Size());
  // Some C libraries buffer standard error when it is a file.
  std::fflush(stderr);
}

void ErrorLine::Append(const char* bytes, size_t length) { line_.Append(bytes, length); }

}  // namespace quorlin
