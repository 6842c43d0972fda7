#include "host.h"

#include "mex.h"

#if defined(HAVE_OCTAVE)
// Octave's signal handler only records a signal; the interpreter acts on
// it at its next check (octave_quit), which throws octave::interrupt_exception
// for Ctrl-C. That exception passes through mexFunction like the host's
// errors do, so it is raised only after the solve has returned.
#include <pager.h>
#include <quit.h>

bool host_interrupt_pending(void) {
  return octave_signal_caught != 0 || octave_interrupt_state > 0;
}

bool host_interrupt_raise(void) {
  octave_quit();
  return false;
}

void host_output_flush(void) { octave::flush_stdout(); }

#elif defined(TOVRA_FAKEMEX)
bool host_interrupt_pending(void) { return fakemex_interrupt_pending(); }

bool host_interrupt_raise(void) {
  fakemex_interrupt_raise();
  return false;
}

void host_output_flush(void) { mexEvalString("flush"); }

#else
// MATLAB: drawnow is its way to flush the command window. The trapping
// form keeps an error inside drawnow (Ctrl-C among them) from unwinding
// through the solver's progress function.
void host_output_flush(void) {
  mxArray *const error = mexEvalStringWithTrap("drawnow;");
  if (error != nullptr)
    mxDestroyArray(error);
}

#if defined(TOVRA_MATLAB_INTERRUPT)
// Undocumented but long stable, in libut: true once Ctrl-C was pressed.
// MATLAB acts on the pending interrupt itself when sat returns.
extern "C" bool utIsInterruptPending(void);

bool host_interrupt_pending(void) { return utIsInterruptPending(); }
bool host_interrupt_raise(void) { return true; }
#else
bool host_interrupt_pending(void) { return false; }
bool host_interrupt_raise(void) { return true; }
#endif
#endif
