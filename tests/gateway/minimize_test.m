% sat_minimize through the real module, both methods, against Octave's glpk
% (mixed-integer programming) on random small weighted problems: the same
% optimum, a model that satisfies the clauses and costs what is said, x
% over every variable of the problem and of w, and the problem answering
% as before afterwards. Then no model, a limit, and refusals. Exit 77
% (skipped) without glpk. Set TOVRA_SEED to replay another seed;
% TOVRA_TRIALS (memcheck.sh) runs fewer problems.
if (exist("glpk") == 0)
  disp("minimize: glpk not found: skipped");
  exit(77);
end
seed = 2323;
if (!isempty(getenv("TOVRA_SEED")))
  seed = str2double(getenv("TOVRA_SEED"));
end
trial_n = 60;
if (!isempty(getenv("TOVRA_TRIALS")))
  % Each problem is solved three times over (glpk, both methods).
  trial_n = min(trial_n, ceil(str2double(getenv("TOVRA_TRIALS")) / 2));
end
printf("minimize: seed %d, %d problems\n", seed, trial_n);
rand("state", seed);
q = struct("quiet", true);
methods = {"linear", "cores"};

% glpk's least cost of binary x under the clauses and the unit literals
% (a clause: its positive literals plus 1 - x of its negative ones at
% least 1), NaN without any.
function best = glpk_min(clauses, units, w, v)
  rows_ = [clauses, num2cell(units)];
  A = zeros(numel(rows_), v);
  b = ones(numel(rows_), 1);
  for i = 1:numel(rows_)
    c = rows_{i};
    A(i, abs(c)) = sign(c);
    b(i) = 1 - sum(c < 0);
  end
  c = zeros(v, 1);
  c(1:numel(w)) = w;
  [~, best, errnum, extra] = glpk(c, A, b, zeros(v, 1), ones(v, 1), ...
                                  repmat("L", 1, numel(rows_)), ...
                                  repmat("I", 1, v), 1, struct("msglev", 0));
  % errnum 10: the presolver found no primal feasible point; status 110:
  % no integer one.
  if (errnum == 10 || (errnum == 0 && extra.status == 110))
    best = NaN;
  else
    assert(errnum == 0 && extra.status == 5, "glpk: error %d, status %d", ...
           errnum, extra.status);
  end
end

function clauses = random_clauses(v, n)
  clauses = cell(1, n);
  for i = 1:n
    vars = randperm(v, randi([1, min(3, v)]));
    clauses{i} = vars .* (2 * (rand(size(vars)) < 0.6) - 1);
  end
end

