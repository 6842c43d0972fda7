function sat_write_dimacs(file, M)
  % SAT_WRITE_DIMACS  Write a clause matrix to a DIMACS CNF file.
  %
  %   sat_write_dimacs(file, M) writes the formula of M, read as sat reads
  %   it, as a DIMACS CNF file: a "p cnf V N" header, then one clause per
  %   line, its signed literals in variable order, ending in 0. M may be
  %   sparse (one variable per row, one clause per column), dense (one
  %   clause per row, one variable per column) or a cell array of signed
  %   literal rows; an entry of exactly 1 is a positive literal, any other
  %   present entry a negative one. sat_read_dimacs reads the file back into
  %   the sparse form.
  %
  %   See also sat, sat_read_dimacs.
  if (nargin ~= 2 || ~ischar(file))
    error('sat_write_dimacs:usage', 'usage: sat_write_dimacs(file, M)');
  end
  if (iscell(M))
    len = cellfun(@numel, M(:));
    lits = cellfun(@(c) double(c(:))', M(:), 'UniformOutput', false);
    lits = [lits{:}]';
    clause = repelem((1:numel(M))', len);
    var = abs(lits);
    positive = lits > 0;
    clause_n = numel(M);
    var_n = max([0; var]);
  elseif ((isnumeric(M) || islogical(M)) && ismatrix(M) && isreal(M))
    if (issparse(M))
      [var, clause, value] = find(M);
      [var_n, clause_n] = size(M);
    else
      [clause, var, value] = find(M);
      [clause_n, var_n] = size(M);
    end
    positive = double(value) == 1;
  else
    error('sat_write_dimacs:matrix', ...
          'sat_write_dimacs: M must be a real matrix or a cell array');
  end

  % Literals clause by clause, each clause closed by a 0: entry t of clause
  % c goes to position t + c - 1, the 0 of clause c after its literals.
  [~, order] = sortrows([clause(:), var(:)]);
  clause = clause(order);
  lit = var(order) .* (2 * positive(order) - 1);
  seq = zeros(numel(lit) + clause_n, 1);
  seq((1:numel(lit))' + clause - 1) = lit;

  [fid, msg] = fopen(file, 'w');
  if (fid < 0)
    error('sat_write_dimacs:file', 'sat_write_dimacs: %s: %s', file, msg);
  end
  fprintf(fid, 'p cnf %d %d\n', var_n, clause_n);
  % One number a line, then the lines of each clause joined.
  text = regexprep(sprintf('%d\n', seq), '^(-?[1-9]\d*)\n', '$1 ', ...
                   'lineanchors');
  fwrite(fid, text);
  fclose(fid);
end
