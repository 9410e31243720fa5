/*
 * Hands the process arguments to cli::Main, whose result becomes the exit status.
 */
#include "cli/cli.h"

int main(int argc, char** argv) { return tovrik::cli::Main("", argc, argv); }
