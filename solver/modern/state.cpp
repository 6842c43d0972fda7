// The modern profile's state and the profile switch.
#include <cstring>
#include <new>

#include "modern.h"

namespace tovra {

modern_state &modern_state_get() {
  if (solver.modern == nullptr) {
    solver.modern = new (std::nothrow) modern_state{};
    if (solver.modern == nullptr)
      fatal_error("malloc error on line %d in file %s", __LINE__, __FILE__);
  }
  return *solver.modern;
}

void modern_state_free() {
  if (solver.modern != nullptr)
    elim_state_free(solver.modern->elim);
  delete solver.modern;
  solver.modern = nullptr;
}

} // namespace tovra

namespace {

struct profile_name {
  const char *name;
  int32_t profile;
};
constexpr profile_name profile_names[] = {
    {"default", tovra::PROFILE_DEFAULT},
    {"modern", tovra::PROFILE_MODERN},
};

} // namespace

int SAT_profile_set(const char *name) {
  if (name == nullptr)
    return 0;
  for (const profile_name &entry : profile_names)
    if (std::strcmp(entry.name, name) == 0) {
      // Only the modern search knows the eliminated variables.
      if (entry.profile != tovra::PROFILE_MODERN && solver.modern != nullptr)
        tovra::elim_restore();
      solver.profile = entry.profile;
      return 1;
    }
  return 0;
}

const char *SAT_profile_get(void) {
  for (const profile_name &entry : profile_names)
    if (entry.profile == solver.profile)
      return entry.name;
  return "default";
}
