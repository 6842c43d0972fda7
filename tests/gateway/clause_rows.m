function [present, positive] = clause_rows(M)
  % The formula of a clause matrix as two clause-by-variable logical
  % matrices: which literals each clause holds, and which are positive.
  % Sparse matrices are turned around: their columns are the clauses.
  if (issparse(M))
    [var, clause, value] = find(M);
    [v, n] = size(M);
    present = logical(full(sparse(clause, var, 1, n, v)));
    positive = logical(full(sparse(clause, var, double(value == 1), n, v)));
  else
    present = M != 0;
    positive = M == 1;
  end
end
