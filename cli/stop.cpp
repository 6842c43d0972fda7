#include "stop.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "sat.h"

volatile std::sig_atomic_t stop_requested = 0;

namespace {

// SIGALRM comes from the wall-clock timer, SIGVTALRM from the CPU-time one.
// SIGXCPU is left alone: a `ulimit -t` keeps its own meaning.
constexpr int WALL_SIGNAL = SIGALRM;
constexpr int CPU_SIGNAL = SIGVTALRM;

// How often a landed stop interrupts system calls again.
constexpr long NUDGE_NANOSECONDS = 10 * 1000 * 1000;

// A limit this long is no limit; it keeps the conversion to the timer's
// whole seconds defined.
constexpr double SECONDS_MAX = 1e9;

timer_t wall_timer;
bool wall_timer_made = false;
timer_t cpu_timer;
bool cpu_timer_made = false;
volatile std::sig_atomic_t nudging = 0;

itimerspec timer_spec(double seconds, long interval_nanoseconds) {
  itimerspec timer{};
  if (seconds > SECONDS_MAX)
    seconds = SECONDS_MAX;
  const double whole = std::floor(seconds);
  timer.it_value.tv_sec = static_cast<time_t>(whole);
  timer.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
  // A zero value would disarm the timer instead of firing it.
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0)
    timer.it_value.tv_nsec = 1;
  timer.it_interval.tv_nsec = interval_nanoseconds;
  return timer;
}

// Async-signal-safe: timer_settime is, and errno is kept for the code the
// signal interrupted.
void nudge_start() {
  if (nudging != 0 || !wall_timer_made)
    return;
  nudging = 1;
  const int saved = errno;
  const itimerspec timer = timer_spec(0, NUDGE_NANOSECONDS);
  timer_settime(wall_timer, 0, &timer, nullptr);
  errno = saved;
}

extern "C" void stop_on_signal(int) {
  stop_requested = 1;
  SAT_interrupt();
  nudge_start();
}

void handler_install(int signum, int flags) {
  struct sigaction action {};
  action.sa_handler = stop_on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signum, &action, nullptr);
}

// Makes a handler of ours restart system calls; one that SA_RESETHAND has
// already given back to the default action stays so.
void handler_restart(int signum) {
  struct sigaction action {};
  sigaction(signum, nullptr, &action);
  if (action.sa_handler != stop_on_signal)
    return;
  action.sa_flags |= SA_RESTART;
  sigaction(signum, &action, nullptr);
}

// needed: a failure is reported, for a limit that cannot be kept.
bool timer_make(clockid_t clock, int signum, timer_t *timer, bool needed) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signum;
  if (timer_create(clock, &event, timer) == 0)
    return true;
  if (needed)
    std::fprintf(stderr, "tovra-sat: cannot start a timer: %s\n",
                 std::strerror(errno));
  return false;
}

void timer_disarm(timer_t timer) {
  const itimerspec none{};
  timer_settime(timer, 0, &none, nullptr);
}

} // namespace

bool stops_start(double wall_seconds, double cpu_seconds) {
  // SIGINT and SIGTERM stop the run once; the handler then gives way to the
  // default action, so that a second signal ends the program at once.
  handler_install(SIGINT, static_cast<int>(SA_RESETHAND));
  handler_install(SIGTERM, static_cast<int>(SA_RESETHAND));
  handler_install(WALL_SIGNAL, 0);
  handler_install(CPU_SIGNAL, 0);
  // The wall-clock timer also serves the nudges, so it is made without -t
  // too; only -t needs it.
  wall_timer_made =
      timer_make(CLOCK_MONOTONIC, WALL_SIGNAL, &wall_timer, wall_seconds > 0);
  if (!wall_timer_made && wall_seconds > 0)
    return false;
  if (wall_seconds > 0) {
    // Once expired it goes on as the nudge.
    const itimerspec timer = timer_spec(wall_seconds, NUDGE_NANOSECONDS);
    timer_settime(wall_timer, 0, &timer, nullptr);
  }
  if (cpu_seconds > 0) {
    cpu_timer_made =
        timer_make(CLOCK_PROCESS_CPUTIME_ID, CPU_SIGNAL, &cpu_timer, true);
    if (!cpu_timer_made)
      return false;
    const itimerspec timer = timer_spec(cpu_seconds, 0);
    timer_settime(cpu_timer, 0, &timer, nullptr);
  }
  return true;
}

void stops_settle() {
  if (wall_timer_made)
    timer_disarm(wall_timer);
  if (cpu_timer_made)
    timer_disarm(cpu_timer);
  for (const int signum : {SIGINT, SIGTERM, WALL_SIGNAL, CPU_SIGNAL})
    handler_restart(signum);
}
