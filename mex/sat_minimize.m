function [r, x, cost] = sat_minimize(w, opts)
  % SAT_MINIMIZE  The cheapest model of the current problem.
  %
  %   [r, x, cost] = sat_minimize(w) finds a model x of the current problem
  %   (the clauses given to sat since sat(0)) whose cost,
  %   sum(w(x(1:numel(w)) > 0)), is the least: w(v) is what it costs to
  %   make variable v true, a nonnegative whole number (0: free). r is 1
  %   when x is optimal, 0 when the problem has no model. x covers every
  %   variable of the problem and of w (a variable of w that no clause
  %   names is false), as sat's x does: +1 true, -1 false, all zeros
  %   without a model; cost is its cost (Inf without a model).
  %
  %   [r, x, cost] = sat_minimize(w, opts) takes the options of sat:
  %     time_limit, conflict_limit   for the whole search, not each solve;
  %                    when one stops it, r is -1 and x and cost are the
  %                    cheapest model found (all zeros and Inf if none)
  %     quiet          true: print nothing (otherwise one line: optimum
  %                    COST, unsatis, or unknown with the best cost found)
  %     verbose        as for sat, for each solve
  %     assumptions    the cheapest model in which these literals hold
  %   and one of its own:
  %     method         'cores' (the default): raise a lower bound from the
  %                    assumptions that fail together (each such set of
  %                    "v false" needs one of its v true) until a model
  %                    meets it, the heaviest weights first. 'linear':
  %                    find a model, then ask for a cheaper one until
  %                    there is none. 'cores' was the faster on most
  %                    problems of bench/minimize_bench.sh, by far on the
  %                    larger ones; 'linear' on some small ones. The
  %                    clauses of 'linear' grow with the number of
  %                    different sums the weights can make.
  %
  %   The problem stays as it was for later calls: the clauses of the bound
  %   carry an activation variable t, which each solve assumes, and at the
  %   end the unit (not t) satisfies all of them for good. The new
  %   variables come after those of x, and a later sat(1, {}) covers them.
  %   Ctrl-C leaves those clauses in place, holding only while t is
  %   assumed: the answers are those of before.
  %
  %   Errors: sat_minimize:usage (wrong number of arguments, opts not a
  %   struct), sat_minimize:weights (w not a vector of whole numbers from 0
  %   to 2^53), sat_minimize:options (reduce, or a method other than
  %   'cores' and 'linear'); an option that sat refuses, with sat's
  %   identifier, before anything is added.
  %
  %   Example: cover the edges of a triangle and a pendant edge by the
  %   fewest nodes (x(v) true: node v is in the cover)
  %     sat(0);
  %     sat(1, {[1 2], [2 3], [1 3], [3 4]}, struct('quiet', true));
  %     [r, x, cost] = sat_minimize([1 1 1 1])    % optimum 2, e.g. nodes 1 3
  %
  %   See also sat, sat_solutions, sat_atmost.
  if (nargin < 1 || nargin > 2)
    error('sat_minimize:usage', 'usage: [r, x, cost] = sat_minimize(w, opts)');
  end
  if (nargin < 2)
    opts = struct();
  end
  valid = (isnumeric(w) || islogical(w)) && isreal(w) && ~issparse(w) && ...
          (isvector(w) || isempty(w));
  if (valid)
    w = double(w(:)');
    valid = all(w >= 0 & w == fix(w) & w <= 2^53);
  end
  if (~valid)
    error('sat_minimize:weights', ['sat_minimize: w must be a vector of ' ...
          'whole numbers from 0 to 2^53']);
  end
  if (~isstruct(opts) || ~isscalar(opts))
    error('sat_minimize:usage', 'usage: [r, x, cost] = sat_minimize(w, opts)');
  end
  method = 'cores';
  if (isfield(opts, 'method'))
    method = opts.method;
    opts = rmfield(opts, 'method');
    if (~ischar(method) || ~any(strcmp(method, {'cores', 'linear'})))
      error('sat_minimize:options', ['sat_minimize: method must be ' ...
            '''cores'' or ''linear''']);
    end
  end
  if (isfield(opts, 'reduce'))
    error('sat_minimize:options', ['sat_minimize: reduce cannot be ' ...
          'used: the cost needs every variable of w']);
  end
  [solve, budget, quiet] = toolbox_options(opts);
  search = struct('solve', solve, 'budget', budget, 'started', clock(), ...
                  'conflicts', 0, 'assumptions', []);
  [r, x, stats] = sat(1, {}, solve);
  search.conflicts = stats.conflicts;
  if (isfield(solve, 'assumptions'))
    search.assumptions = double(solve.assumptions(:)');
  end
  free = numel(x);  % the problem's variables: those beyond are free
  width = max(free, numel(w));
  cost = Inf;
  if (r ~= 1)
    x = zeros(width, 1);
    minimize_report(r, cost, quiet);
    return;
  end
  x(end + 1:width, 1) = -1;  % false costs nothing
  cost = model_cost(w, x);
  vars = find(w(1:min(numel(w), free)) > 0);
  if (cost > 0)
    if (strcmp(method, 'linear'))
      [r, x, cost] = minimize_linear(w, vars, x, cost, search);
    else
      [r, x, cost] = minimize_cores(w, vars, x, cost, search);
    end
  end
  minimize_report(r, cost, quiet);
end

% Each model found gives a bound below its cost, until none is cheaper.
% The bound is an assumption on one totaliser built once, so that what the
% solver learns about the totaliser serves every later bound. Weights are
% divided by their greatest common divisor, which keeps the totaliser's
% sums few.
function [r, best, cost] = minimize_linear(w, vars, best, cost, search)
  width = numel(best);
  g = gcd_of(w(vars));
  t = width + 1;
  [L, top, sums, outs] = weight_totaliser(vars, w(vars) / g, cost / g, t);
  M = clauses_behind(L, t, top);
  while (true)
    [search.solve, out] = budget_left(search.solve, search.budget, ...
                                      search.started, search.conflicts);
    if (out)
      r = -1;
      break;
    end
    search.solve.assumptions = [search.assumptions, t, ...
                                -outs(find(sums >= cost / g, 1))];
    [r, x, stats] = sat(1, M, search.solve);
    M = {};
    search.conflicts = search.conflicts + stats.conflicts;
    if (r == 0)
      r = 1;  % nothing cheaper: the best is optimal
      break;
    elseif (r == -1)
      break;
    end
    best = x(1:width);
    cost = model_cost(w, best);
    if (cost == 0)
      break;
    end
  end
  % Satisfies every clause of the bounds for good; the solve that comes
  % with it may stop at its first conflict, its answer being known.
  sat(1, {-t}, struct('quiet', true, 'conflict_limit', 1));
end

% Raises a lower bound until a model meets it: the soft assumptions are
% "not v" for every weighted v, and each set of them that fails together
% says that at least one of its variables is true, which costs at least
% the smallest of their weights. That much is taken off each of them,
% and a totaliser over the set offers its second true literal (and each
% further one in turn) as a soft assumption of that weight. The heaviest
% soft assumptions come first, the lighter ones once those hold (each
% such model a better one found on the way): many light sets fail
% together otherwise, each raising the bound by little.
function [r, best, cost] = minimize_cores(w, vars, best, cost, search)
  width = numel(best);
  t = width + 1;
  top = t;
  soft_lit = -vars;
  soft_w = w(vars);
  soft_sum = zeros(size(vars));  % totaliser of the soft literal, 0: none
  soft_k = zeros(size(vars));    % its place among the totaliser's outputs
  sums = {};
  M = {};
  level = max(soft_w);
  while (true)
    [search.solve, out] = budget_left(search.solve, search.budget, ...
                                      search.started, search.conflicts);
    if (out)
      r = -1;
      break;
    end
    live = soft_w >= level;
    search.solve.assumptions = [search.assumptions, t, soft_lit(live)];
    [r, x, stats] = sat(1, M, search.solve);
    M = {};
    search.conflicts = search.conflicts + stats.conflicts;
    if (r == 1)
      lighter = soft_w > 0 & soft_w < level;
      if (~any(lighter) || model_cost(w, x) < cost)
        best = x(1:width);
        cost = model_cost(w, best);
      end
      if (~any(lighter))
        break;  % every soft assumption holds: the bound is met
      end
      level = max(soft_w(lighter));
      continue;
    end
    if (r == -1)
      break;
    end
    % Some soft assumption fails with the others, since the first solve
    % had a model and the totalisers' clauses alone constrain nothing.
    in_core = live & ismember(soft_lit, stats.failed);
    assert(any(in_core), 'sat_minimize: no soft assumption failed');
    core = find(in_core);
    least = min(soft_w(core));
    soft_w(core) = soft_w(core) - least;
    % A totaliser output in the core: its next output joins the softs.
    for i = core(soft_sum(core) > 0)
      outs = sums{soft_sum(i)};
      if (soft_k(i) < numel(outs))
        [soft_lit, soft_w, soft_sum, soft_k] = soft_add( ...
          soft_lit, soft_w, soft_sum, soft_k, -outs(soft_k(i) + 1), least, ...
          soft_sum(i), soft_k(i) + 1);
      end
    end
    if (numel(core) > 1)
      [L, top, ~, outs] = weight_totaliser(-soft_lit(core), ...
                                           ones(1, numel(core)), ...
                                           numel(core), top);
      M = clauses_behind(L, t, top);
      sums{end + 1} = outs;
      [soft_lit, soft_w, soft_sum, soft_k] = soft_add( ...
        soft_lit, soft_w, soft_sum, soft_k, -outs(2), least, numel(sums), 2);
    end
  end
  % Satisfies every clause of the bounds for good; the solve that comes
  % with it may stop at its first conflict, its answer being known.
  sat(1, {-t}, struct('quiet', true, 'conflict_limit', 1));
end

function [soft_lit, soft_w, soft_sum, soft_k] = soft_add(soft_lit, soft_w, ...
    soft_sum, soft_k, lit, weight, sum_index, k)
  soft_lit(end + 1) = lit;
  soft_w(end + 1) = weight;
  soft_sum(end + 1) = sum_index;
  soft_k(end + 1) = k;
end

% Clause rows (0: no literal) with (not t) added to each, as a sparse
% formula over all top variables, the form sat reads fastest.
function M = clauses_behind(L, t, top)
  L = [L, -t * ones(size(L, 1), 1)];
  [clause, ~] = find(L);
  lits = L(L ~= 0);
  M = sparse(abs(lits), clause, sign(lits), top, size(L, 1));
end

function g = gcd_of(values)
  g = values(1);
  for v = values(2:end)
    g = gcd(g, v);
  end
end

function c = model_cost(w, x)
  c = sum(w(x(1:numel(w)) > 0));
end

function minimize_report(r, cost, quiet)
  if (quiet)
    return;
  end
  if (r == 1)
    fprintf('optimum %d\n', cost);
  elseif (r == 0)
    fprintf('unsatis\n');
  elseif (cost < Inf)
    fprintf('unknown (the best found costs %d)\n', cost);
  else
    fprintf('unknown\n');
  end
end

%!test
%! % A vertex cover of a 5-cycle takes 3 nodes; with node 1 dear, 2 4 5
%! % or 2 3 5 and the like, never 1; by both methods.
%! for method = {'cores', 'linear'}
%!   sat(0);
%!   sat(1, {[1 2], [2 3], [3 4], [4 5], [5 1]}, struct('quiet', true));
%!   opts = struct('quiet', true, 'method', method{1});
%!   [r, x, cost] = sat_minimize([1 1 1 1 1], opts);
%!   assert(r == 1 && cost == 3 && sum(x == 1) == 3);
%!   [r, x, cost] = sat_minimize([9 1 1 1 1], opts);
%!   assert(r == 1 && cost == 3 && x(1) == -1);
%!   % The problem is as before: every node may still be in.
%!   assert(sat(1, {}, struct('quiet', true, 'assumptions', 1:5)), 1);
%! end
%! sat(2);
%!test
%! % No model; a weight beyond the problem's variables costs nothing.
%! sat(0);
%! sat(1, {1, -1}, struct('quiet', true));
%! [r, x, cost] = sat_minimize([1 1], struct('quiet', true));
%! assert(r == 0 && cost == Inf && isequal(x, [0; 0]));
%! sat(0);
%! sat(1, {1}, struct('quiet', true));
%! [r, x, cost] = sat_minimize([2 7 7], struct('quiet', true));
%! assert(r == 1 && cost == 2 && isequal(x, [1; -1; -1]));
%! sat(2);
%!error <w must be a vector of whole numbers> sat_minimize([1 -1])
%!error <method must be> sat_minimize(1, struct('method', 'fast'))

%!demo
%! % Courses to pick so that every student has one they like, each
%! % course with its price: variable c is course c picked.
%! likes = {[1 2], [2 3], [1 4], [3 4]};     % a student's liked courses
%! price = [4 3 3 5];
%! sat(0);
%! sat(1, likes, struct('quiet', true));
%! [r, x, cost] = sat_minimize(price)
%! picked = find(x == 1)'
%! sat(2);
