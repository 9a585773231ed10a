/*
 * Passes the arguments to cmd::ExecuteCompletion, whose result becomes the exit status.
 */
#include "cmd/complete.h"

int main(int argc, char** argv) { return cmd::ExecuteCompletion(argc, argv); }
