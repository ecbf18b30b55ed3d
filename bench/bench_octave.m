% qindex against the Octave built-ins, side by side in one session.
%   octave-cli --no-history -q bench/bench_octave.m TOOLBOXDIR [TABLEFILE]
% Times every function at N = 1e4, 1e5, 1e6 and 1e7 beside the built-in route
% an Octave user would otherwise take: the .oct build (what Octave takes from
% TOOLBOXDIR) and the .mex build beside it. Every route runs the same way,
% under evalc, so console lines are captured alike for every row. Stops with
% an error when any answer differs from the built-in's, or the two builds'
% answers or console lines differ. Prints one table of seconds and ratios
% (built-in time / qindex time) and writes it to TABLEFILE (by default
% build/bench/octave-results.md).
args = argv ();
toolbox = make_absolute_filename (args{1});
if (numel (args) > 1)
  table_file = args{2};
else
  table_file = fullfile ("build", "bench", "octave-results.md");
endif
addpath (toolbox);
% The list of functions and the memory reader the tests use.
addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "tests", "octave", "support"));

% The .mex builds of every function of functions.txt, linked as NAME_mex.mex
% into a folder of their own, so that both builds can be called by name in
% one session.
names = qindexFunctions ();
mexdir = tempname ();
mkdir (mexdir);
for k = 1:numel (names)
  [~, ~, ext] = fileparts (which (names{k}));
  if (! strcmp (ext, ".oct"))
    error ("bench:noOct", "%s is not taken from an .oct in %s", names{k}, toolbox);
  endif
  symlink (fullfile (toolbox, [names{k} ".mex"]), fullfile (mexdir, [names{k} "_mex.mex"]));
endfor
addpath (mexdir);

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

% The best of reps runs of fn (varargin{:}) with nout outputs, each run timed
% under evalc; the console lines and outputs are the last run's.
function [seconds, lines, out] = timed (fn, nout, reps, varargin)
  out = cell (1, nout);
  seconds = Inf;
  for k = 1:reps
    tic;
    lines = evalc ("[out{:}] = fn (varargin{:});");
    seconds = min (seconds, toc);
  endfor
endfunction

% How many runs of each route are timed at size n, the best of them counting:
% 100 at N = 1e4 and 10 at 1e5, where one call takes a millisecond or a few
% and a single run moves with whatever else the machine does; one from 1e6.
function reps = runs_at (n)
  reps = max (1, min (100, 1e6 / n));
endfunction

% True when a lookup's answers r are ismember's [tf, loc].
function ok = same_lookup (r, tf, loc)
  ok = isequal (size (r), [numel(tf), 1]) && isequal (r(tf), loc(tf)(:)) && all (isnan (r(! tf)));
endfunction

% True when qgroupNum's five columns q are the built-in route's five b.
function ok = same_groups (q, b)
  [d, f, g, c, p] = q{:};
  k = nnz (c);
  ok = k == numel (b{1}) && isequal (typecast (d(1:k), "int64"), b{1}) ...
       && isequal (f(1:k), uint64 (b{2})) && isequal (g, uint64 (b{3})) ...
       && isequal (c(1:k), uint64 (b{4})) && isequal (p, uint64 (b{5})) ...
       && ! any ([d(k+1:end); f(k+1:end); c(k+1:end)]);
endfunction

% The memory the system has available, in kB.
function kb = available_kb ()
  s = fileread ("/proc/meminfo");
  kb = sscanf (s(strfind (s, "MemAvailable:") + 13:end), "%d", 1);
endfunction

% QINDEX_BENCH_SIZES, when set, names other sizes, such as "1e6 1e7".
sizes = [1e4 1e5 1e6 1e7];
if (! isempty (getenv ("QINDEX_BENCH_SIZES")))
  sizes = str2num (getenv ("QINDEX_BENCH_SIZES"));
endif
rows = struct ("work", {}, "n", {}, "builtin", {}, "oct", {}, "mex", {});
notes = {};
function rows = add_row (rows, work, n, t_builtin, t_oct, t_mex)
  rows(end + 1) = struct ("work", work, "n", n, "builtin", t_builtin, "oct", t_oct, "mex", t_mex);
  printf ("  %-48s N = %8d: built-in %9.4f s, .oct %9.4f s (%6.2fx), .mex %9.4f s (%6.2fx)\n", ...
          work, n, t_builtin, t_oct, t_builtin / t_oct, t_mex, t_builtin / t_mex);
  fflush (stdout);
endfunction

