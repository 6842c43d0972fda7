function [r, X] = sat_batch(Ms, opts)
  % SAT_BATCH  Solve many formulas, each on a problem of its own.
  %
  %   [r, X] = sat_batch(Ms) solves each formula of the cell array Ms (each
  %   anything sat takes: a dense or sparse clause matrix or a cell array of
  %   clauses) as if by sat(0) then [r(i), X{i}] = sat(1, Ms{i}) in a module
  %   just loaded, so that an answer and its model do not depend on the
  %   formulas before it. r has the size of Ms, with 1 (satisfiable), 0
  %   (unsatisfiable) or -1 (a limit stopped it); X is a cell array of the
  %   same size with the models. Nothing is printed.
  %
  %   [r, X] = sat_batch(Ms, opts) takes the options of sat (time_limit and
  %   conflict_limit apply to each formula) and:
  %     workers   N > 1 solves N formulas at a time in N processes, through
  %               pararrayfun of Octave's parallel package (Debian:
  %               octave-parallel), which sat_batch loads when it is
  %               installed; without it, and with N = 1 (the default), the
  %               formulas are solved one after the other here. The answers
  %               and models are the same either way. The worker processes
  %               end with the call.
  %
  %   The current problem: solving here releases it (as sat(2) does), and
  %   afterwards there is none; the next sat(1, M) starts a new one. With
  %   workers, the formulas are solved in other processes and the current
  %   problem stays as it was.
  %
  %   An error in a formula (sat refuses it) is raised with sat's identifier
  %   and message, for the first such formula, after the others are solved
  %   when workers run them. Other errors: sat_batch:usage (Ms not a cell
  %   array, opts not a struct), sat_batch:workers (not a whole number >= 1).
  %
  %   MATLAB has no parallel package: there, use parfor, one problem per
  %   worker process (a process pool, never a thread pool: all threads of
  %   a process share its one problem):
  %     r = zeros(size(Ms)); X = cell(size(Ms));
  %     parfor i = 1:numel(Ms)
  %       [r(i), X{i}] = sat_batch(Ms(i));
  %     end
  %
  %   Example:
  %     [r, X] = sat_batch({{1, -1}, {[1 2], -1}})    % r = [0 1]
  %
  %   See also sat.
  if (nargin < 1 || nargin > 2 || ~iscell(Ms))
    error('sat_batch:usage', 'usage: [r, X] = sat_batch(Ms, opts)');
  end
  if (nargin < 2)
    opts = struct();
  end
  if (~isstruct(opts) || ~isscalar(opts))
    error('sat_batch:usage', 'usage: [r, X] = sat_batch(Ms, opts)');
  end
  workers = 1;
  if (isfield(opts, 'workers'))
    workers = opts.workers;
    opts = rmfield(opts, 'workers');
    if (~(isnumeric(workers) && isreal(workers) && isscalar(workers) && ...
          workers == fix(workers) && workers >= 1))
      error('sat_batch:workers', ...
            'sat_batch: workers must be a whole number from 1');
    end
  end
  opts.quiet = true;
  r = zeros(size(Ms));
  X = cell(size(Ms));
  if (isempty(Ms))
    return;
  end
  if (workers > 1 && numel(Ms) > 1 && parallel_loaded())
    [r, X] = batch_in_workers(Ms, opts, workers);
    return;
  end
  for i = 1:numel(Ms)
    outcome = formula_solve(Ms{i}, opts);
    if (~isempty(outcome.error))
      clear sat;
      rethrow(outcome.error);
    end
    r(i) = outcome.r;
    X{i} = outcome.x;
  end
  clear sat;
end

% Each worker runs sat_batch itself on one formula at a time: a worker
% process knows the functions on the path and the built-in ones, not this
% file's own or its private ones. A batch of cell arrays travels packed
% (formula_pack). An error comes back as its struct, to be raised for the
% first formula it hit. The workers end with the batch, however it ends:
% none is left idle, holding an Octave's memory.
function [r, X] = batch_in_workers(Ms, opts, workers)
  workers_end = onCleanup(@() parcellfun_set_nproc(0));
  packed = cellfun(@formula_pack, Ms, 'UniformOutput', false);
  if (all(~cellfun('isempty', packed(:))))
    solve = @(P) sat_batch({reshape(mat2cell(P.values, 1, P.lengths), ...
                                    P.size)}, opts);
    Ms = packed;
  else
    solve = @(M) sat_batch({M}, opts);
  end
  [answers, models] = parcellfun(min(workers, numel(Ms)), solve, Ms, ...
                                 'UniformOutput', false, 'ErrorHandler', ...
                                 @(e, varargin) deal(NaN, {e}), ...
                                 'VerboseLevel', 0);
  r = zeros(size(Ms));
  X = cell(size(Ms));
  for i = 1:numel(Ms)
    if (isnan(answers{i}))
      e = models{i}{1};
      rethrow(struct('identifier', e.identifier, 'message', e.message));
    end
    r(i) = answers{i};
    X{i} = models{i}{1};
  end
end

% A fresh module for each formula: the search schedule runs on from one
% problem to the next within a loaded module, so only a reloaded one gives
% every formula the answer it has on its own, in whatever process and
% order it is solved.
function outcome = formula_solve(M, opts)
  outcome = struct('r', 0, 'x', [], 'error', []);
  clear sat;
  try
    sat(0);
    [outcome.r, outcome.x] = sat(1, M, opts);
  catch e
    outcome.error = struct('identifier', e.identifier, 'message', e.message);
  end
end

function ok = parallel_loaded()
  ok = exist('pararrayfun') == 2;
  if (ok || ~exist('OCTAVE_VERSION', 'builtin'))
    return;
  end
  try
    pkg('load', 'parallel');
    ok = exist('pararrayfun') == 2;
  catch
    ok = false;
  end
end

%!test
%! [r, X] = sat_batch({{1, -1}, {[1 2], -1}, [1 1; -1 0; 0 -1]});
%! assert(r, [0 1 0]);
%! assert(X{2}, [-1; 1]);
%!test
%! Ms = {{[1 2], [-1 -2]}, {1, -1}, [1 -1; -1 1]};
%! [r1, X1] = sat_batch(Ms);
%! [r4, X4] = sat_batch(Ms, struct('workers', 4));
%! assert(r4, r1);
%! assert(X4, X1);
%!error <sat_batch: workers must be a whole number> ...
%! sat_batch({}, struct('workers', 0))

%!demo
%! % Twenty random formulas near the threshold: about half satisfiable.
%! rand('seed', 1);
%! Ms = cell(1, 20);
%! for f = 1:20
%!   Ms{f} = arrayfun(@(c) randperm(30, 3) .* (2 * (rand(1, 3) > 0.5) - 1), ...
%!                    1:128, 'UniformOutput', false);
%! end
%! r = sat_batch(Ms)
%! % With the parallel package installed, four at a time, the same answers:
%! r4 = sat_batch(Ms, struct('workers', 4))
