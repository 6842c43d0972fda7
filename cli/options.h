// The command line's options.
#ifndef TOVRA_CLI_OPTIONS_H
#define TOVRA_CLI_OPTIONS_H

#include <cstdint>

struct options {
  const char *path = nullptr; // null or "-" for standard input
  bool stats = true;
  bool model = true;
  bool verbose = false;              // progress lines during the solve
  double time_limit = 0;             // seconds of wall-clock time; 0: none
  double cpu_limit = 0;              // seconds of CPU time; 0: none
  uint64_t memory_limit = 0;         // megabytes of address space; 0: none
  uint64_t conflict_limit = 0;       // 0: none
  const char *answer_path = nullptr; // -w: the s line and model go here
  bool check = false;                // test the model against the input
  const char *proof_path = nullptr;  // DRAT proof, when not null; "-": stdout
  bool proof_binary = false;
};

// Fills opts from the arguments. Returns the exit status to leave with
// (after --help or --version, or a usage error already reported), or -1 to
// go on.
int options_parse(int argc, char **argv, options *opts);

#endif
