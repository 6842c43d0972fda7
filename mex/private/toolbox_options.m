function [solve, budget, quiet] = toolbox_options(opts)
  % The options of the solves of a listing or a search for the cheapest
  % model, from the caller's opts as sat takes them: each solve is quiet
  % (the caller prints its own line unless opts.quiet), and the limits hold
  % for the whole call, each solve taking what is left of them
  % (budget_left). A value that sat would refuse is passed on as it is, so
  % that the first solve raises sat's own error before anything is added.
  solve = opts;
  quiet = false;
  solve.quiet = true;
  if (isfield(opts, 'quiet'))
    value = opts.quiet;
    % As sat reads a flag: a real double or logical scalar, on unless 0.
    if (isscalar(value) && (islogical(value) || isa(value, 'double')) && ...
        isreal(value) && ~issparse(value) && ~isnan(value))
      quiet = value ~= 0;
    else
      solve.quiet = value;
    end
  end
  budget = struct('time', Inf, 'conflicts', Inf);
  if (isfield(opts, 'time_limit') && isnumeric(opts.time_limit) && ...
      isscalar(opts.time_limit))
    budget.time = double(opts.time_limit);
  end
  if (isfield(opts, 'conflict_limit') && isnumeric(opts.conflict_limit) && ...
      isscalar(opts.conflict_limit))
    budget.conflicts = double(opts.conflict_limit);
  end
end
