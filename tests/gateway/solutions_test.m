% sat_solutions through the real module, against brute force: the projected
% solutions of random formulas, each once, as many as asked for, under
% assumptions too; the problem answering as before afterwards; the end of
% a listing by a limit; and refusals that leave the problem untouched.
% Set TOVRA_SEED to replay another seed; TOVRA_TRIALS (memcheck.sh) runs
% fewer formulas.
seed = 1717;
if (!isempty(getenv("TOVRA_SEED")))
  seed = str2double(getenv("TOVRA_SEED"));
end
trial_n = 80;
if (!isempty(getenv("TOVRA_TRIALS")))
  trial_n = min(trial_n, str2double(getenv("TOVRA_TRIALS")));
end
printf("solutions: seed %d, %d formulas\n", seed, trial_n);
rand("state", seed);
q = struct("quiet", true);

% Every assignment of variables 1:v (rows of +1/-1) that satisfies the
% clauses and the unit literals.
function A = brute_models(clauses, v, units)
  A = zeros(1, 0);
  if (v > 0)
    A = 2 * (dec2bin(0:2^v - 1, v) == "1") - 1;
  end
  for c = [clauses, num2cell(units)]
    lits = c{1};
    A = A(any(A(:, abs(lits)) == sign(lits), 2), :);
  end
end

function clauses = random_clauses(v, n)
  clauses = cell(1, n);
  for i = 1:n
    vars = randperm(v, randi([1, min(3, v)]));
    clauses{i} = vars .* (2 * (rand(size(vars)) < 0.5) - 1);
  end
end

% --- Random formulas over v variables (some named by no clause), random
% projections (in any order, sometimes with a variable beyond the problem),
% random n, sometimes under assumptions.
for trial = 1:trial_n
  v = randi([1, 7]);
  clauses = random_clauses(v, randi([0, 10]));
  sat(0);
  sat(1, clauses, q);
  problem_v = max([0, abs([clauses{:}])]);
  beyond = randi([0, 1]);           % one variable that no clause names
  vars = randperm(problem_v + beyond, randi([0, problem_v + beyond]));
  units = zeros(1, 0);
  opts = q;
  if (rand() < 0.3 && problem_v > 0)
    units = randperm(problem_v, randi([1, min(2, problem_v)]));
    units = units .* (2 * (rand(size(units)) < 0.5) - 1);
    opts.assumptions = units;
  end
  n = [Inf, randi([0, 6])](randi(2));
  [X, r] = sat_solutions(n, vars, opts);
  all_v = max([problem_v, vars, 0]);
  models = brute_models(clauses, all_v, units);
  listed = vars;
  if (isempty(vars))
    listed = 1:problem_v;         % [] is every variable of the problem
  end
  if (isempty(listed))
    expected = zeros(rows(models) > 0, 0);
  else
    expected = unique(models(:, listed), "rows");
  end
  what = sprintf("trial %d (n %g, vars %s)", trial, n, mat2str(vars));
  assert(columns(X) == numel(listed), "%s: %d columns", what, columns(X));
  assert(rows(X) == min(n, rows(expected)), "%s: %d rows of %d", what, ...
         rows(X), rows(expected));
  assert(rows(unique(X, "rows")) == rows(X), "%s: a row twice", what);
  assert(isempty(listed) || all(ismember(X, expected, "rows")), ...
         "%s: a row is no solution", what);
  if (rows(expected) == 0)
    assert(r == 0, "%s: r = %d without a model", what, r);
  else
    assert(r == 1 - (n > rows(expected)), "%s: r = %d", what, r);
  end
  % The problem answers as before: alone, under the listing's assumptions
  % and under others.
  for assumed = {zeros(1, 0), units, randi(all_v + 1, 1, 2) .* [1 -1]}
    lits = assumed{1}(abs(assumed{1}) <= problem_v);
    [answer, x] = sat(1, {}, struct("quiet", true, "assumptions", lits));
    models = brute_models(clauses, max(problem_v, 1), lits);
    assert(answer == (rows(models) > 0), "%s: afterwards r = %d", what, answer);
  end
end
sat(2);

% --- All variables by default; x of later solves covers the activation
% variable, which is false for good. Without a problem there is one
% solution, the empty one.
sat(0);
sat(1, {[1 2], [-1 -2]}, q);
[X, r] = sat_solutions(Inf, [], q);
assert(isequal(sortrows(X), [-1 1; 1 -1]) && r == 0);
[answer, x] = sat(1, {}, q);
assert(answer == 1 && numel(x) == 3 && x(3) == -1);
sat(2);
[X, r] = sat_solutions(Inf, [], q);
assert(isequal(size(X), [1 0]) && r == 0);

