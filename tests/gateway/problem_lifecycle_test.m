% One problem lives from sat(0) to sat(2): clauses accumulate, an
% unsatisfiable answer sticks, and misuse of the order is mended.

% --- A solve before any sat(0) starts the problem itself. This must be the
% first call of sat in the process.
[out, r, x] = sat_call(1, [1 -1; 0 1]);
assert(strcmp(out, "satis\n") && r == 1 && isequal(x, [1; 1]), ...
       "a solve before sat(0)");

% --- Clauses accumulate across solves: {x1} from the first call makes the
% second unsatisfiable; after sat(2) and sat(0) the second alone is not.
sat(0);
[out, r] = sat_call(1, [1]);
assert(r == 1);
[out, r, x] = sat_call(1, [-1]);
assert(strcmp(out, "unsatis\n") && r == 0 && isequal(x, 0), ...
       "{x1} was not kept from the first solve");
sat(2);
sat(0);
[out, r, x] = sat_call(1, [-1]);
assert(r == 1 && isequal(x, -1), "sat(2), sat(0) kept old clauses");

% --- Later calls add variables beyond those held and keep the old ones.
sat(0);
[out, r, x] = sat_call(1, [1 0; 0 -1]);
assert(r == 1 && isequal(x, [1; -1]));
[out, r, x] = sat_call(1, [0 0 0 1]);
assert(r == 1 && isequal(x, [1; -1; -1; 1]), "x = %s", mat2str(x));
[out, r, x] = sat_call(1, sparse([-1; 1; 0]));
assert(r == 0 && isequal(x, [0; 0; 0]), "{-x1, x2} conflicts with {x1}, {-x2}");

% --- Once unsatisfiable, every solve says so until sat(2) and sat(0),
% whatever it adds; sat(0) alone on a live problem also starts afresh.
later = {[1], zeros(0, 0), zeros(0, 5), sparse(2, 0), [1 1 1 1 1]};
for i = 1:numel(later)
  [out, r, x] = sat_call(1, later{i});
  assert(strcmp(out, "unsatis\n") && r == 0 && all(x == 0), ...
         "solve %d after an unsatisfiable answer", i);
end
sat(0);
[out, r] = sat_call(1, [-1]);
assert(r == 1, "sat(0) on a live unsatisfiable problem did not start afresh");

% --- A solve after sat(2) starts a fresh problem, even when the released
% one was unsatisfiable; sat(2) twice is harmless.
sat(0);
sat_call(1, [1; -1]);
sat(2);
sat(2);
[out, r, x] = sat_call(1, [-1]);
assert(r == 1 && isequal(x, -1), "a solve after sat(2)");
sat(2);

% --- Clearing the function unloads the module, releasing the problem
% through the handler it registered; the next solve starts a fresh one.
% (Octave's "clear functions" is MATLAB's "clear mex".)
for how = {"clear sat", "clear functions"}
  sat(0);
  sat_call(1, [1]);
  eval(how{1});
  [out, r] = sat_call(1, [-1]);
  assert(r == 1, "%s kept the problem", how{1});
end
% A load large enough to run on several threads leaves them waiting for
% the next one: unloading the module must end them first, and the module
% loaded again starts its own.
rand("state", 3);
C = num2cell(randi(1000, 50000, 3), 2);
for how = {"clear sat", "clear functions"}
  sat(0);
  [out, r] = sat_call(1, C);
  eval(how{1});
  [out, r_again] = sat_call(1, C);
  assert(r == 1 && r_again == 1, "a large load around %s", how{1});
  eval(how{1});
end
sat(0);
sat_call(1, [1]);
clear all
[out, r] = sat_call(1, [-1]);
assert(r == 1, "clear all kept the problem");

% --- Repeated problems in one process: the search schedule runs on, yet
% every answer stays right.
for round = 1:20
  sat(0);
  [out, r] = sat_call(1, [1 1; -1 1; 1 -1]);
  assert(r == 1);
  [out, r] = sat_call(1, [-1 -1]);
  assert(r == 0, "round %d", round);
end
sat(2);

disp("problem_lifecycle: all passed");
