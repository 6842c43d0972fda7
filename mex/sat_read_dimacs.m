function M = sat_read_dimacs(file)
  % SAT_READ_DIMACS  Read a DIMACS CNF file into a sparse clause matrix.
  %
  %   M = sat_read_dimacs(file) reads the formula of a DIMACS CNF file
  %   ("p cnf V N" and clauses of signed literals ending in 0) into the
  %   sparse form of sat: a V-by-N matrix, one variable per row and one
  %   clause per column, +1 for a positive and -1 for a negative literal.
  %   [r, x] = sat(1, M) then solves it.
  %
  %   Comment lines (c ...) are skipped, as is everything after a line that
  %   starts with % (the end of SATLIB's files); the last clause may lack
  %   its 0. A literal repeated in a clause is kept once; a clause holding a
  %   literal and its negation is always true and is left out, since a
  %   sparse column holds one entry per variable. A file whose clause count
  %   differs from its header, or with a literal beyond V, is an error
  %   (sat_read_dimacs:format); so is a file that cannot be read.
  %
  %   See also sat, sat_write_dimacs.
  if (nargin ~= 1 || ~ischar(file))
    error('sat_read_dimacs:usage', 'usage: M = sat_read_dimacs(file)');
  end
  [fid, msg] = fopen(file, 'r');
  if (fid < 0)
    error('sat_read_dimacs:file', 'sat_read_dimacs: %s: %s', file, msg);
  end
  text = fread(fid, Inf, '*char')';
  fclose(fid);

  text = regexprep(text, '\r\n?', '\n');
  header = regexp(text, '^[ \t]*p[ \t]+cnf[ \t]+(\d+)[ \t]+(\d+)[ \t]*$', ...
                  'tokens', 'once', 'lineanchors');
  if (isempty(header))
    error('sat_read_dimacs:format', '%s: no ''p cnf V N'' header line', file);
  end
  var_n = str2double(header{1});
  clause_n = str2double(header{2});
  [~, body_start] = regexp(text, '^[ \t]*p[ \t]+cnf[^\n]*', 'once', ...
                           'lineanchors');
  body = text(body_start + 1:end);
  stop = regexp(body, '^[ \t]*%', 'once', 'lineanchors');
  if (~isempty(stop))
    body = body(1:stop - 1);
  end
  body = regexprep(body, '^[ \t]*c[^\n]*', '', 'lineanchors');

  lits = sscanf(body, '%f');
  if (numel(lits) ~= numel(regexp(body, '\S+')) || any(lits ~= fix(lits)))
    error('sat_read_dimacs:format', '%s: a token that is not a literal', file);
  end
  if (any(abs(lits) > var_n))
    error('sat_read_dimacs:format', '%s: a literal beyond the %d variables', ...
          file, var_n);
  end
  if (~isempty(lits) && lits(end) ~= 0)
    lits(end + 1) = 0;
  end
  ends = lits == 0;
  if (nnz(ends) ~= clause_n)
    error('sat_read_dimacs:format', '%s: %d clauses, the header says %d', ...
          file, nnz(ends), clause_n);
  end
  clause_of = cumsum([1; ends(1:end - 1)]);
  entry = ~ends;
  var = abs(lits(entry));
  clause = clause_of(entry);
  value = sign(lits(entry));

  % One entry per (variable, clause): a repeated literal merges, and a
  % variable met with both signs marks its clause as always true.
  entries = unique([clause, var, value], 'rows');
  same_var = all(diff(entries(:, 1:2), 1, 1) == 0, 2);
  always_true = false(clause_n, 1);
  always_true(entries(same_var, 1)) = true;
  entries = entries(~always_true(entries(:, 1)), :);
  kept = find(~always_true);
  renumber = zeros(clause_n, 1);
  renumber(kept) = 1:numel(kept);
  M = sparse(entries(:, 2), renumber(entries(:, 1)), entries(:, 3), ...
             var_n, numel(kept));
end
