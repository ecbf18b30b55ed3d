% A short tour of qindex in GNU Octave:  octave-cli --no-history -q demo/demo.m TOOLBOXDIR
% Each function on a small example, its console lines beside its answers,
% then qindex against ismember and unique on a million elements.
args = argv ();
if (! isempty (args))
  addpath (args{1});
endif

% Runs CALL, then prints it, the console lines it printed and its answers.
function show (call, varargin)
  outputs = cell (1, numel (varargin));
  [console, outputs{:}] = evalc (call);
  printf ("\n>> %s\n", call);
  if (isempty (console))
    printf ("   console: (nothing)\n");
  else
    printf ("   console: %s\n", strsplit (strtrim (console), "\n"){:});
  endif
  for k = 1:numel (varargin)
    printf ("   %-16s = %s\n", varargin{k}, mat2str (outputs{k}));
  endfor
endfunction

printf ("qindexTextRef: where each query text stands among the keys\n");
show ("qindexTextRef ({'apple', 'pear', 'apple', 'fig'}, {'fig', 'apple', 'kiwi'})", "ordinals");

printf ("\nqindexText: the same, each key copied into a 16-byte field\n");
show ("qindexText ({'apple', 'pear', 'apple', 'fig'}, {'fig', 'apple', 'kiwi'})", "ordinals");

printf ("\nqindexNum: 64-bit integer keys; a key 0 takes no ordinal, misses are silent\n");
show ("qindexNum (int64 ([5 0 7 5 7 7]), int64 ([7 0 5 9]))", "ordinals");

printf ("\nqgroupNum: groups of equal values, numbered by first appearance\n");
show ("qgroupNum (int64 ([5 7 5 9 7 5]), 6)", "distinctValues", "firstPositions", ...
      "groupNumbers", "groupCounts", "groupedPositions");

printf ("\nqismember: ismember's answers, the lowest index of each element, and by rows\n");
show ("qismember ([5 2 9 2 -0], [2 7 0 2 5])", "tf", "loc");
show ("qismember ([1 2; 3 4; 1 2], [3 4; 1 2; 3 4], 'rows')", "tf", "loc");
printf ("\nqunique: MATLAB's unique for every class; each NaN its own value, -0 is 0\n");
show ("qunique ([9 2 NaN 9 -0 0 NaN])", "c", "ia", "ic");
show ("qunique ([9 2 NaN 9 -0 0 NaN], 'stable')", "c", "ia", "ic");
show ("qunique ([1 2; 1 1; 1 2], 'rows')", "c", "ia", "ic");

% One million int64 elements: unique nonzero keys with queries of which
% about half are keys, and values drawn from a hundred thousand distinct ones.
n = 1e6;
rand ("seed", 1);
words = int64 (randperm (2 * n)) * int64 (2654435761) - int64 (2^55);
keys = words(1:n);
queries = keys(randi (n, 1, n));
miss = rand (1, n) < 0.5;
queries(miss) = words(n + randi (n, 1, nnz (miss)));
values = words(randi (n / 10, 1, n));

printf ("\nSpeed at N = %d (seconds; ratio = built-in time / qindex time)\n", n);
printf ("%-44s %10s %10s %8s\n", "", "built-in", "qindex", "ratio");

tic; [tf, loc] = ismember (queries, keys); t_builtin = toc;
tic; ordinals = qindexNum (keys, queries); t_qindex = toc;
if (! isequal (ordinals(tf), loc(tf)(:)) || ! all (isnan (ordinals(! tf))))
  error ("demo:wrongAnswers", "qindexNum and ismember differ");
endif
printf ("%-44s %10.4f %10.4f %7.2fx\n", "qindexNum vs ismember (int64)", t_builtin, t_qindex, ...
        t_builtin / t_qindex);

% The same five columns from unique: groups reordered to first appearance,
% their sizes by accumarray, the positions by a stable sort.
tic;
[u, first, group] = unique (values(:), "first");
[f0, order] = sort (first);
rank(order) = 1:numel (order);
g0 = rank(group)(:);
d0 = u(order);
c0 = accumarray (g0, 1);
[~, p0] = sort (g0);
t_builtin = toc;
tic; [d, f, g, c, p] = qgroupNum (values, n / 10); t_qindex = toc;
k = nnz (c);
if (k != numel (d0) || ! isequal (typecast (d(1:k), "int64"), d0) || ! isequal (f(1:k), uint64 (f0)) ...
    || ! isequal (g, uint64 (g0)) || ! isequal (c(1:k), uint64 (c0)) || ! isequal (p, uint64 (p0)))
  error ("demo:wrongAnswers", "qgroupNum and the unique route differ");
endif
printf ("%-44s %10.4f %10.4f %7.2fx\n", "qgroupNum vs unique + accumarray + sort", t_builtin, ...
        t_qindex, t_builtin / t_qindex);

% qismember answers as MATLAB's ismember does: the lowest index, which
% Octave's own gives when it looks up in the reversed set.
doubles = double (queries(1:n / 10));
members = double (keys(1:n / 10));
tic; [tf, r] = ismember (doubles, members(end:-1:1)); t_builtin = toc;
loc = zeros (size (r));
loc(tf) = numel (members) + 1 - r(tf);
tic; [tf2, loc2] = qismember (doubles, members); t_qindex = toc;
if (! isequal (tf2, tf) || ! isequal (loc2, loc))
  error ("demo:wrongAnswers", "qismember and ismember differ");
endif
printf ("%-44s %10.4f %10.4f %7.2fx\n", "qismember vs ismember (double, N/10)", t_builtin, ...
        t_qindex, t_builtin / t_qindex);
% qunique against unique on a million doubles of a hundred thousand
% distinct values; unique asked for first occurrences, MATLAB's ia.
x = double (values) * 0.5;
tic; [u0, ia0, ic0] = unique (x, "first"); t_builtin = toc;
tic; [u1, ia1, ic1] = qunique (x); t_qindex = toc;
if (! isequal (u1, u0) || ! isequal (ia1, ia0(:)) || ! isequal (ic1, ic0(:)))
  error ("demo:wrongAnswers", "qunique and unique differ");
endif
printf ("%-44s %10.4f %10.4f %7.2fx\n", "qunique vs unique (double)", t_builtin, t_qindex, ...
        t_builtin / t_qindex);
printf ("Answers checked: all agree with the built-ins.\n");
