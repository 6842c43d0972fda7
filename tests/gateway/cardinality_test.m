% sat_atmost, sat_atleast and sat_exactly against brute force: for every
% small n, every k around 0..n and every polarity of the literals, the
% clauses together with a full assignment of the literals' variables are
% satisfiable exactly when the assignment meets the bound. A wrong register
% clause shows as a model that breaks the bound, or a bound met that the
% clauses refuse.
QUIET = struct("quiet", true);

function b = bits_of(number, n)
  b = mod(floor(number ./ 2 .^ (0:n - 1)), 2);
end

function ok = satisfiable(clauses)
  sat(0);
  ok = sat(1, clauses, struct("quiet", true)) == 1;
end

function check_bound(fn, holds, lits)
  var_n = max([0, abs(lits)]);
  for k = -1:numel(lits) + 1
    [C, top] = fn(lits, k);
    aux = abs([C{:}]);
    aux = aux(aux > var_n);
    assert(isempty(aux) || (min(aux) > var_n && max(aux) == top), ...
           "%s(%s, %d): new variables %s, top %d", func2str(fn), ...
           mat2str(lits), k, mat2str(unique(aux)), top);
    for bits = 0:2^var_n - 1
      value = 2 * bits_of(bits, var_n) - 1;     % +1 true, -1 false
      units = num2cell((1:var_n) .* value);
      true_n = sum(value(abs(lits)) .* sign(lits) > 0);
      if (satisfiable([C, units]) ~= holds(true_n, k))
        error("%s(%s, %d) with x = %s: %d literals true", func2str(fn), ...
              mat2str(lits), k, mat2str(value), true_n);
      end
    end
  end
end

bounds = {
  @sat_atmost,  @(t, k) t <= k
  @sat_atleast, @(t, k) t >= k
  @sat_exactly, @(t, k) t == k
};
% Under memcheck (TOVRA_TRIALS set) the lists stop at three literals and
% one longer list: the same code, a tenth of the solves.
reduced = !isempty(getenv("TOVRA_TRIALS"));
long_lists = {1:5, [1 -2 3 -4 5], -(1:5), [-1 -2 3 4 5]};
if (reduced)
  long_lists = long_lists(2);
end
for n = 0:4 - reduced
  for signs = 0:2^n - 1
    lits = (1:n) .* (1 - 2 * bits_of(signs, n));
    for b = 1:rows(bounds)
      check_bound(bounds{b, :}, lits);
    end
  end
end
% Longer lists, where both registers have inner rows and columns, with a
% few polarities.
for lits = long_lists
  for b = 1:rows(bounds)
    check_bound(bounds{b, :}, lits{1});
  end
end
% A literal listed twice counts twice; a variable and its negation count
% one each, whatever the variable's value.
for lits = {[1 1 2], [1 -1 2], [-2 1 -2 -2], [3 3 3]}
  for b = 1:rows(bounds)
    check_bound(bounds{b, :}, lits{1});
  end
end

% Larger bounds stay within 3 n min(k, n - k) clauses, and chain: top from one constraint feeds the next.
lits = 1:40;
[C1, top] = sat_atmost(lits, 3);
assert(numel(C1) <= 3 * 40 * 3, "%d clauses for at most 3 of 40", numel(C1));
[C2, top2] = sat_atleast(lits, 37, top);
assert(numel(C2) <= 3 * 40 * 3, "%d clauses for at least 37 of 40", numel(C2));
assert(min(abs([C2{:}])(abs([C2{:}]) > 40)) == top + 1);
% Exactly 3 true among 40, and then four forced true: none.
sat(0);
[r, x] = sat(1, [C1, sat_atleast(lits, 3, top2)], QUIET);
assert(r == 1 && sum(x(1:40) == 1) == 3);
assert(sat(1, {1, 2, 3, 4}, QUIET) == 0);
sat(2);

% The arguments are checked before anything is built, each with its own
% identifier.
for name = {"sat_atmost", "sat_atleast", "sat_exactly"}
  fn = str2func(name{1});
  calls = {
    "usage", @() fn([1 2])
    "lits",  @() fn([1 0 2], 1)
    "lits",  @() fn([1 2.5], 1)
    "lits",  @() fn([1 NaN], 1)
    "lits",  @() fn([1 2^30], 1)
    "lits",  @() fn({1, 2}, 1)
    "lits",  @() fn([1 2; 3 4], 1)
    "lits",  @() fn(sparse([1 2]), 1)
    "lits",  @() fn([1 2i], 1)
    "k",     @() fn([1 2], 0.5)
    "k",     @() fn([1 2], [1 2])
    "k",     @() fn([1 2], Inf)
    "k",     @() fn([1 2], "a")
    "top",   @() fn([1 -7], 1, 6)
    "top",   @() fn([1 2], 1, 2.5)
    "top",   @() fn([1 2], 1, 2^30)
  };
  for c = 1:rows(calls)
    id = [name{1} ":" calls{c, 1}];
    try
      calls{c, 2}();
      error("cardinality:no_error", "%s: no error", id);
    catch e
      assert(strcmp(e.identifier, id), "expected %s, got %s (%s)", id, ...
             e.identifier, e.message);
    end
  end
end
% Integer classes and columns are literals too; an empty list bounds nothing.
assert(isequal(sat_atmost(int8([1; -2]), 0), {-1, 2}));
assert(isequal(sat_atleast([], 0), cell(1, 0)));
assert(isequal(sat_atleast([], 1), {[]}));
disp("cardinality: all passed");
