% Run with an address-space limit of its own (see CMakeLists.txt): batches
% of clauses are added until the memory runs out inside the solver. That
% must raise sat_solver:memory, which try/catch handles, with the problem
% released and saying so, and the session goes on: sat(0) and a solve work.
% Without the solver's error handler the solver would end Octave.

% 2*10^5 clauses of three positive literals over 10^5 variables, the same
% matrix every time: Octave's own memory stays as it is, while the solver's
% grows by each batch. Positive literals alone give no conflicts, so each
% solve is one sweep.
v = 1e5;
n = 2e5;
S = sparse(randi(v, 3, n), repmat(1:n, 3, 1), 1, v, n);
sat(0);
raised = [];
for batch = 1:400
  try
    r = sat(1, S, struct("quiet", true));
    assert(r == 1);
  catch e
    raised = e;
    break;
  end
end
assert(!isempty(raised), "no error after %d batches: the limit is too high", ...
       batch);
assert(strcmp(raised.identifier, "sat_solver:memory"), "%s: %s", ...
       raised.identifier, raised.message);
printf("solver_memory_error: after %d batches: %s\n", batch, raised.message);
if (!isempty(strfind(raised.message, "clause buffer")))
  % The gateway's own buffer came first: the clauses before it stay.
  assert(sat(1, {}, struct("quiet", true)) == 1);
else
  assert(!isempty(strfind(raised.message, "released")), raised.message);
end
% The session goes on, with a new problem.
sat(0);
[r, x] = sat(1, {[1 -2], 2}, struct("quiet", true));
assert(r == 1 && isequal(x, [1; 1]));
sat(2);
disp("solver_memory_error: all passed");
