/*
 * Hands RunD88Info to the platform's argument wrapper and exits with the result.
 */
#include "tool/d88info.h"

#include "platform/files.h"

int main(int argc, char** argv) {
  return quorlin::platform::RunWithUtf8Arguments(quorlin::RunD88Info, argc, argv);
}
