% sat_minimize (both methods) against Octave's glpk on problems a user
% could give to either: minimum vertex cover (unit and weighted), weighted
% set cover, and a schedule of jobs in slots with conflicts, capacities
% and preferences. Each instance is solved by all three, interleaved, and
% the optima must agree; prints one line of times per instance. A random
% formula may be unsatisfiable: the bench draws again until it is not. Run it
% through minimize_bench.sh, which puts sat on the path.
%
% glpk gets the natural integer program (each clause a row of the form
% "at least one"), sat the clauses a user would write; the schedule's
% "exactly one slot" and capacities go to sat through sat_exactly and
% sat_atmost.

seed = 11;
rand('state', seed);
randn('state', seed);
printf('minimize_bench: seed %d; times in seconds\n', seed);
printf('(>30 (c): the time limit of 30 s stopped it, c the best cost found)\n');
printf('%-28s %8s %9s %9s %9s\n', 'instance', 'optimum', 'linear', 'cores', ...
       'glpk');

% glpk's minimum of c'x over binary x with A x >= b (rows 'L') and
% A x = b (rows 'S').
function [best, seconds] = glpk_min(c, A, b, ctype)
  n = numel(c);
  started = tic;
  [~, best, errnum, extra] = glpk(c(:), A, b(:), zeros(n, 1), ones(n, 1), ...
                                  ctype, repmat('I', 1, n), 1, ...
                                  struct('msglev', 0));
  seconds = toc(started);
  assert(errnum == 0 && extra.status == 5, 'glpk: error %d, status %d', ...
         errnum, extra.status);
end

% The time includes handing over the clauses, as glpk's includes reading
% its matrix.
% A run stopped by the time limit gives NaN seconds and the best cost.
% Each run has a freshly loaded module: the search schedule runs on from
% one problem to the next within one, so that a run would otherwise
% depend on those before it.
function [best, seconds] = sat_min(C, w, method, limit)
  clear sat;
  started = tic;
  sat(0);
  sat(1, C, struct('quiet', true));
  [r, x, best] = sat_minimize(w, struct('quiet', true, 'method', method, ...
                                        'time_limit', limit));
  seconds = toc(started);
  if (r == -1)
    seconds = NaN;
  end
  assert(r ~= 0);
  sat(2);
end

function text = seconds_text(seconds, best, opt, limit)
  if (isnan(seconds))
    text = sprintf('>%d (%d)', limit, best);
  else
    assert(best == opt, 'sat found %d, glpk %d', best, opt);
    text = sprintf('%.3f', seconds);
  end
end

% Clauses of signed literals as glpk rows: sum of the positive literals
% plus (1 - x) of the negative ones at least 1.
function [A, b] = clause_rows_of(C, n)
  A = sparse(numel(C), n);
  b = ones(numel(C), 1);
  rows_ = zeros(1, 0); cols = zeros(1, 0); vals = zeros(1, 0);
  for i = 1:numel(C)
    c = C{i};
    rows_ = [rows_, i * ones(1, numel(c))];
    cols = [cols, abs(c)];
    vals = [vals, sign(c)];
    b(i) = 1 - sum(c < 0);
  end
  A = sparse(rows_, cols, vals, numel(C), n);
end

function compare(name, C, w, A, b, ctype)
  limit = 30;
  [lin, t_lin] = sat_min(C, w, 'linear', limit);
  [cor, t_cor] = sat_min(C, w, 'cores', limit);
  [opt, t_glpk] = glpk_min([w(:); zeros(columns(A) - numel(w), 1)], A, b, ctype);
  printf('%-28s %8d %9s %9s %9.3f\n', name, opt, ...
         seconds_text(t_lin, lin, opt, limit), ...
         seconds_text(t_cor, cor, opt, limit), t_glpk);
end

function edges = random_graph(n, degree)
  [i, j] = find(triu(rand(n) < degree / (n - 1), 1));
  edges = [i, j];
end

