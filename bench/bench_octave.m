% qindex against the Octave built-ins, side by side in one session.
%   octave-cli --no-history -q bench/bench_octave.m TOOLBOXDIR
% Prints seconds and the ratio (built-in time / qindex time) for every N, and
% stops with an error when the answers differ.
args = argv ();
addpath (args{1});

% N unique 10-character texts, then N queries of which about half are keys.
function [keys, queries] = text_data (n)
  rand ("seed", n);
  ids = randperm (2 * n);
  texts = @(v) cellstr (reshape (sprintf ("k%09d", v), 10, [])')';
  keys = texts (ids(1:n));
  hit = rand (1, n) < 0.5;
  picks = ids(1:n)(randi (n, 1, n));
  picks(! hit) = ids(n + randi (n, 1, nnz (! hit)));
  queries = texts (picks);
endfunction

% N unique nonzero int64 keys, negative ones among them, then N queries of
% which about half are keys.
function [keys, queries] = num_data (n)
  rand ("seed", n);
  ids = randperm (2 * n);
  % An odd multiplier keeps the words distinct and never 0.
  words = int64 (ids) * int64 (2654435761) - int64 (2^55);
  keys = words(1:n);
  hit = rand (1, n) < 0.5;
  queries = keys(randi (n, 1, n));
  queries(! hit) = words(n + randi (n, 1, nnz (! hit)));
endfunction

printf ("%-28s %9s %12s %12s %8s\n", "function vs built-in", "N", "built-in s", "qindex s", "ratio");
for n = [1e4 1e5 1e6]
  [keys, queries] = text_data (n);
  tic; [tf, loc] = ismember (queries, keys); t_builtin = toc;
  tic; console = evalc ("r = qindexTextRef (keys, queries);"); t_qindex = toc;
  if (! isequal (r(tf), loc(tf)(:)) || ! all (isnan (r(! tf))))
    error ("bench:wrongAnswers", "qindexTextRef and ismember differ at N = %d", n);
  endif
  printf ("%-28s %9d %12.4f %12.4f %7.2fx\n", "qindexTextRef vs ismember", n, ...
          t_builtin, t_qindex, t_builtin / t_qindex);
  tic; console = evalc ("r = qindexText (keys, queries);"); t_qindex = toc;
  if (! isequal (r(tf), loc(tf)(:)) || ! all (isnan (r(! tf))))
    error ("bench:wrongAnswers", "qindexText and ismember differ at N = %d", n);
  endif
  printf ("%-28s %9d %12.4f %12.4f %7.2fx\n", "qindexText vs ismember", n, ...
          t_builtin, t_qindex, t_builtin / t_qindex);
endfor

for n = [1e4 1e5 1e6 1e7]
  [keys, queries] = num_data (n);
  tic; [tf, loc] = ismember (queries, keys); t_builtin = toc;
  tic; console = evalc ("r = qindexNum (keys, queries);"); t_qindex = toc;
  if (! isempty (console) || ! isequal (r(tf), loc(tf)(:)) || ! all (isnan (r(! tf))))
    error ("bench:wrongAnswers", "qindexNum and ismember differ at N = %d", n);
  endif
  printf ("%-28s %9d %12.4f %12.4f %7.2fx\n", "qindexNum vs ismember", n, ...
          t_builtin, t_qindex, t_builtin / t_qindex);
endfor

% N int64 values drawn from about N/10 distinct ones, in random order.
function x = group_data (n)
  rand ("seed", n);
  pool = int64 (floor ((rand (1, n / 10) - 0.5) * 2^52));
  x = pool(randi (numel (pool), 1, n));
endfunction

% The same five columns the way an Octave user gets them: unique with first
% occurrences, reordered to first appearance, accumarray for the sizes and
% a stable sort of the group numbers for the grouped positions.
function [d, f, g, c, p] = group_builtin (x)
  [u, i, j] = unique (x(:), "first");
  [f, order] = sort (i);
  rank(order) = 1:numel (order);
  g = rank(j)(:);
  d = u(order);
  c = accumarray (g, 1);
  [~, p] = sort (g);
endfunction

for n = [1e4 1e5 1e6 1e7]
  x = group_data (n);
  tic; [d0, f0, g0, c0, p0] = group_builtin (x); t_builtin = toc;
  tic; [d, f, g, c, p] = qgroupNum (x, n / 10); t_qindex = toc;
  k = nnz (c);
  if (k != numel (d0) || ! isequal (typecast (d(1:k), "int64"), d0) || ! isequal (f(1:k), uint64 (f0)) ...
      || ! isequal (g, uint64 (g0)) || ! isequal (c(1:k), uint64 (c0)) || ! isequal (p, uint64 (p0)))
    error ("bench:wrongAnswers", "qgroupNum and the unique route differ at N = %d", n);
  endif
  printf ("%-28s %9d %12.4f %12.4f %7.2fx\n", "qgroupNum vs unique route", n, ...
          t_builtin, t_qindex, t_builtin / t_qindex);
endfor
