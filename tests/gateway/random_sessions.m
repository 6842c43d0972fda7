% Random sessions through the real sat module: each a few solves between
% sat(0) and sat(2), with bad calls among them and clear sat between
% sessions; every answer is checked against the formula the session built
% (every model against every clause, unsatisfiable answers of up to 14
% variables by enumeration), and every bad call must raise its error and
% leave the problem as it was. Not part of CI: run it through
% random_sessions.sh, which sets the number of sessions and the seed.

sessions = str2double(getenv("TOVRA_SESSIONS"));
seed = str2double(getenv("TOVRA_SEED"));
if (isnan(sessions))
  sessions = 200;
end
if (isnan(seed))
  seed = 1;
end
printf("random_sessions: %d sessions, seed %d\n", sessions, seed);
rand("state", seed);

% A clause: distinct variables with random signs (the matrix forms hold
% one entry per variable); the cell form may repeat or negate a literal.
function c = random_clause(var_n, width, for_cell)
  w = randi([1, width]);
  if (rand() < 0.02)
    w = 0;  % the empty clause, now and then
  end
  if (for_cell && rand() < 0.2 && var_n > 0)
    c = randi(var_n, 1, w) .* (2 * (rand(1, w) < 0.5) - 1);
    return;
  end
  c = randperm(var_n, min(var_n, w)) .* (2 * (rand(1, min(var_n, w)) < 0.5) - 1);
end