% Minimum vertex cover: every edge has an end in the cover.
for family_case = {{40, 4, 1}, {60, 4, 1}, {80, 4, 1}, {40, 4, 10}, {60, 4, 10}, ...
            {80, 4, 10}}
  [n, degree, wmax] = deal(family_case{1}{:});
  edges = random_graph(n, degree);
  C = num2cell(edges, 2)';
  w = randi(wmax, 1, n);
  [A, b] = clause_rows_of(C, n);
  compare(sprintf('vertex cover n=%d w<=%d', n, wmax), C, w, A, b, ...
          repmat('L', 1, numel(C)));
end

% Weighted set cover: each element in at least one chosen set.
for family_case = {{40, 60, 4}, {80, 120, 4}, {150, 200, 5}}
  [elements, sets, per_set] = deal(family_case{1}{:});
  member = false(elements, sets);
  for s = 1:sets
    member(randperm(elements, per_set), s) = true;
  end
  for e = find(~any(member, 2))'
    member(e, randi(sets)) = true;
  end
  C = arrayfun(@(e) find(member(e, :)), 1:elements, 'UniformOutput', false);
  w = randi(20, 1, sets);
  [A, b] = clause_rows_of(C, sets);
  compare(sprintf('set cover %dx%d', elements, sets), C, w, A, b, ...
          repmat('L', 1, numel(C)));
end

% The fewest true variables of a random 3-SAT formula (weights from 1 to
% 5): a logical problem with a price, where the relaxation of the integer
% program (every variable 1/2) says little.
for family_case = {{50, 3.5}, {80, 3.5}, {120, 3.0}}
  [v, ratio] = deal(family_case{1}{:});
  m = round(ratio * v);
  satisfiable = false;
  while (~satisfiable)
    C = arrayfun(@(c) randperm(v, 3) .* (2 * (rand(1, 3) > 0.5) - 1), 1:m, ...
                 'UniformOutput', false);
    sat(0);
    satisfiable = sat(1, C, struct('quiet', true)) == 1;
  end
  w = randi(5, 1, v);
  [A, b] = clause_rows_of(C, v);
  compare(sprintf('min-ones 3-SAT v=%d m=%d', v, m), C, w, A, b, ...
          repmat('L', 1, m));
end

% A schedule: each job in exactly one slot, conflicting jobs apart, at
% most cap jobs a slot, each (job, slot) with a cost of preference.
% Variable (job - 1) * slots + slot.
for family_case = {{20, 5, 5}, {40, 8, 6}, {60, 10, 7}}
  [jobs, slots, cap] = deal(family_case{1}{:});
  v = @(job, slot) (job - 1) * slots + slot;
  conflicts = random_graph(jobs, 3);
  C = {};
  top = jobs * slots;
  rows_ = {}; ctype = '';
  nvar = jobs * slots;
  Aeq = sparse(jobs, nvar);
  for job = 1:jobs
    [clauses, top] = sat_exactly(v(job, 1:slots), 1, top);
    C = [C, clauses];
    Aeq(job, v(job, 1:slots)) = 1;
  end
  Acap = sparse(slots, nvar);
  for slot = 1:slots
    [clauses, top] = sat_atmost(v(1:jobs, slot), cap, top);
    C = [C, clauses];
    Acap(slot, v(1:jobs, slot)) = -1;  % -sum >= -cap
  end
  Aconf = sparse(0, nvar);
  for e = 1:rows(conflicts)
    for slot = 1:slots
      C{end + 1} = -v(conflicts(e, :), slot);
      Aconf(end + 1, v(conflicts(e, :), slot)) = -1;  % -x - y >= -1
    end
  end
  w = randi([0 9], 1, nvar);
  A = [Aeq; Acap; Aconf];
  b = [ones(jobs, 1); -cap * ones(slots, 1); -ones(rows(Aconf), 1)];
  ctype = [repmat('S', 1, jobs), repmat('L', 1, slots + rows(Aconf))];
  compare(sprintf('schedule %d jobs %d slots', jobs, slots), C, w, A, b, ...
          ctype);
end
