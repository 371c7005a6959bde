#include "tool/quorlin.h"

#include "platform/files.h"
#include "report/catalogue.h"

int main(int argc, char** argv) {
  // Only the programs choose: the library and in-process callers keep English.
  quorlin::UseLanguage(quorlin::platform::UserAsksForJapanese() ? quorlin::Language::kJapanese
                                                                : quorlin::Language::kEnglish);
  return quorlin::platform::RunWithUtf8Arguments(quorlin::RunQuorlin, argc, argv);
}
