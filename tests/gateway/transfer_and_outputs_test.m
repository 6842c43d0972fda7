% How a clause matrix becomes clauses, and what sat prints and returns.
% Each case starts a fresh problem; the verdict printed is compared whole.
% (A statement comes first so that Octave reads this file as a script.)

SAT = "satis\n";
UNSAT = "unsatis\n";

function check(what, M, nout, printed, r, x)
  sat(0);
  [out, r_got, x_got] = sat_call(1, M, nout);
  assert(strcmp(out, printed), "%s: printed '%s'", what, out);
  assert(isequal(r_got, r), "%s: r = %s", what, mat2str(r_got));
  if (nout == 2)
    assert(isequal(size(x_got), size(x)) && isequal(x_got, x), ...
           "%s: x = %s, expected %s", what, mat2str(x_got), mat2str(x));
  end
end

cases = {
  % what, M, outputs, printed, r, x
  "dense rows are clauses: {x1, -x2} and {x2}", [1 -1; 0 1], 2, SAT, 1, [1; 1]
  "sparse columns are clauses: the same pair", sparse([1 0; -1 1]), 2, SAT, 1, [1; 1]
  "one output gives r alone", [1 -1; 0 1], 1, SAT, 1, []
  "a dense row of zeros is the empty clause", [1 0; 0 0], 2, UNSAT, 0, [0; 0]
  "a sparse column without entries is the empty clause", sparse([1 0; 0 0]), 2, UNSAT, 0, [0; 0]
  "an unsatisfiable answer with one output", [0 0], 1, UNSAT, 0, []
  "a dense column of zeros is a free variable", [0 1 0], 2, SAT, 1, [-1; 1; -1]
  "a sparse row of zeros is a free variable", sparse([0; 1; 0]), 2, SAT, 1, [-1; 1; -1]
  "a 0x0 matrix is the empty formula", zeros(0, 0), 2, SAT, 1, zeros(0, 1)
  "a sparse 0x0 matrix is the empty formula", sparse(0, 0), 2, SAT, 1, zeros(0, 1)
  "0xV dense: V variables, each decided false", zeros(0, 3), 2, SAT, 1, [-1; -1; -1]
  "Vx0 sparse: V variables, each decided false", sparse(3, 0), 2, SAT, 1, [-1; -1; -1]
  "one wide row {x1, x3, -x4} forced by units", [1 0 1 -1; -1 0 0 0; 0 0 0 1], 2, SAT, 1, [-1; -1; 1; 1]
  "rows are not columns: sparse([1 1]) is {x1} twice", sparse([1 1]), 2, SAT, 1, 1
  "rows are not columns: dense [1 1; -1 0] is {x1, x2}, {-x1}", [1 1; -1 0], 2, SAT, 1, [-1; 1]
  "x1 and not x1 is unsatisfiable", [1; -1], 2, UNSAT, 0, 0
};
for i = 1:rows(cases)
  check(cases{i, :});
end

% --- Only exactly 1 is a positive literal; every other present value is a
% negative one. A single-entry clause shows which: a negative literal gives
% x = -1, a positive one x = +1, and a dropped entry the empty clause.
values = [-1, 2, 0.5, -0.5, 1 + eps, 1 - eps(0.5), Inf, -Inf, NaN, 1e300];
for v = values
  check(sprintf("dense entry %.17g is negative", v), v, 2, SAT, 1, -1);
  check(sprintf("sparse entry %.17g is negative", v), sparse(v), 2, SAT, 1, -1);
  check(sprintf("dense entry %.17g against {x1}", v), [v; 1], 2, UNSAT, 0, 0);
end
check("dense entry 1 is positive", 1, 2, SAT, 1, 1);
check("sparse entry 1 is positive", sparse(1), 2, SAT, 1, 1);
check("a NaN beside a 1 keeps both", [NaN 1; 0 -1], 2, SAT, 1, [-1; -1]);
check("dense entry -0 equals 0: the empty clause", -0, 2, UNSAT, 0, 0);

% --- The model covers the V of the current call, not every variable held.
sat(0);
[out, r, x] = sat_call(1, [0 0 0 1]);
[out, r, x] = sat_call(1, [1]);
assert(r == 1 && isequal(x, 1), "x has %d entries", numel(x));
[out, r, x] = sat_call(1, zeros(0, 0));
assert(r == 1 && isequal(size(x), [0 1]));

sat(2);
disp("transfer_and_outputs: all passed");
