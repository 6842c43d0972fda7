function Ms = batch_formulas(n, var_n, seed)
  % n random 3-SAT formulas over var_n variables at a ratio of 4.26 clauses
  % per variable, near the threshold: about half satisfiable, each a
  % search of some hundred conflicts at 60 variables. Seeded, so that a
  % failure replays; a cell array of clause cell arrays.
  rand("seed", seed);
  clause_n = round(4.26 * var_n);
  Ms = cell(1, n);
  for f = 1:n
    C = cell(1, clause_n);
    for c = 1:clause_n
      C{c} = randperm(var_n, 3) .* (2 * (rand(1, 3) > 0.5) - 1);
    end
    Ms{f} = C;
  end
end
