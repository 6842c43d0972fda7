// Calling the gateway through the fake host, for the gateway's unit tests:
// a call with its outcome, a solve with its answer, and a fixture that
// starts every test from the solver as loaded and an empty host.
#ifndef TOVRA_GATEWAY_FIXTURE_H
#define TOVRA_GATEWAY_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker.h"
#include "fake_host.h"

struct outcome {
  std::string error_id; // empty when the call returned
  std::string error_text;
  std::vector<mxArray *> outputs;
};

// The host always offers at least one output slot, as MATLAB does.
inline outcome call(int nlhs, std::vector<const mxArray *> args) {
  outcome o;
  o.outputs.assign(static_cast<size_t>(nlhs < 1 ? 1 : nlhs), nullptr);
  try {
    mexFunction(nlhs, o.outputs.data(), static_cast<int>(args.size()),
                args.data());
  } catch (const fakemex::mex_error &e) {
    o.error_id = e.identifier;
    o.error_text = e.what();
  }
  return o;
}

struct answer {
  double r;
  std::vector<double> x;
};

inline answer solve(const mxArray *matrix) {
  const outcome o = call(2, {fakemex::scalar(1), matrix});
  EXPECT_EQ(o.error_id, "") << o.error_text;
  if (!o.error_id.empty())
    return {-1, {}};
  const mxArray *const x = o.outputs[1];
  return {mxGetPr(o.outputs[0])[0], {x->pr.begin(), x->pr.end()}};
}

class gateway : public ::testing::Test {
protected:
  void SetUp() override {
    reset_to_load_state();
    fakemex::host_reset();
  }
  void TearDown() override {
    reset_to_load_state();
    fakemex::host_reset();
  }
};

#endif
