% opts.assumptions and opts.reduce through the real module, against brute
% force: answers under random assumptions, failed sets that the clauses
% refute, models that satisfy the assumptions, a problem that stays usable
% after an answer under them, and bad assumptions refused before anything
% changes. Set TOVRA_SEED to replay another seed.

seed = 1515;
if (!isempty(getenv("TOVRA_SEED")))
  seed = str2double(getenv("TOVRA_SEED"));
end
printf("assumptions: seed %d\n", seed);
rand("state", seed);

% Signed-literal clauses as a dense matrix, for brute force.
function D = dense_of(clauses, v)
  D = zeros(numel(clauses), v);
  for i = 1:numel(clauses)
    c = clauses{i};
    D(i, abs(c)) = 2 * (c > 0) - 1;  % 1 positive, -1 negative
  end
end

function D = with_units(D, lits)
  for l = lits(:)'
    D(end + 1, :) = 0;
    D(end, abs(l)) = 2 * (l > 0) - 1;
  end
end

% Tautologies and repeats are left out: brute force reads one entry a
% variable.
function clauses = random_clauses(v, n)
  clauses = cell(1, n);
  for i = 1:n
    vars = randperm(v, randi([1, 3]));
    clauses{i} = vars .* (2 * (rand(size(vars)) < 0.5) - 1);
  end
end

% --- Random questions on one growing problem, each answered from the
% clauses given so far and that solve's assumptions.
v = 8;
sat(0);
given = {};
for question = 1:120
  if (rand() < 0.3)
    added = random_clauses(v, randi([1, 4]));
  else
    added = {};
  end
  given = [given, added];
  n = randi([0, 5]);
  assumptions = randi(v, 1, n) .* (2 * (rand(1, n) < 0.5) - 1);
  printed = evalc(["[r, x, stats] = sat(1, added, " ...
                   "struct('assumptions', assumptions));"]);
  D = dense_of(given, v);
  expected = formula_satisfiable(with_units(D, assumptions));
  assert(r == expected, "question %d: r = %d, brute force %d", question, ...
         r, expected);
  assert(strcmp(printed, {"unsatis\n", "satis\n"}{r + 1}), "printed %s", ...
         printed);
  failed = stats.failed;
  assert(isrow(failed) || isempty(failed));
  if (r == 1)
    assert(isempty(failed));
    assert(numel(x) >= max([abs(assumptions), 0]));
    assert(all(x(abs(assumptions)) == sign(assumptions)'), ...
           "question %d: an assumption is false in the model", question);
    assert_model_satisfies(D, x(1:v), sprintf("question %d", question));
  else
    assert(all(ismember(failed, assumptions)), "failed %s of %s", ...
           mat2str(failed), mat2str(assumptions));
    assert(numel(unique(failed)) == numel(failed));
    assert(!formula_satisfiable(with_units(D, failed)), ...
           "question %d: failed %s leaves the clauses satisfiable", ...
           question, mat2str(failed));
    if (formula_satisfiable(D))
      assert(!isempty(failed), "question %d: empty failed set", question);
      % Usable: a solve without the assumptions finds a model.
      [printed, r_free] = sat_call(1, {});
      assert(r_free == 1, "question %d: the problem stayed unsatisfiable", ...
             question);
    end
  end
end
sat(2);

% --- -v is not v; a variable only assumed is in x; both [] and {} solve
% again without adding a clause; integer classes read as they look.
sat(0);
[r, x, stats] = sat(1, {1}, struct("assumptions", -1, "quiet", true));
assert(r == 0 && isequal(stats.failed, -1) && isequal(x, 0));
[r, x, stats] = sat(1, [], struct("assumptions", [1 4], "quiet", true));
assert(r == 1 && numel(x) == 4 && x(1) == 1 && x(4) == 1);
assert(isempty(stats.failed));
[r, x] = sat(1, {}, struct("assumptions", int8([-4 1]), "quiet", true));
assert(r == 1 && x(1) == 1 && x(4) == -1 && numel(x) == 4);
r = sat(1, {}, struct("assumptions", zeros(1, 0), "quiet", true));
assert(r == 1);

% --- The formula unsatisfiable in itself: the failed set is empty, and it
% stays so.
sat(0);
[r, x, stats] = sat(1, {1, -1}, struct("assumptions", 2, "quiet", true));
assert(r == 0 && isempty(stats.failed));
[printed, r] = sat_call(1, {});
assert(r == 0);

% --- stats.failed only comes with opts.assumptions.
sat(0);
[r, x, stats] = sat(1, {[1 2]}, struct("quiet", true));
assert(!isfield(stats, "failed"));
[r, x, stats] = sat(1, {}, struct("assumptions", [], "quiet", true));
assert(isfield(stats, "failed") && isempty(stats.failed));

% --- Bad assumptions: refused, nothing added, nothing created.
sat(0);
sat_call(1, {[1 2]});
bad = {"0", "[1 0]", "0.5", "NaN", "Inf", "-Inf", "2^30", "true", "'a'", ...
       "{{1}}", "sparse(1)", "1i", "[1 2; 3 4]", "ones(1, 1, 2)"};
for i = 1:numel(bad)
  statement = sprintf("r = sat(1, {-1}, struct('assumptions', %s));", bad{i});
  expect_sat_error("sat_solver:options", ...
                   ["assumptions must be a vector of nonzero integers " ...
                    "from -1073741823 to 1073741823"], statement);
end
[printed, r, x] = sat_call(1, {});
assert(r == 1 && numel(x) == 2, "a refused call changed the problem");

% --- reduce: x keeps values that satisfy every clause, 0 elsewhere.
for trial = 1:40
  sat(0);
  clauses = random_clauses(v, randi([1, 12]));
  [r, x] = sat(1, clauses, struct("reduce", true, "quiet", true));
  D = dense_of(clauses, v);
  x(end + 1:v) = 0;  % x covers the variables the clauses name
  assert(r == formula_satisfiable(D));
  if (r == 1)
    assert(all(ismember(x, [-1 0 1])));
    [present, positive] = clause_rows(D);
    value = repmat(x', rows(present), 1);
    satisfied = any(present & ((positive & value == 1) | ...
                               (!positive & value == -1)), 2);
    assert(all(satisfied), "trial %d: the reduced model misses a clause", ...
           trial);
  end
end
sat(0);
[r, x] = sat(1, {[1 2 3]}, struct("reduce", true, "quiet", true));
assert(r == 1 && nnz(x) == 1, "one literal satisfies the one clause");
expect_sat_error("sat_solver:options", "reduce must be true or false", ...
                 "sat(1, {}, struct('reduce', 'yes'))");
sat(2);
disp("assumptions: all passed");
