/*
 * Runs RunQuorlin through the platform's UTF-8 argument wrapper and returns the wrapper's result.
 */
#include "tool/quorlin.h"

#include "platform/files.h"

int main(int argc, char** argv) {
  return quorlin::platform::RunWithUtf8Arguments(quorlin::RunQuorlin, argc, argv);
}