% Text: qindexTextRef and qindexText against ismember on cellstr. The peak
% memory of the 1e6 row, scaled by ten, tells whether 1e7 fits.
text_kb_per_element = Inf;
for n = sizes
  if (n == 1e7)
    need_kb = text_kb_per_element * n * 1.25;
    if (isinf (need_kb))
      notes{end + 1} = "Text lookups at N = 1e7 skipped: they are sized from the 1e6 row, which did not run.";
      printf ("  %s\n", notes{end});
      continue;
    elseif (need_kb > available_kb ())
      notes{end + 1} = sprintf ("Text lookups at N = 1e7 skipped: they would need about %.1f GB, %.1f GB are available.", ...
                                need_kb / 2^20, available_kb () / 2^20);
      printf ("  %s\n", notes{end});
      continue;
    endif
  endif
  start_kb = residentKb ();
  [keys, queries] = text_data (n);
  reps = runs_at (n);
  [t_builtin, ~, b] = timed (@ismember, 2, reps, queries, keys);
  [tf, loc] = b{:};
  for name = {"qindexTextRef", "qindexText"}
    [t_oct, lines_oct, r_oct] = timed (str2func (name{1}), 1, reps, keys, queries);
    [t_mex, lines_mex, r_mex] = timed (str2func ([name{1} "_mex"]), 1, reps, keys, queries);
    if (! same_lookup (r_oct{1}, tf, loc) || ! isequaln (r_oct, r_mex) || ! strcmp (lines_oct, lines_mex))
      error ("bench:wrongAnswers", "%s and ismember differ at N = %d", name{1}, n);
    endif
    rows = add_row (rows, sprintf ("`%s` vs `ismember` (cellstr)", name{1}), n, t_builtin, t_oct, t_mex);
  endfor
  if (n == 1e6)
    [~, peak_kb] = residentKb ();
    text_kb_per_element = (peak_kb - start_kb) / n;
  endif
  clear keys queries b tf loc r_oct r_mex lines_oct lines_mex;
endfor

% qindexNum against ismember on int64.
for n = sizes
  [keys, queries] = num_data (n);
  reps = runs_at (n);
  [t_builtin, ~, b] = timed (@ismember, 2, reps, queries, keys);
  [tf, loc] = b{:};
  [t_oct, lines_oct, r_oct] = timed (@qindexNum, 1, reps, keys, queries);
  [t_mex, lines_mex, r_mex] = timed (@qindexNum_mex, 1, reps, keys, queries);
  if (! isempty (lines_oct) || ! same_lookup (r_oct{1}, tf, loc) || ! isequaln (r_oct, r_mex) ...
      || ! strcmp (lines_oct, lines_mex))
    error ("bench:wrongAnswers", "qindexNum and ismember differ at N = %d", n);
  endif
  rows = add_row (rows, "`qindexNum` vs `ismember` (int64)", n, t_builtin, t_oct, t_mex);
  clear keys queries b tf loc r_oct r_mex;
endfor

% qgroupNum against the route through unique, accumarray and sort.
for n = sizes
  x = group_data (n);
  reps = runs_at (n);
  [t_builtin, ~, b] = timed (@group_builtin, 5, reps, x);
  [t_oct, lines_oct, q_oct] = timed (@qgroupNum, 5, reps, x, n / 10);
  [t_mex, lines_mex, q_mex] = timed (@qgroupNum_mex, 5, reps, x, n / 10);
  if (! isempty (lines_oct) || ! same_groups (q_oct, b) || ! isequal (q_oct, q_mex) ...
      || ! strcmp (lines_oct, lines_mex))
    error ("bench:wrongAnswers", "qgroupNum and the unique route differ at N = %d", n);
  endif
  rows = add_row (rows, "`qgroupNum` vs `unique` + `accumarray` + `sort`", n, t_builtin, t_oct, t_mex);
  clear x b q_oct q_mex;
endfor

for k = 1:numel (names)
  delete (fullfile (mexdir, [names{k} "_mex.mex"]));
endfor
rmpath (mexdir);
rmdir (mexdir);

% The table, in Markdown, to the console and to the file.
cpuinfo = fileread ("/proc/cpuinfo");
cpu = regexp (cpuinfo, "model name\\s*:\\s*([^\\n]*)", "tokens", "once"){1};
machine = sprintf (["Measured on %d CPUs (nproc), %s, GNU Octave %s. Seconds of one call " ...
                    "(the best of 100 at N = 1e4 and of 10 at 1e5), every route timed under evalc."], nproc (), cpu, version ());
lines = {machine, "", ...
         "| work | N | built-in s | `.oct` s | `.mex` s | built-in / `.oct` | built-in / `.mex` |", ...
         "|---|---:|---:|---:|---:|---:|---:|"};
for row = rows
  lines{end + 1} = sprintf ("| %s | 1e%d | %.4f | %.4f | %.4f | %.2fx | %.2fx |", row.work, round (log10 (row.n)), ...
                            row.builtin, row.oct, row.mex, row.builtin / row.oct, row.builtin / row.mex);
endfor
for k = 1:numel (notes)
  lines(end + 1:end + 2) = {"", notes{k}};
endfor
table = strjoin (lines, "\n");
printf ("\n%s\n", table);
[folder] = fileparts (table_file);
if (! isempty (folder) && ! exist (folder, "dir"))
  mkdir (folder);
endif
fid = fopen (table_file, "w");
if (fid < 0)
  error ("bench:noTableFile", "cannot write %s", table_file);
endif
fprintf (fid, "%s\n", table);
fclose (fid);
printf ("\nTable written to %s\n", table_file);
