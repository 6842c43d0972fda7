% Options and the third output through the real module: limits give r = -1
% and "unknown", quiet prints nothing, stats reports the solve, and a bad
% option is refused before anything changes.

% --- A conflict limit on a hard formula: unknown, x zeros, and the
% problem goes on with the next solve.
sat(0);
C = pigeonhole_clauses(7);
[out, r, x] = sat_call(1, C);  % warm-up of the module, answered
assert(r == 0);
sat(0);
printed = evalc("[r, x, stats] = sat(1, C, struct('conflict_limit', 200));");
assert(strcmp(printed, "unknown\n") && r == -1 && isequal(x, zeros(56, 1)), ...
       "limit: '%s', r = %d", printed, r);
assert(stats.conflicts == 200 && stats.solve_time >= 0);
printed = evalc("[r, x, stats] = sat(1, {}, struct('time_limit', 60));");
assert(strcmp(printed, "unsatis\n") && r == 0, "went on: %s", printed);

% --- quiet: an enumeration loop prints nothing; every model is new.
sat(0);
models = zeros(3, 0);
block = zeros(0, 3);  % three variables, no clause yet
printed = evalc(["while (true)\n" ...
                 "  [r, x] = sat(1, block, struct('quiet', true));\n" ...
                 "  if (r != 1) break; end\n" ...
                 "  models(:, end + 1) = x;\n" ...
                 "  block = {-(1:3)' .* x};\n" ...
                 "end"]);
assert(isempty(printed), "quiet printed '%s'", printed);
assert(columns(models) == 8 && rows(unique(models', "rows")) == 8, ...
       "%d models", columns(models));

% --- stats: one field per counter and the time.
sat(0);
[r, x, stats] = sat(1, [1 -1; 0 1], struct("quiet", 1));
names = fieldnames(stats)';
assert(isequal(names, {"conflicts", "decisions", "propagations", "restarts", ...
                       "learnt_clauses", "learnt_literals", ...
                       "minimised_literals", "reductions", ...
                       "deleted_clauses", "simplifications", "solve_time"}), ...
       "fields %s", strjoin(names, ", "));

% --- profile: each profile refutes the pigeons and gives a model that
% satisfies a satisfiable formula.
for profile = {"default", "modern"}
  sat(0);
  opts = struct("profile", profile{1}, "quiet", true);
  [r, x, stats] = sat(1, C, opts);
  assert(r == 0 && stats.conflicts > 0, "%s: pigeons r = %d", profile{1}, r);
  sat(0);
  M = [1 -1 0; 0 1 1; -1 0 -1];
  [r, x] = sat(1, M, opts);
  assert(r == 1, "%s: r = %d", profile{1}, r);
  assert_model_satisfies(M, x, profile{1});
end
sat(2);

% --- Bad options are refused; nothing is added.
sat(0);
sat_call(1, [1 1]);
bad = {"struct('time_limt', 1)", "struct('time_limit', 0)", ...
       "struct('time_limit', 'a')", "struct('conflict_limit', 2.5)", ...
       "struct('quiet', 'yes')", "struct('verbose', [1 1])", ...
       "struct('quiet', {1, 0})", "struct('profile', 'Modern')", ...
       "struct('profile', 2)", "struct('profile', ['mo'; 'de'])", ...
       "struct('profile', 'modern-and-more-than-this')"};
for i = 1:numel(bad)
  statement = sprintf("r = sat(1, [-1 0; 0 -1], %s);", bad{i});
  try
    eval(statement);
    error("solve_options:no_error", "%s raised nothing", statement);
  catch e
    assert(strcmp(e.identifier, "sat_solver:options"), "%s: %s", ...
           statement, e.identifier);
  end
end
[out, r] = sat_call(1, {});
assert(r == 1, "a refused call added its clauses");
sat(2);

% --- A time limit over before the clauses are all in: the call answers as
% a stopped search (-1, unknown, x all zeros), keeps the clauses handed
% over before the stop, and the next call goes on. A million units take
% the gateway seconds; a limit it ignored would answer satis.
units = num2cell(1:1e6);
tiny = struct("time_limit", 1e-6, "quiet", true);
for M = {units, speye(1e6)}
  sat(0);
  [r, x] = sat(1, M{1}, tiny);
  assert(r == -1 && all(x == 0), "a stopped transfer answered %d", r);
  [r, x] = sat(1, M{1}, struct("quiet", true));
  assert(r == 1 && numel(x) == 1e6 && all(x == 1));
end
sat(0);
r = sat(1, {[4e6]}, tiny);   % stops while it creates the variables
assert(r == -1);
[r, x] = sat(1, {-4e6}, struct("quiet", true));
assert(r == 1 && numel(x) == 4e6 && x(end) == -1);
sat(2);
disp("solve_options: all passed");
