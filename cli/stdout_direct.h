// Lines for standard output while the formula is read and solved (the
// version, the progress table of -v). Then a signal may interrupt any
// system call, and stdio gives up a write that a signal interrupted,
// dropping what it held; these lines go out with write(2), retried until
// they are written, after whatever stdio holds.
#ifndef TOVRA_CLI_STDOUT_DIRECT_H
#define TOVRA_CLI_STDOUT_DIRECT_H

// printf to standard output, one line or a few, at most 1 KB.
__attribute__((format(printf, 1, 2))) void
stdout_direct_print(const char *format, ...);

// The error of the first write that failed, or 0.
int stdout_direct_error();

#endif
