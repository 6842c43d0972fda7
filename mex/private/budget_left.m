function [solve, out] = budget_left(solve, budget, started, conflicts)
  % The limits of the next solve: what is left of the call's time (since
  % started, a clock()) and conflicts (those used so far). out is true when
  % nothing is left, and no solve should start.
  out = false;
  if (budget.time < Inf)
    seconds = budget.time - etime(clock(), started);
    out = ~(seconds > 0);
    solve.time_limit = max(seconds, realmin);
  end
  if (budget.conflicts < Inf)
    left = budget.conflicts - conflicts;
    out = out || left < 1;
    solve.conflict_limit = max(left, 1);
  end
end
