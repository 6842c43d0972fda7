function assert_model_satisfies(M, x, what)
  % Asserts that the +1/-1 column x satisfies every clause of M.
  [present, positive] = clause_rows(M);
  v = columns(present);
  assert(isequal(size(x), [v 1]), "%s: model of size %s, expected %dx1", ...
         what, mat2str(size(x)), v);
  assert(all(x == 1 | x == -1), "%s: model entries not +1 or -1", what);
  value = repmat(x' == 1, rows(present), 1);
  satisfied = any(present & (positive == value), 2);
  bad = find(!satisfied, 1);
  assert(isempty(bad), "%s: clause %d is not satisfied", what, bad);
end
