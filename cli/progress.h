// The progress table of -v: a header when the search starts, then a line
// every few thousand conflicts and after each reduction of the learnt
// clauses, each flushed as it is written so that a pipe or a log shows it
// at once.
#ifndef TOVRA_CLI_PROGRESS_H
#define TOVRA_CLI_PROGRESS_H

#include <chrono>
#include <cstdint>

// Conflicts between two progress lines.
constexpr uint32_t PROGRESS_INTERVAL = 5000;

void progress_header_print();

// A SAT_progress_fn; data points at the steady_clock time the elapsed
// seconds count from. Never asks the solve to stop.
int progress_line_print(void *data, int event);

#endif
