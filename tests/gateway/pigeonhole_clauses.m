function C = pigeonhole_clauses(n)
  % The n + 1 pigeons into n holes as a cell array of signed literals:
  % unsatisfiable, and for n = 10 a solve of minutes, since resolution
  % proofs of it are exponentially long. Variable (p - 1) * n + h: pigeon p
  % sits in hole h.
  v = @(p, h) (p - 1) * n + h;
  C = cell(1, n + 1 + n * nchoosek(n + 1, 2));
  k = 0;
  for p = 1:n + 1
    C{++k} = v(p, 1:n);
  end
  for h = 1:n
    for p = 1:n + 1
      for q = p + 1:n + 1
        C{++k} = -[v(p, h), v(q, h)];
      end
    end
  end
end
