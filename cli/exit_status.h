// The exit statuses, in the convention of SAT competitions.
#ifndef TOVRA_CLI_EXIT_STATUS_H
#define TOVRA_CLI_EXIT_STATUS_H

constexpr int EXIT_SAT = 10;
constexpr int EXIT_UNSAT = 20;
constexpr int EXIT_UNKNOWN = 0; // a limit or a signal stopped the run
constexpr int EXIT_ERROR = 1;

#endif
