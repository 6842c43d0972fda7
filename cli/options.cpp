/*
 * Turns the command line into the options struct the rest of the run reads. options_parse walks
 * the words in order, taking a word as an option or as the one input path, and hands each option
 * to option_read with the address of its own index. option_read goes through a chain of tests in
 * which option_value recognises the options that take a value and moves that index past a value
 * standing in the next word. Both option_read and options_parse return -1 to go on; 0 or
 * EXIT_ERROR ends the program with that status, the help, version or error text being already
 * printed.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "exit_status.h"
#include "sat.h"

namespace {

const char USAGE[] =
    "usage: tovra-sat [options] [FILE]\n"
    "\n"
    "Decides the DIMACS CNF formula in FILE, plain or compressed with gzip or\n"
    "xz (no FILE or \"-\" reads standard input), and prints the answer in\n"
    "SAT-competition format: statistics as \"c\" lines, then\n"
    "\"s SATISFIABLE\" with the model as \"v\" lines, \"s UNSATISFIABLE\", or\n"
    "\"s UNKNOWN\" when a limit or a signal stopped the search.\n"
    "\n"
    "options:\n"
    "  -q, --quiet                print no statistics\n"
    "  -n, --no-model             print no model\n"
    "  -v, --verbose              print progress lines while solving\n"
    "  -t, --time-limit SECONDS   stop after this much wall-clock time\n"
    "                             (\"inf\": no limit)\n"
    "      --cpu-limit SECONDS    stop after this much CPU time (\"inf\": no\n"
    "                             limit; minisat's -cpu-lim=SECONDS too)\n"
    "      --memory-limit MB      allow this many megabytes of address space\n"
    "                             (minisat's -mem-lim=MB too); running out\n"
    "                             of it is an error\n"
    "  -c, --conflict-limit N     stop after N conflicts\n"
    "      --profile NAME         search with the profile NAME: \"default\"\n"
    "                             (the standard search) or \"modern\" (glue\n"
    "                             tiers, moving-average and stable restarts,\n"
    "                             target phases; its own models and counts)\n"
    "  -w, --write FILE           write the s line and the model to FILE\n"
    "                             (standard output keeps the s line;\n"
    "                             \"-\": standard output)\n"
    "      --check                check the model against the input\n"
    "                             before printing it\n"
    "      --proof FILE           write a DRAT proof to FILE (\"-\": standard\n"
    "                             output, before the statistics)\n"
    "      --binary-proof         write the proof in binary DRAT\n"
    "      --version              print the version and exit\n"
    "  -h, --help                 print this text and exit\n"
    "  --                         end of options\n"
    "\n"
    "SIGINT or SIGTERM stops the run at once, or the search at its next\n"
    "conflict (a second SIGINT or SIGTERM ends the program at once).\n"
    "\n"
    "Incremental CNF (header \"p inccnf\", clauses and \"a L1 ... Lk 0\"\n"
    "lines) is answered as it is read: each \"a\" line is solved under its\n"
    "assumptions with the clauses before it, and answered with statistics\n"
    "of that solve alone, then \"s SATISFIABLE\" with the model as \"v\"\n"
    "lines and \"v 0\", \"s UNSATISFIABLE\" with the failed assumptions on\n"
    "one \"v\" line and \"v 0\", or \"s UNKNOWN\". -c and --check hold for\n"
    "each query; a signal or a time limit ends the run. Without \"a\" lines\n"
    "the input is solved once, at its end.\n"
    "\n"
    "exit status: 10 satisfiable, 20 unsatisfiable, 0 unknown (stopped by a\n"
    "limit or a signal), 1 error (bad input or options, unreadable file,\n"
    "exhausted memory); for incremental CNF, that of the last answer\n";

const char HINT[] = "try 'tovra-sat --help'\n";

// short_name may be null for an option without a short form; long_name goes straight to strcmp and
// must not be null.
bool is(const char *arg, const char *short_name, const char *long_name) {
  return (short_name != nullptr && std::strcmp(arg, short_name) == 0) ||
         std::strcmp(arg, long_name) == 0;
}

// Returns EXIT_ERROR so that a caller can report and leave in one return statement. The format
// needs no newline at its end, as the hint supplies it. The attribute lets the compiler check the
// arguments against the format.
__attribute__((format(printf, 1, 2))) int usage_error(const char *format, ...) {
  std::fputs("tovra-sat: ", stderr);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "\n%s", HINT);
  return EXIT_ERROR;
}

// Seconds above 0; "inf" (as strtod reads it, in any case) or a value too
// large for a double means no limit, which is 0. The timers clamp what is
// finite but beyond any run.
bool seconds_read(const char *text, double *seconds) {
  char *end = nullptr;
  const double value = std::strtod(text, &end);
  // end == text means no number was found, and a character left at end means trailing text, as in
  // "5s". NaN needs its own test because value <= 0 is false for it.
  if (end == text || *end != '\0' || std::isnan(value) || value <= 0)
    return false;
  *seconds = std::isinf(value) ? 0 : value;
  return true;
}

// A whole number from 1 up. Zero is refused because a limit of 0 in the options stands for no
// limit.
bool count_read(const char *text, uint64_t *count) {
  // strtoull skips leading blanks and accepts a sign, turning "-1" into the largest value, so the
  // first character must be a digit. This also refuses an empty text.
  if (*text < '0' || *text > '9')
    return false;
  char *end = nullptr;
  // On overflow strtoull returns the largest value, which is also a valid reading; only errno
  // tells the two apart, and strtoull does not clear it on success.
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0' || errno != 0 || value == 0)
    return false;
  *count = value;
  return true;
}

// An option that takes a value, as "-t 5", "--time-limit 5" or
// "--time-limit=5"; other_name, when not null, is a further long name
// (minisat's spelling). Returns the value, or null when arg is not this
// option (*missing tells apart an option whose value is missing).
const char *option_value(int argc, char **argv, int *i, const char *short_name,
                         const char *long_name, bool *missing,
                         const char *other_name = nullptr) {
  const char *const arg = argv[*i];
  for (const char *name : {long_name, other_name}) {
    if (name == nullptr)
      continue;
    // For "--time-limit=5" name_n is 12 and arg[12] is '=', so the value starts at arg + 13. A
    // match of all name_n characters proves that arg is at least that long, so arg[name_n] can be
    // read. The short name is not tried here, so "-t=5" is no form of -t. "--proof=" yields an
    // empty value, not a missing one.
    const size_t name_n = std::strlen(name);
    if (std::strncmp(arg, name, name_n) == 0 && arg[name_n] == '=')
      return arg + name_n + 1;
  }
  if (!is(arg, short_name, long_name) &&
      (other_name == nullptr || std::strcmp(arg, other_name) != 0))
    return nullptr;
  if (*i + 1 == argc) {
    *missing = true;
    return nullptr;
  }
  // The next word is the value whatever it looks like: "-t -q" reads "-q" as the time and fails
  // there. Moving the caller's index keeps options_parse from reading the value again as an
  // argument.
  return argv[++*i];
}

// One option (not "--"); returns -1 to go on, or the exit status.
int option_read(int argc, char **argv, int *i, options *opts) {
  const char *const arg = argv[*i];
  bool missing = false;
  // An option_value call that does not claim arg leaves *i alone, so the next test in the chain
  // sees the same word. The value returned points into argv.
  const char *value = nullptr;
  // Help and version end the parse at once: words after them are not looked at, while an error in
  // a word before them is reported first.
  if (is(arg, "-h", "--help")) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (is(arg, nullptr, "--version")) {
    std::puts("tovra-sat " TOVRA_SAT_VERSION);
    return 0;
  }
  if (is(arg, "-q", "--quiet")) {
    opts->stats = false;
  } else if (is(arg, "-n", "--no-model")) {
    opts->model = false;
  } else if (is(arg, "-v", "--verbose")) {
    opts->verbose = true;
  } else if (is(arg, nullptr, "--check")) {
    opts->check = true;
  } else if (is(arg, nullptr, "--binary-proof")) {
    opts->proof_binary = true;
  } else if ((value = option_value(argc, argv, i, "-t", "--time-limit",
                                   &missing)) != nullptr) {
    // A repeated option overwrites the earlier one: "-t 5 -t inf" ends with no limit.
    if (!seconds_read(value, &opts->time_limit))
      return usage_error("invalid time limit '%s' (seconds, above 0)", value);
  } else if ((value = option_value(argc, argv, i, nullptr, "--cpu-limit",
                                   &missing, "-cpu-lim")) != nullptr) {
    if (!seconds_read(value, &opts->cpu_limit))
      return usage_error("invalid CPU-time limit '%s' (seconds, above 0)",
                         value);
  } else if ((value = option_value(argc, argv, i, nullptr, "--memory-limit",
                                   &missing, "-mem-lim")) != nullptr) {
    if (!count_read(value, &opts->memory_limit))
      return usage_error("invalid memory limit '%s' (megabytes, a whole "
                         "number, at least 1)",
                         value);
  } else if ((value = option_value(argc, argv, i, "-c", "--conflict-limit",
                                   &missing)) != nullptr) {
    if (!count_read(value, &opts->conflict_limit))
      return usage_error("invalid conflict limit '%s' (a whole number, "
                         "at least 1)",
                         value);
  } else if ((value = option_value(argc, argv, i, "-w", "--write", &missing)) !=
             nullptr) {
    // Standard output has the answer anyway.
    opts->answer_path = std::strcmp(value, "-") == 0 ? nullptr : value;
  } else if ((value = option_value(argc, argv, i, nullptr, "--proof",
                                   &missing)) != nullptr) {
    // "-" is kept as it is here, unlike for -w, since it sends the proof to standard output.
    opts->proof_path = value;
  } else if ((value = option_value(argc, argv, i, nullptr, "--profile",
                                   &missing)) != nullptr) {
    // The profile belongs to the instance and outlasts SAT_init, so it is
    // chosen here, once.
    if (SAT_profile_set(value) == 0)
      return usage_error("unknown profile '%s' (default or modern)", value);
  } else if (missing) {
    // Reached with missing set when an option_value call above knew the name but found no word
    // after it; the calls following it do not match and return null too. It must stand before the
    // unknown-option case, which would otherwise report a known option.
    return usage_error("option '%s' needs a value", arg);
  } else {
    return usage_error("unknown option '%s'", arg);
  }
  return -1;
}

} // namespace

int options_parse(int argc, char **argv, options *opts) {
  bool options_ended = false;
  bool path_given = false;
  for (int i = 1; i < argc; ++i) {
    const char *const arg = argv[i];
    // A lone "-" is a path, standing for standard input, and so is any word after "--": "-- -q"
    // reads a file named "-q".
    const bool is_option = !options_ended && arg[0] == '-' && arg[1] != '\0';
    if (is_option && std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (is_option) {
      const int status = option_read(argc, argv, &i, opts);
      if (status >= 0)
        return status;
    } else if (path_given) {
      return usage_error("more than one input file ('%s')", arg);
    } else {
      opts->path = arg;
      path_given = true;
    }
  }
  // Tested only after the loop, because --binary-proof may come before or after --proof.
  if (opts->proof_binary && opts->proof_path == nullptr)
    return usage_error("%s needs --proof FILE", "--binary-proof");
  return -1;
}
