% sat_batch with workers, through Octave's parallel package: the answers
% and models of the serial batch, in the same places, and the current
% problem untouched. Skipped (77) when the package is not installed.
if (isempty(pkg("list", "parallel")))
  disp("the parallel package is not installed (apt-get install -y octave-parallel): skipped");
  exit(77);
end
QUIET = struct("quiet", true);

Ms = reshape([batch_formulas(10, 40, 11), {[1 -1; 0 1], {}}], 3, 4);
[r1, X1] = sat_batch(Ms);
sat(0);
sat(1, {1, 2}, QUIET);
for workers = [2 13]
  [r, X] = sat_batch(Ms, struct("workers", workers));
  assert(isequal(r, r1) && isequal(X, X1), "%d workers differ from serial", ...
         workers);
end
assert(exist("pararrayfun") == 2, "the parallel package was not loaded");
% The workers' problems were their own: x1 and x2 still hold here.
assert(sat(1, {-2}, QUIET) == 0, "the current problem changed");

% Cell arrays of plain double rows travel packed; the others as they are.
% Either way the clauses arrive as given: columns, integer classes and the
% empty clause in each.
mixed = {{[1 2], [-1 2]', int8([-2 3])}, {[1 2], zeros(0, 0), 3}, ...
         {[1 -2], zeros(1, 0)}, {[2 3], [-2 3], -3}};
for batch = {mixed, mixed([2 4])}
  [r1, X1] = sat_batch(batch{1});
  [r, X] = sat_batch(batch{1}, struct("workers", 2));
  assert(isequal(r, r1) && isequal(X, X1), "a batch of %d cells", numel(batch{1}));
end
sat(0);
sat(1, {1, 2}, QUIET);

% Limits per formula, and the first refusal raised once the rest is done.
hard = pigeonhole_clauses(8);
r = sat_batch({hard, {1}, hard}, struct("conflict_limit", 50, "workers", 3));
assert(isequal(r, [-1 1 -1]));
try
  sat_batch({{1}, {2, 0}, {1.5}}, struct("workers", 2));
  error("batch_workers:no_error", "no error raised");
catch e
  assert(strcmp(e.identifier, "sat_solver:literal"), "%s", e.identifier);
  assert(!isempty(strfind(e.message, "clause 2, entry 1")), "%s", e.message);
end
sat(2);
disp("batch_workers: all passed");
