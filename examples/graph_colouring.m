% Graph colouring as satisfiability: the Petersen graph has a 3-colouring,
% the complete graph on 4 nodes has none.
%
% Variable (node - 1) * k + c is true when node has colour c. Each node has
% a colour, no node has two, and the ends of an edge differ. The clauses
% are built as a sparse matrix: one variable per row, one clause per column.
%
%   octave-cli --path <dir of sat.mex> graph_colouring.m

petersen = [1 2; 2 3; 3 4; 4 5; 5 1; ...      % outer cycle
            6 8; 8 10; 10 7; 7 9; 9 6; ...    % inner star
            1 6; 2 7; 3 8; 4 9; 5 10];        % spokes

% Clauses as lists of signed variables, +v for v and -v for not v.
function M = clauses_matrix(clauses, var_n)
  len = cellfun(@numel, clauses);
  lits = [clauses{:}];
  clause_of = repelem(1:numel(clauses), len);
  M = sparse(abs(lits), clause_of, sign(lits), var_n, numel(clauses));
end

function M = colouring_clauses(n, edges, k)
  var = @(node, c) (node - 1) * k + c;
  clauses = {};
  for node = 1:n
    clauses{end + 1} = var(node, 1:k);
    for c = 1:k
      for d = c + 1:k
        clauses{end + 1} = -[var(node, c), var(node, d)];
      end
    end
  end
  for e = 1:rows(edges)
    for c = 1:k
      clauses{end + 1} = -[var(edges(e, 1), c), var(edges(e, 2), c)];
    end
  end
  M = clauses_matrix(clauses, n * k);
end

k = 3;
sat(0);
[r, x] = sat(1, colouring_clauses(10, petersen, k));
assert(r == 1);
colour = mod(find(x == 1) - 1, k) + 1;
printf("Petersen graph, %d colours: %s\n", k, mat2str(colour'));
assert(numel(colour) == 10);
assert(all(colour(petersen(:, 1)) != colour(petersen(:, 2))));

sat(0);
r = sat(1, colouring_clauses(4, nchoosek(1:4, 2), 3));
printf("complete graph on 4 nodes, 3 colours: r = %d (no colouring)\n", r);
assert(r == 0);
sat(2);
