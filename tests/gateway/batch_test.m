% sat_batch solves each formula as sat does in a module just loaded, in
% the order and shape of its cell array; serially, it releases the current
% problem and says so. batch_workers_test.m checks the same with workers.
QUIET = struct("quiet", true);

function [r, X] = each_alone(Ms, opts)
  r = zeros(size(Ms));
  X = cell(size(Ms));
  for i = 1:numel(Ms)
    clear sat;
    sat(0);
    [r(i), X{i}] = sat(1, Ms{i}, opts);
  end
end

% Formulas near the threshold, and forms of every kind: each answer and
% model as on its own, whatever came before it in the batch.
Ms = [batch_formulas(12, 40, 7), {[1 -1; 0 1], sparse([1; -1]), {}, {[]}}];
Ms = reshape(Ms, 4, 4);
[r, X] = sat_batch(Ms);
[r_alone, X_alone] = each_alone(Ms, QUIET);
assert(isequal(size(r), [4 4]) && isequal(size(X), [4 4]));
assert(isequal(r, r_alone), "answers %s, alone %s", mat2str(r), mat2str(r_alone));
assert(isequal(X, X_alone), "models differ from those of each formula alone");
assert(any(r(:) == 1) && any(r(:) == 0), "the batch lacks either answer");
% The same batch in another order gives each formula the same model.
order = randperm(numel(Ms));
[r2, X2] = sat_batch(Ms(order));
assert(isequal(r2, r(order)) && isequal(X2, X(order)));

% Limits apply to each formula; a stopped one is -1 with a zero model.
hard = pigeonhole_clauses(8);
[r, X] = sat_batch({hard, {1}, hard}, struct("conflict_limit", 50));
assert(isequal(r, [-1 1 -1]) && isequal(X{1}, zeros(72, 1)));

% Nothing is printed, whatever opts says.
printed = evalc("sat_batch({{1}, {1, -1}}, struct('quiet', false));");
assert(isempty(printed), "printed '%s'", printed);

% Serially the current problem is released: the next solve starts anew.
sat(0);
sat(1, {1}, QUIET);
sat_batch({{2}});
assert(sat(1, {-1}, QUIET) == 1, "the problem before the batch survived");

% An empty batch solves nothing and leaves the problem alone.
sat(0);
sat(1, {1}, QUIET);
[r, X] = sat_batch(cell(0, 3));
assert(isequal(size(r), [0 3]) && isequal(size(X), [0 3]));
assert(sat(1, {-1}, QUIET) == 0);

% A formula sat refuses raises sat's error, for the first one.
refusals = {
  {{1}, {0}, {1.5}}, "sat_solver:literal", "clause 1, entry 1"
  {{1}, "abc"}, "sat_solver:matrix", "clause matrix must be"
  {{1}}, "sat_solver:options", "unknown option bogus"
};
opts = {struct(), struct(), struct("bogus", 1)};
for i = 1:rows(refusals)
  try
    sat_batch(refusals{i, 1}, opts{i});
    error("batch:no_error", "refusal %d raised nothing", i);
  catch e
    assert(strcmp(e.identifier, refusals{i, 2}), "%d: %s", i, e.identifier);
    assert(!isempty(strfind(e.message, refusals{i, 3})), "%d: %s", i, e.message);
  end
end
usage = {
  {}, "sat_batch:usage"
  {{1}, 1}, "sat_batch:usage"
  {[1 2]}, "sat_batch:usage"
  {{1}, struct("workers", 0)}, "sat_batch:workers"
  {{1}, struct("workers", 1.5)}, "sat_batch:workers"
  {{1}, struct("workers", "4")}, "sat_batch:workers"
};
for i = 1:rows(usage)
  try
    sat_batch(usage{i, 1}{:});
    error("batch:no_error", "usage %d raised nothing", i);
  catch e
    assert(strcmp(e.identifier, usage{i, 2}), "usage %d: %s", i, e.identifier);
  end
end
sat(2);
disp("batch: all passed");
