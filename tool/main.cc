/*
 * Passes the arguments to RunQuorlin unchanged and exits with its result.
 */
#include "tool/quorlin.h"

int main(int argc, char** argv) { return RunQuorlin(argc, argv); }
