// The command line's options.
#ifndef TOVRA_CLI_OPTIONS_H
#define TOVRA_CLI_OPTIONS_H

struct options {
  const char *path = nullptr; // null or "-" for standard input
  bool stats = true;
  bool model = true;
};

// Fills opts from the arguments. Returns the exit status to leave with
// (after --help, or a usage error already reported), or -1 to go on.
int options_parse(int argc, char **argv, options *opts);

#endif
