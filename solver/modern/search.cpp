// The modern profile's search driver.
#include "modern.h"

namespace tovra {

// For now the default loop; the profile's own schedule replaces it.
int modern_solve() {
  modern_state_get();
  control_solve_begin();
  assumptions_solve_begin();
  int answer = elim_solve_begin();
  while (answer == SAT_STATUS_UNDEF &&
         (answer = search_propagate()) == SAT_STATUS_UNDEF) {
    const int decided = decide();
    if (decided == DECIDE_FAILED || decided == DECIDE_STOPPED) {
      backtrack(ROOT_LEVEL);
      answer = decided == DECIDE_FAILED ? SEARCH_FAILED : SEARCH_STOPPED;
      break;
    }
  }
  if (answer == SAT_STATUS_SAT)
    elim_model_extend();
  assumptions_solve_end();
  control_solve_end(answer == SEARCH_STOPPED);
  return answer == SEARCH_FAILED ? SAT_STATUS_UNSAT : solver.SAT_status;
}

} // namespace tovra