% --- Random weighted problems: weights from 0, sometimes beyond the
% problem's variables, sometimes under assumptions; the answer of a solve
% afterwards, alone and under other assumptions, is that of before.
for trial = 1:trial_n
  v = randi([2, 12]);
  clauses = random_clauses(v, randi([1, 3 * v]));
  problem_v = max(abs([clauses{:}]));
  w = randi([0, 9], 1, randi([1, problem_v + 2]));
  w(rand(size(w)) < 0.2) = 0;
  units = zeros(1, 0);
  if (rand() < 0.3)
    units = randperm(problem_v, 1) * (2 * (rand() < 0.5) - 1);
  end
  all_v = max(problem_v, numel(w));
  best = glpk_min(clauses, units, w, all_v);
  for m = 1:2
    what = sprintf("trial %d, %s", trial, methods{m});
    sat(0);
    sat(1, clauses, q);
    opts = struct("quiet", true, "method", methods{m});
    if (!isempty(units))
      opts.assumptions = units;
    end
    [r, x, cost] = sat_minimize(w, opts);
    if (isnan(best))
      assert(r == 0 && cost == Inf && isequal(x, zeros(all_v, 1)), ...
             "%s: r = %d, cost %g without a model", what, r, cost);
    else
      assert(r == 1 && cost == best, "%s: cost %g, glpk %g", what, cost, best);
      assert(isequal(size(x), [all_v 1]) && all(abs(x) == 1), "%s: x", what);
      assert(sum(w(x(1:numel(w)) == 1)) == cost, "%s: x costs more", what);
      assert(all(cellfun(@(c) any(x(abs(c)) == sign(c)'), clauses)), ...
             "%s: x misses a clause", what);
      assert(all(x(abs(units)) == sign(units)), "%s: x against units", what);
    end
    free = isnan(glpk_min(clauses, [], [], problem_v));
    other = randi(problem_v) * [1 -1](randi(2));
    assert(sat(1, {}, q) == !free, "%s: afterwards, alone", what);
    answer = sat(1, {}, struct("quiet", true, "assumptions", other));
    assert(answer == !isnan(glpk_min(clauses, other, [], problem_v)), ...
           "%s: afterwards, under %d", what, other);
  end
end

% --- Zero cost at once, no weights at all, and what it prints.
sat(0);
sat(1, {[1 2], [-1 -2]}, q);
[r, x, cost] = sat_minimize([0 0], q);
assert(r == 1 && cost == 0 && numel(x) == 2);
[r, x, cost] = sat_minimize([], q);
assert(r == 1 && cost == 0 && numel(x) == 2);
printed = evalc("[r, x, cost] = sat_minimize([3 5]);");
assert(strcmp(printed, "optimum 3\n") && isequal(x, [1; -1]), printed);
sat(0);
printed = evalc("[r, x, cost] = sat_minimize([1 1], struct('method', 'cores'));");
assert(strcmp(printed, "optimum 0\n") && isequal(x, [-1; -1]), printed);
sat(1, {1, -1}, q);
printed = evalc("[r, x, cost] = sat_minimize([1 1]);");
assert(strcmp(printed, "unsatis\n") && r == 0 && cost == Inf, printed);

% --- A limit: the least vertex cover of a 5-regular graph on 40 nodes
% takes more than 5 conflicts to prove; r is -1, x the cheapest model
% found (a cover) and cost its cost; the problem answers as before.
rand("state", 5);
edges = zeros(0, 2);
for node = 1:40
  for next = randperm(40, 3)
    if (next != node)
      edges(end + 1, :) = sort([node, next]);
    end
  end
end
C = num2cell(unique(edges, "rows"), 2)';
for m = 1:2
  sat(0);
  sat(1, C, q);
  [r, x, cost] = sat_minimize(ones(1, 40), struct("quiet", true, ...
                              "conflict_limit", 5, "method", methods{m}));
  assert(r == -1 && cost < Inf && cost == sum(x == 1), "%s: r %d, cost %g", ...
         methods{m}, r, cost);
  assert(all(cellfun(@(c) any(x(c) == 1), C)), "%s: no cover", methods{m});
  [r, x] = sat(1, {}, q);
  assert(r == 1);
  printed = evalc(["sat_minimize(ones(1, 40), struct('conflict_limit', 5, " ...
                   "'method', methods{m}));"]);
  assert(strncmp(printed, "unknown (the best found costs ", 30), printed);
end

% --- Refusals, the problem untouched: no clause, no variable added.
sat(0);
sat(1, {[1 2]}, q);
bad = {"sat_minimize()", "sat_minimize:usage";
       "sat_minimize([1 1], 'quiet')", "sat_minimize:usage";
       "sat_minimize([1 -1])", "sat_minimize:weights";
       "sat_minimize([1 0.5])", "sat_minimize:weights";
       "sat_minimize([1 Inf])", "sat_minimize:weights";
       "sat_minimize([1 NaN])", "sat_minimize:weights";
       "sat_minimize({1})", "sat_minimize:weights";
       "sat_minimize([1 1; 1 1])", "sat_minimize:weights";
       "sat_minimize(1, struct('method', 'fast'))", "sat_minimize:options";
       "sat_minimize(1, struct('method', 1))", "sat_minimize:options";
       "sat_minimize(1, struct('reduce', true))", "sat_minimize:options";
       "sat_minimize(1, struct('quiet', int8(1)))", "sat_solver:options";
       "sat_minimize(1, struct('conflict_limit', 0))", "sat_solver:options";
       "sat_minimize(1, struct('assumptions', 0))", "sat_solver:options";
       "sat_minimize(1, struct('bogus', 1))", "sat_solver:options"};
for i = 1:rows(bad)
  expect_sat_error(bad{i, 2}, "", [bad{i, 1} ";"]);
end
[answer, x] = sat(1, {}, q);
assert(answer == 1 && numel(x) == 2, "a refused call changed the problem");
sat(2);
disp("minimize: all passed");
