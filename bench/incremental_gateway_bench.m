% The cost of one tiny incremental call of sat in Octave: a formula of 20
% variables, solved again and again under a full stack of 20 assumptions
% (the planted model with a few values flipped), with and without the
% model as output, beside the same call without assumptions. The three
% kinds take turns round by round. Run through incremental_bench.sh,
% which puts sat on the path; TOVRA_BENCH_SCALE divides the call count.

scale = 1;
if (!isempty(getenv("TOVRA_BENCH_SCALE")))
  scale = str2double(getenv("TOVRA_BENCH_SCALE"));
end
rand("state", 3);
v = 20;
planted = 2 * (rand(1, v) < 0.5) - 1;
clauses = cell(1, 3 * v);
for i = 1:numel(clauses)
  vars = randperm(v, 3);
  lits = vars .* (2 * (rand(1, 3) < 0.5) - 1);
  if (!any(sign(lits) == planted(vars)))
    lits(1) = -lits(1);
  end
  clauses{i} = lits;
end
calls = round(20000 / scale);
stacks = repmat((1:v) .* planted, calls, 1);
for c = 1:calls
  flip = randi(v, 1, randi([0, 3]));
  stacks(c, flip) = -stacks(c, flip);
end
options = cell(calls, 1);
for c = 1:calls
  options{c} = struct("assumptions", stacks(c, :), "quiet", true);
end
plain = struct("quiet", true);

sat(0);
sat(1, clauses, plain);
kinds = {"r = sat(1, {}, opts), assumptions", ...
         "[r, x] = sat(1, {}, opts), assumptions", ...
         "r = sat(1, {}, opts), no assumptions"};
seconds = zeros(3, 0);
for round = 1:5
  t = zeros(3, 1);
  tic;
  for c = 1:calls
    r = sat(1, {}, options{c});
  end
  t(1) = toc;
  tic;
  for c = 1:calls
    [r, x] = sat(1, {}, options{c});
  end
  t(2) = toc;
  tic;
  for c = 1:calls
    r = sat(1, {}, plain);
  end
  t(3) = toc;
  seconds(:, end + 1) = t;
end
% The loop's own cost: the same loop calling a function that does nothing.
tic;
for c = 1:calls
  r = numel(options{c});
end
loop = toc;
printf("%-42s %10s\n", "sat in Octave, 20 variables", "us/call");
for k = 1:3
  printf("%-42s %10.1f\n", kinds{k}, 1e6 * median(seconds(k, :)) / calls);
end
printf("%-42s %10.1f\n", "the loop alone (numel(options{c}))", ...
       1e6 * loop / calls);
sat(2);