% --- The n-queens for n = 6 have 4 solutions; at most 2 of them asked
% for, 2 come, and r says there may be more.
n = 6;
cell_var = @(row, col) n * (row - 1) + col;
C = {};
for i = 1:n
  C{end + 1} = cell_var(i, 1:n);
end
[i, j] = meshgrid(1:n^2);
[ri, ci, rj, cj] = deal(ceil(i / n), mod(i - 1, n), ceil(j / n), mod(j - 1, n));
attack = i < j & (ri == rj | ci == cj | abs(ri - rj) == abs(ci - cj));
C = [C, num2cell(-[i(attack), j(attack)], 2)'];
sat(0);
sat(1, C, q);
[X, r] = sat_solutions(2, 1:n^2, q);
assert(rows(X) == 2 && r == 1);
[X, r] = sat_solutions(Inf, 1:n^2, q);
assert(rows(X) == 4 && r == 0 && all(sum(X == 1, 2) == n));

% --- What it prints, unless quiet.
printed = evalc("X = sat_solutions(Inf, 1:n^2);");
assert(strcmp(printed, "4 solutions (all of them)\n"), printed);
printed = evalc("X = sat_solutions(1, 1:n^2);");
assert(strcmp(printed, "1 solution (there may be more)\n"), printed);
sat(2);

% --- A limit: the permutations of 6 (pigeons into as many holes) take
% conflicts to list; a budget of 30 for the whole listing stops it with
% those found so far, said by r or, without it, by a warning.
perm = pigeonhole_clauses(6);
perm = perm(cellfun(@(c) all(abs(c) <= 36), perm));  % 6 pigeons
limits = struct("quiet", true, "conflict_limit", 30);
sat(0);
sat(1, perm, q);
[X, r] = sat_solutions(Inf, 1:36, limits);
assert(r == -1 && rows(X) > 0 && rows(X) < 720, "r %d, %d rows", r, rows(X));
assert(rows(unique(X, "rows")) == rows(X));
warning("error", "sat_solutions:limit");
try
  X = sat_solutions(Inf, 1:36, limits);
  error("solutions:no_warning", "a limit raised no warning");
catch e
  assert(strcmp(e.identifier, "sat_solutions:limit"), e.identifier);
end
warning("on", "sat_solutions:limit");
[X, r] = sat_solutions(Inf, 1:36, q);
assert(rows(X) == 720 && r == 0, "%d permutations", rows(X));
% A first solve stopped by the limit: no row.
sat(0);
sat(1, pigeonhole_clauses(7), struct("quiet", true, "conflict_limit", 1));
[X, r] = sat_solutions(Inf, 1:3, limits);
assert(isequal(size(X), [0 3]) && r == -1);
sat(2);

% --- Refusals, the problem untouched: no clause, no variable added.
sat(0);
sat(1, {[1 2]}, q);
bad = {"sat_solutions()", "sat_solutions:usage";
       "sat_solutions(1, [], 'quiet')", "sat_solutions:usage";
       "sat_solutions(-1)", "sat_solutions:n";
       "sat_solutions(1.5)", "sat_solutions:n";
       "sat_solutions(NaN)", "sat_solutions:n";
       "sat_solutions([1 2])", "sat_solutions:n";
       "sat_solutions(1, [1 0])", "sat_solutions:vars";
       "sat_solutions(1, -2)", "sat_solutions:vars";
       "sat_solutions(1, 0.5)", "sat_solutions:vars";
       "sat_solutions(1, {1})", "sat_solutions:vars";
       "sat_solutions(1, [], struct('reduce', false))", "sat_solutions:options";
       "sat_solutions(1, [], struct('quiet', 'yes'))", "sat_solver:options";
       "sat_solutions(1, [], struct('time_limit', -1))", "sat_solver:options";
       "sat_solutions(1, [], struct('assumptions', {{1}}))", "sat_solver:options";
       "sat_solutions(1, [], struct('bogus', 1))", "sat_solver:options"};
for i = 1:rows(bad)
  expect_sat_error(bad{i, 2}, "", [bad{i, 1} ";"]);
end
[answer, x] = sat(1, {}, q);
assert(answer == 1 && numel(x) == 2, "a refused call changed the problem");
sat(2);
disp("solutions: all passed");
