function [printed, r, x] = sat_call(k, M, nout)
  % Calls sat(k, M) with nout outputs (default 2) and returns what it
  % printed beside the outputs; x is [] when only r was asked for.
  if (nargin < 3)
    nout = 2;
  end
  x = [];
  if (nout == 1)
    printed = evalc("r = sat(k, M);");
  else
    printed = evalc("[r, x] = sat(k, M);");
  end
end
