% Command dispatch and every error sat raises, in the order it checks.
% A failed assert ends octave-cli with a non-zero status.

rhs = "\n\r wrong number of arguments : one expected";
lhs = "\n\r wrong number of outputs : one to three expected";
command = "\n\r command must be a non-empty real double array";
matrix = ["\n\r clause matrix must be a real double, logical or integer " ...
          "matrix, dense or sparse, or a cell array of clauses"];

% --- No argument at all is refused before anything else is looked at.
expect_sat_error("sat", "\n\r no function to call\n", "sat();");
expect_sat_error("sat", "\n\r no function to call\n", "[a, b, c] = sat();");

% --- A solve needs the clauses and at most an options struct, then at most
% three outputs; the argument count is checked first.
calls = {
  "sat_solver:rhs", rhs, "r = sat(1);"
  "sat_solver:rhs", rhs, "r = sat(1, [1], [1]);"
  "sat_solver:rhs", rhs, "sat(1);"
  "sat_solver:rhs", rhs, "[a, b, c] = sat(1, [1], 2);"
  "sat_solver:rhs", rhs, "r = sat(1, [1], struct(), struct());"
  "sat_solver:lhs", lhs, "[a, b, c, d] = sat(1, [1]);"
  "sat_solver:lhs", lhs, "[a, b, c, d] = sat(1, {});"
};
for i = 1:rows(calls)
  expect_sat_error(calls{i, :});
end

% --- The command must be a non-empty real full double array; anything else
% is refused without touching the problem (a bad 0 must not reset it).
sat(0);
[out, r] = sat_call(1, [1]);
assert(r == 1);
bad_commands = {"[]", "zeros(0, 3)", "single(0)", "int32(2)", "uint8(1)", ...
                "'0'", "true", "false", "1i", "complex(0, 0)", ...
                "sparse(0)", "sparse(2)", "{0}", "struct()", "@sin"};
for i = 1:numel(bad_commands)
  expect_sat_error("sat:command", command, ...
                   sprintf("sat(%s);", bad_commands{i}));
  expect_sat_error("sat:command", command, ...
                   sprintf("r = sat(%s, [1]);", bad_commands{i}));
end
[out, r] = sat_call(1, [-1]);
assert(r == 0, "the clause {x1} survived the refused commands");

% --- The clause matrix must be a real two-dimensional double, logical or
% integer matrix (or a cell array); the counts are checked before it is
% looked at.
sat(0);
bad_matrices = {"single(1)", "1i", "[1 -1i]", "zeros(1, 1, 2)", ...
                "int8(ones(1, 1, 2))", "'a'", "struct()", "@sin"};
for i = 1:numel(bad_matrices)
  expect_sat_error("sat_solver:matrix", matrix, ...
                   sprintf("r = sat(1, %s);", bad_matrices{i}));
end
expect_sat_error("sat_solver:lhs", lhs, "[a, b, c, d] = sat(1, single(1));");
[out, r] = sat_call(1, [1]);
assert(r == 1, "a refused matrix changed the problem");

% --- Matrices beyond the solver's limits are refused before anything is
% created; they cost no memory when the other dimension is 0.
variables = "\n\r too many variables : at most 1073741823";
clauses = "\n\r too many clauses : at most 1073741823";
too_big = {
  "zeros(0, 2^30)", variables
  "sparse(2^30, 0)", variables
  "sparse(2^30, 1)", variables
  "zeros(2^30, 0)", clauses
};
for i = 1:rows(too_big)
  expect_sat_error("sat_solver:size", too_big{i, 2}, ...
                   sprintf("[r, x] = sat(1, %s);", too_big{i, 1}));
end
[out, r] = sat_call(1, [-1]);
assert(r == 0, "a refused size changed the problem");

% --- 0 and 2 are compared as doubles: -0 initialises, NaN and every other
% value solve. Further arguments of sat(0) and sat(2) are ignored.
solving = [1, 3, -1, 0.5, NaN, Inf, 2 + eps(2), -2];
for k = solving
  sat(0);
  [out, r, x] = sat_call(k, [1]);
  assert(strcmp(out, "satis\n") && r == 1 && x == 1, "command %g", k);
end
starting = {"0", "-0", "[0 5]", "0, [1]", "-0, 'ignored', {}"};
for i = 1:numel(starting)
  sat(0);
  sat_call(1, [1]);
  eval(sprintf("sat(%s);", starting{i}));
  [out, r] = sat_call(1, [-1]);
  assert(r == 1, "sat(%s) did not start a fresh problem", starting{i});
end
releasing = {"2", "[2 0]", "2, [1]", "2, 'ignored', {}"};
for i = 1:numel(releasing)
  sat(0);
  sat_call(1, [1]);
  eval(sprintf("sat(%s);", releasing{i}));
  [out, r] = sat_call(1, [-1]);
  assert(r == 1, "sat(%s) did not release the problem", releasing{i});
end
sat(2);

% --- help sat shows the help text shipped beside the module.
text = evalc("help sat");
assert(!isempty(strfind(text, "[r, x] = sat(k, M)")), "help sat: %s", text);
assert(!isempty(strfind(text, "sat_solver:lhs")));

disp("commands_and_errors: all passed");
