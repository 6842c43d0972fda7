function sat = formula_satisfiable(M)
  % Brute force over every assignment of M's variables: the oracle for
  % unsatisfiable answers. Small formulas only (2^V assignments).
  [present, positive] = clause_rows(M);
  v = columns(present);
  assert(v <= 16, "brute force over %d variables", v);
  if (v == 0)
    sat = rows(present) == 0;  % only the empty clause can be there
    return;
  end
  A = dec2bin(0:2^v - 1, v) == "1";  % one assignment per row
  % Literals true under each assignment, counted per clause.
  true_n = double(A) * double(present & positive)' + ...
           double(!A) * double(present & !positive)';
  sat = any(all(true_n > 0, 2));
end
