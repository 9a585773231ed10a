/*
 * Hands the process arguments to cmd::Execute and exits with its result.
 */
#include "cmd/root.h"

int main(int argc, char** argv) { return cmd::Execute(argc, argv); }