% The clauses in the input form asked for, the matrix width var_n; a
% logical matrix has no negative literals, so those clauses go dense.
function M = as_input(clauses, var_n, form)
  if (strcmp(form, "logical") && any(cellfun(@(c) any(c < 0), clauses)))
    form = "dense";
  end
  if (strcmp(form, "cell"))
    M = clauses;
    return;
  end
  negatives = [-1, 2, 0.5, NaN, -3];
  D = zeros(numel(clauses), var_n);
  for i = 1:numel(clauses)
    c = clauses{i};
    D(i, abs(c(c > 0))) = 1;
    neg = abs(c(c < 0));
    D(i, neg) = negatives(randi(numel(negatives), 1, numel(neg)));
  end
  switch (form)
    case "sparse"
      M = sparse(D');
      % sparse() keeps NaN and every other nonzero: the same entries.
    case "int8"
      D(D != 0 & D != 1) = -1;
      M = int8(D);
    case "logical"
      M = logical(D);
    otherwise
      M = D;
  end
end

function ok = satisfies(clauses, x)
  ok = true;
  for i = 1:numel(clauses)
    c = clauses{i};
    if (isempty(c) || !any((c > 0 & x(abs(c))' == 1) | (c < 0 & x(abs(c))' == -1)))
      ok = false;
      return;
    end
  end
end

% Every assignment at once, one per row, each clause cutting down the
% rows that satisfy all so far.
function found = brute_force_satisfiable(clauses, var_n)
  A = dec2bin(0:2^var_n - 1, max(var_n, 1)) == "1";
  alive = true(rows(A), 1);
  for i = 1:numel(clauses)
    c = clauses{i};
    satisfied = false(rows(A), 1);
    for l = c
      satisfied |= A(:, abs(l)) == (l > 0);
    end
    alive &= satisfied;
  end
  found = any(alive);
end

bad_calls = {
  "sat", "sat();"
  "sat:command", "r = sat(int8(1), [1]);"
  "sat_solver:rhs", "r = sat(1);"
  "sat_solver:rhs", "r = sat(1, [1], 5);"
  "sat_solver:lhs", "[a, b, c, d] = sat(1, [1]);"
  "sat_solver:matrix", "r = sat(1, single([1 -1]));"
  "sat_solver:matrix", "r = sat(1, 'ab');"
  "sat_solver:literal", "r = sat(1, {[1 -2], [0 3]});"
  "sat_solver:literal", "r = sat(1, {[-1], [2.5]});"
  "sat_solver:cell", "r = sat(1, {-1, true});"
  "sat_solver:options", "r = sat(1, {-1}, struct('time_limt', 1));"
  "sat_solver:size", "r = sat(1, zeros(0, 2^30));"
};

solve_n = 0; bad_n = 0; unsat_n = 0; unknown_n = 0;
for session = 1:sessions
  clear sat
  what = sprintf("seed %d session %d", seed, session);
  clauses = {};
  var_n = 0;
  if (rand() < 0.8)
    sat(0);
  end
  for step = 1:randi([1, 8])
    if (rand() < 0.2)
      k = randi(rows(bad_calls));
      try
        eval(bad_calls{k, 2});
        error("random_sessions:no_error", "%s: %s raised nothing", what, ...
              bad_calls{k, 2});
      catch e
        assert(strcmp(e.identifier, bad_calls{k, 1}), "%s: %s gave %s", ...
               what, bad_calls{k, 2}, e.identifier);
      end
      bad_n++;
      continue;
    end
    if (rand() < 0.05)
      sat(0);
      clauses = {};
      var_n = 0;
    end
    new_var_n = var_n + randi([0, 4]);
    if (new_var_n == 0)
      new_var_n = 1;
    end
    width = randi([2, 4]);
    forms = {"dense", "sparse", "cell", "int8", "logical"};
    form = forms{randi(numel(forms))};
    added = {};
    for i = 1:randi([0, 2 * new_var_n])
      added{end + 1} = random_clause(new_var_n, width, strcmp(form, "cell"));
    end
    M = as_input(added, new_var_n, form);
    nout = randi([0, 3]);
    quiet = rand() < 0.3;
    opts = struct();
    if (quiet)
      opts.quiet = true;
    end
    if (rand() < 0.15)
      opts.conflict_limit = randi(3);  % may end the search: r = -1
    end
    args = {1, M};
    if (!isempty(fieldnames(opts)) || rand() < 0.1)
      args{3} = opts;
    end
    switch (nout)
      case 0
        printed = evalc("sat(args{:});");
        r = ans;
      case 1
        printed = evalc("r = sat(args{:});");
      case 2
        printed = evalc("[r, x] = sat(args{:});");
      otherwise
        printed = evalc("[r, x, stats] = sat(args{:});");
        assert(stats.solve_time >= 0 && stats.conflicts >= 0);
    end
    clauses = [clauses, added];
    if (strcmp(form, "cell"))
      % A cell array creates only the variables its literals name.
      new_var_n = max([0, abs([added{:}])]);
    end
    var_n = max(var_n, new_var_n);
    solve_n++;
    expected_print = {"unknown\n", "unsatis\n", "satis\n"}{r + 2};
    assert(r != -1 || isfield(opts, "conflict_limit"), ...
           "%s: unknown without a limit", what);
    if (quiet)
      expected_print = "";
    end
    assert(strcmp(printed, expected_print), "%s: printed '%s', r = %d", ...
           what, printed, r);
    if (r == 1 && nout >= 2)
      % The matrix forms give the model of the call's width, a cell array
      % that of the whole problem; the widths here always reach var_n.
      assert(numel(x) == var_n, "%s: x has %d entries, not %d", what, ...
             numel(x), var_n);
      assert(satisfies(clauses, x), "%s: the model misses a clause", what);
    elseif (r == -1 && nout >= 2)
      assert(all(x == 0), "%s: unknown with a model", what);
      unknown_n++;
    elseif (r == 0)
      unsat_n++;
      if (var_n <= 14)
        assert(!brute_force_satisfiable(clauses, var_n), ...
               "%s: unsatisfiable, yet a model exists", what);
      end
    end
  end
  if (rand() < 0.9)
    sat(2);
  end
end
printf(["random_sessions: %d solves (%d unsatisfiable, %d unknown), " ...
        "%d bad calls, all right\n"], solve_n, unsat_n, unknown_n, bad_n);
