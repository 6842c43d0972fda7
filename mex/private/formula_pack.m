function packed = formula_pack(M)
  % A cell array of clauses as two numeric rows, the literals end to end and
  % the clause lengths, when every clause is a real, full double row (or
  % empty), as most are: the form in which sat_batch sends a formula to a
  % worker, since a pipe carries it many times faster than a cell per
  % clause. Unpacked, reshape(mat2cell(values, 1, lengths), size), it gives
  % clauses that sat reads exactly as the originals, refusals and their
  % positions included. [] for anything else, which travels as it is.
  packed = [];
  if (~iscell(M))
    return;
  end
  rows = cellfun('size', M, 1);
  columns = cellfun('size', M, 2);
  plain = (cellfun('isclass', M, 'double') & cellfun('isreal', M) & ...
           ~cellfun('issparse', M) & cellfun('ndims', M) == 2 & ...
           (rows == 1 | (rows == 0 & columns == 0)));
  if (~all(plain(:)))
    return;
  end
  lengths = cellfun('prodofsize', M(:)');
  values = [zeros(1, 0), M{:}];
  packed = struct('values', values, 'lengths', lengths, 'size', size(M));
end
