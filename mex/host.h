/* What differs between the hosts the gateway runs in: how a pending
 * Ctrl-C is seen and raised, and how printed output is flushed. Octave is
 * recognised by its mex.h; MATLAB's interrupt query is used when the module
 * is built with TOVRA_MATLAB_INTERRUPT (it lives in MATLAB's libut, linked
 * with -lut); the project's fake MEX layer has its own. */
#ifndef TOVRA_MEX_HOST_H
#define TOVRA_MEX_HOST_H

/* Whether the user asked to interrupt. Called once per conflict from the
 * solver's progress function, so it only reads a flag: it never raises,
 * prints or evaluates anything. */
bool host_interrupt_pending(void);

/* After a solve stopped because host_interrupt_pending said so: raises the
 * host's own interrupt, which ends the call of sat (it does not return).
 * Returns false when there was nothing to raise after all (Octave saw
 * another signal than Ctrl-C), and the solve may go on; returns true when
 * the interrupt stays pending for the host to act on once sat returns
 * (MATLAB). */
bool host_interrupt_raise(void);

/* Makes what mexPrintf printed appear now, not when sat returns. */
void host_output_flush(void);

#endif
