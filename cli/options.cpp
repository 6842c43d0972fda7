#include "options.h"

#include <cstdio>
#include <cstring>

#include "exit_status.h"

namespace {

const char USAGE[] =
    "usage: tovra-sat [options] FILE\n"
    "\n"
    "Decides the DIMACS CNF formula in FILE (\"-\" reads standard input) and\n"
    "prints the answer in SAT-competition format: statistics as \"c\" lines,\n"
    "then \"s SATISFIABLE\" with the model as \"v\" lines, or\n"
    "\"s UNSATISFIABLE\".\n"
    "\n"
    "options:\n"
    "  -q, --quiet     print no statistics\n"
    "  -n, --no-model  print no model\n"
    "  -h, --help      print this text and exit\n"
    "  --              end of options\n"
    "\n"
    "exit status: 10 satisfiable, 20 unsatisfiable, 1 error (bad input or\n"
    "options, unreadable file, exhausted memory)\n";

const char HINT[] = "try 'tovra-sat --help'\n";

bool is(const char *arg, const char *short_name, const char *long_name) {
  return std::strcmp(arg, short_name) == 0 || std::strcmp(arg, long_name) == 0;
}

} // namespace

int options_parse(int argc, char **argv, options *opts) {
  bool options_ended = false;
  bool path_given = false;
  for (int i = 1; i < argc; ++i) {
    const char *const arg = argv[i];
    const bool is_option = !options_ended && arg[0] == '-' && arg[1] != '\0';
    if (is_option && std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (is_option && is(arg, "-h", "--help")) {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (is_option && is(arg, "-q", "--quiet")) {
      opts->stats = false;
    } else if (is_option && is(arg, "-n", "--no-model")) {
      opts->model = false;
    } else if (is_option) {
      std::fprintf(stderr, "tovra-sat: unknown option '%s'\n%s", arg, HINT);
      return EXIT_ERROR;
    } else if (path_given) {
      std::fprintf(stderr, "tovra-sat: more than one input file ('%s')\n%s",
                   arg, HINT);
      return EXIT_ERROR;
    } else {
      opts->path = arg;
      path_given = true;
    }
  }
  if (!path_given) {
    std::fprintf(stderr, "tovra-sat: no input file\n%s", HINT);
    return EXIT_ERROR;
  }
  return -1;
}
