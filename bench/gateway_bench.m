% Throughput of sat through Octave: clause matrices transferred and solved.
% Prints figures; checks nothing but that each answer is satisfiable and
% its model right. Run through gateway_bench.sh, which puts sat on the path.
%
% Cases: planted random 3-literal formulas. Each literal agrees with a
% random planted assignment with probability 0.9, and one literal of every
% clause always does, so each formula is satisfiable and the solver finds a
% model quickly (with weaker agreement, 0.8 or the plain at-least-one
% planting, formulas this dense took even minisat minutes).
%
% "transfer only" gives the same matrix to a problem that is already
% unsatisfiable, where the solver frees each clause at once: what is left is
% the gateway's reading and allocation, and the creation of the variables.
% A dense matrix is read twice, row by row across its columns, so its
% figure counts entries read rather than literals.
%
% "clause creation" gives a random formula (3 distinct variables per clause,
% random signs) to a fresh problem and stops its solve at the first
% conflict; the figure is the time of the call less the solve's own time
% (the solve_time of the statistics): reading, variable and clause creation.
% A dense matrix of 2.5e5 columns and 1e6 rows would not fit in memory, so
% the dense form has 1e6 clauses over 64 variables (int8).

rand("state", 7);
printf("gateway_bench: seed 7\n");

% n planted clauses of 3 distinct variables out of v, one per column.
function S = planted_sparse(v, n, agree)
  planted = rand(v, 1) < 0.5;
  vars = randi(v, 3, n);
  bad = true(1, n);
  while (any(bad))
    k = find(bad);
    vars(:, k) = randi(v, 3, numel(k));
    s = sort(vars, 1);
    bad = s(1, :) == s(2, :) | s(2, :) == s(3, :);
  end
  positive = (rand(3, n) < agree) == planted(vars);
  % Make the first literal agree with the planted value where none does.
  none = !any(positive == planted(vars), 1);
  positive(1, none) = planted(vars(1, none));
  values = 2 * positive - 1;
  S = sparse(vars(:), repelem(1:n, 3)', values(:), v, n);
end

function check_model(S, x)
  [var, clause, value] = find(S);
  true_lit = (value == 1) == (x(var) == 1);
  assert(all(accumarray(clause, true_lit, [columns(S) 1]) > 0));
end

function report(what, lit_n, entry_n, seconds)
  printf("%-56s %7.3f s  %7.2f M literals/s  %7.2f M entries/s\n", what, ...
         seconds, lit_n / seconds / 1e6, entry_n / seconds / 1e6);
end

function bench_case(what, M, lit_n, entry_n)
  clear sat
  sat(0);
  tic;
  evalc("[r, x] = sat(1, M);");
  seconds = toc;
  assert(r == 1, "%s: not satisfiable", what);
  if (issparse(M))
    check_model(M, x);
  else
    check_model(sparse(M'), x);
  end
  report([what ", transfer + solve"], lit_n, entry_n, seconds);

  sat(0);
  evalc("r = sat(1, zeros(1, 0));");   % the empty clause: unsatisfiable
  tic;
  evalc("r = sat(1, M);");
  seconds = toc;
  assert(r == 0);
  report([what ", transfer only"], lit_n, entry_n, seconds);
  sat(2);
end

v = 1e5;
n = 1e6;
S = planted_sparse(v, n, 0.9);
bench_case(sprintf("sparse %d vars x %d clauses", v, n), S, nnz(S), nnz(S));

v = 2000;
n = 10000;
D = full(planted_sparse(v, n, 0.9))';
bench_case(sprintf("dense %d clauses x %d vars", n, v), D, nnz(D), 2 * numel(D));

% n random clauses of 3 distinct variables out of v, one per row of vars.
function [vars, positive] = random_clauses(v, n)
  vars = randi(v, n, 3);
  bad = true(n, 1);
  while (any(bad))
    k = find(bad);
    vars(k, :) = randi(v, numel(k), 3);
    s = sort(vars, 2);
    bad = s(:, 1) == s(:, 2) | s(:, 2) == s(:, 3);
  end
  positive = rand(n, 3) < 0.5;
end

% GATEWAY_REPEAT=k in the environment makes each case k times over, each
% a fresh problem: the first call of a process meets fresh pages where the
% later ones reuse what the earlier problems released.
function creation_case(what, M, lit_n, entry_n)
  repeat = str2double(getenv("GATEWAY_REPEAT"));
  if (isnan(repeat) || repeat < 1)
    repeat = 1;
  end
  for k = 1:repeat
    sat(0);
    opts = struct("conflict_limit", 1);
    tic;
    evalc("[r, x, s] = sat(1, M, opts);");
    seconds = toc - s.solve_time;
    report([what ", clause creation"], lit_n, entry_n, seconds);
    sat(2);
  end
end

v = 2.5e5;
n = 1e6;
[vars, positive] = random_clauses(v, n);
values = 2 * positive - 1;
S = sparse(vars', repmat(1:n, 3, 1), values', v, n);
creation_case(sprintf("sparse %d vars x %d clauses", v, n), S, nnz(S), nnz(S));
clear S;
C = num2cell(vars .* values, 2);
creation_case(sprintf("cell %d vars x %d clauses", v, n), C, 3 * n, 3 * n);
clear C;
vd = 64;
[vars, positive] = random_clauses(vd, n);
D = zeros(n, vd, "int8");
D(sub2ind([n vd], repmat((1:n)', 1, 3), vars)) = 2 * positive - 1;
creation_case(sprintf("dense %d clauses x %d vars (int8)", n, vd), D, 3 * n, ...
              2 * numel(D));
