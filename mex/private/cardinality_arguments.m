function [lits, k, top] = cardinality_arguments(name, arg_n, lits, k, top)
  % The checks shared by sat_atmost, sat_atleast and sat_exactly: lits a
  % vector of literals as sat takes them, k a whole number, top a whole
  % number at least the largest variable of lits (default that variable).
  % Raises name:usage, name:lits, name:k or name:top; returns lits as a
  % double row.
  if (arg_n < 2 || arg_n > 3)
    error([name ':usage'], 'usage: [C, top] = %s(lits, k, top)', name);
  end
  valid = (isnumeric(lits) && isreal(lits) && ~issparse(lits) && ...
           (isvector(lits) || isempty(lits)));
  if (valid)
    lits = double(lits(:)');
    valid = all(lits ~= 0 & lits == fix(lits) & abs(lits) <= 1073741823);
  end
  if (~valid)
    error([name ':lits'], ['%s: lits must be a vector of nonzero ' ...
          'integers from -1073741823 to 1073741823'], name);
  end
  if (~(isnumeric(k) && isreal(k) && isscalar(k) && k == fix(k) && ...
        isfinite(k)))
    error([name ':k'], '%s: k must be a whole number', name);
  end
  k = double(k);
  largest = max([0, abs(lits)]);
  if (arg_n < 3)
    top = largest;
  elseif (~(isnumeric(top) && isreal(top) && isscalar(top) && ...
            top == fix(top) && top >= largest && top <= 1073741823))
    error([name ':top'], ['%s: top must be a whole number from the ' ...
          'largest variable of lits (%d) to 1073741823'], name, largest);
  end
  top = double(top);
end
