% qindex against the Octave built-ins, side by side in one session, at every
% mix of inputs a user meets.
%   octave-cli --no-history -q bench/bench_octave.m TOOLBOXDIR [TABLEFILE]
% Times every function at N = 1e4, 1e5, 1e6 and 1e7 (QINDEX_BENCH_SIZES, when
% set, names other sizes, such as "1e5 1e6") and every mix: the lookups with
% 0, half and all of their queries keys, qgroupNum with N/1000, N/10 and N
% distinct values, qismember on double, int32, int64, texts and rows of 2 and
% 4 doubles with 0, half and all of a in s, qunique on double and int32 values
% with N/1000, N/10 and N distinct, sorted and 'stable', on texts and on N x 2
% rows. At each size and mix the routes run interleaved, round
% after round: the built-in route an Octave user would otherwise take, the
% .oct build (what Octave takes from TOOLBOXDIR) and the .mex build beside
% it, each with every thread the session has (nproc) and with one
% (OMP_NUM_THREADS=1, which the plug-ins read per call). Every route runs
% under evalc, so console lines are captured alike. The medians of 5 rounds
% (3 at 1e7; QINDEX_BENCH_ROUNDS, when set, names another count) count. Every answer of every round is checked against the
% built-in's, and the two builds' console lines against each other; any
% difference stops the run with an error. Prints one table of seconds and
% ratios (built-in time / qindex time) and writes it to TABLEFILE (by default
% build/bench/octave-results.md); bench_memory.m measures the memory of the
% same calls. Then, at 1e6, what the not-found lines of
% a text lookup cost beside Octave's own cost for their bytes.
% QINDEX_BENCH_FUNCTIONS, when set, names the functions to time, such as
% "qindexNum qgroupNum"; the text lookups run together, so naming either runs
% both.
args = argv ();
toolbox = make_absolute_filename (args{1});
if (numel (args) > 1)
  table_file = args{2};
else
  table_file = fullfile ("build", "bench", "octave-results.md");
endif
addpath (toolbox);
% The list of functions (functions.txt) and the shared Octave helpers; the
% data and the built-in routes of the benchmarks.
here = fileparts (mfilename ("fullpath"));
addpath (fullfile (here, "..", "tests", "octave", "support"));
addpath (fullfile (here, "octave"));

% The .mex builds, linked as NAME_mex.mex into a folder of their own, so that
% both builds can be called by name in one session.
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

% One timed run of fn (varargin{:}) with nout outputs, under evalc.
function [seconds, lines, out] = timed (fn, nout, varargin)
  out = cell (1, nout);
  tic;
  lines = evalc ("[out{:}] = fn (varargin{:});");
  seconds = toc;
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

% The thread settings every qindex route runs with: every thread, and one.
threads_all = nproc ();
settings = {"", "1"};
setting_threads = [threads_all, 1];

% Runs the rounds of one size and mix: the built-in route, then each qindex
% function with each build and thread setting. check(out, builtin_out)
% tells whether an answer is right. Returns the medians: t_builtin, and
% t(function, build, setting) with builds .oct, .mex.
function [t_builtin, t] = rounds (reps, builtin, nb, fns, nq, args_b, args_q, check, settings)
  times_b = zeros (1, reps);
  times = zeros (numel (fns), 2, numel (settings), reps);
  for r = 1:reps
    [times_b(r), ~, b] = timed (builtin, nb, args_b{:});
    for f = 1:numel (fns)
      for s = 1:numel (settings)
        if (isempty (settings{s}))
          unsetenv ("OMP_NUM_THREADS");
        else
          setenv ("OMP_NUM_THREADS", settings{s});
        endif
        [times(f, 1, s, r), lines_oct, q_oct] = timed (str2func (fns{f}), nq, args_q{:});
        [times(f, 2, s, r), lines_mex, q_mex] = timed (str2func ([fns{f} "_mex"]), nq, args_q{:});
        if (! check (q_oct, b) || ! isequaln (q_oct, q_mex) || ! strcmp (lines_oct, lines_mex))
          unsetenv ("OMP_NUM_THREADS");
          error ("bench:wrongAnswers", "%s differs from the built-in route or between its builds", fns{f});
        endif
      endfor
    endfor
    unsetenv ("OMP_NUM_THREADS");
  endfor
  t_builtin = median (times_b);
  t = median (times, 4);
endfunction

function reps = runs_at (n)
  if (! isempty (getenv ("QINDEX_BENCH_ROUNDS")))
    reps = str2num (getenv ("QINDEX_BENCH_ROUNDS"));
  elseif (n >= 1e7)
    reps = 3;
  else
    reps = 5;
  endif
endfunction

% N as the tables write it: 1e5, or 3e4 where N is no power of ten.
function text = size_text (n)
  e = floor (log10 (n));
  text = sprintf ("%ge%d", round (n / 10^e), e);
endfunction

timed_functions = names;
if (! isempty (getenv ("QINDEX_BENCH_FUNCTIONS")))
  timed_functions = strsplit (strtrim (getenv ("QINDEX_BENCH_FUNCTIONS")));
endif
bench_text = any (ismember ({"qindexTextRef", "qindexText"}, timed_functions));
bench_num = any (strcmp ("qindexNum", timed_functions));
bench_group = any (strcmp ("qgroupNum", timed_functions));
bench_member = any (strcmp ("qismember", timed_functions));
bench_unique = any (strcmp ("qunique", timed_functions));

sizes = [1e4 1e5 1e6 1e7];
if (! isempty (getenv ("QINDEX_BENCH_SIZES")))
  sizes = str2num (getenv ("QINDEX_BENCH_SIZES"));
endif
rows = struct ("work", {}, "mix", {}, "n", {}, "threads", {}, "builtin", {}, "oct", {}, "mex", {});
function rows = add_rows (rows, work, mix, n, t_builtin, t, f, setting_threads)
  for s = 1:numel (setting_threads)
    rows(end + 1) = struct ("work", work, "mix", mix, "n", n, "threads", setting_threads(s), ...
                            "builtin", t_builtin, "oct", t(f, 1, s), "mex", t(f, 2, s));
    printf ("  %-16s %-16s N = %8d, %2d threads: built-in %8.4f s, .oct %8.4f s (%6.2fx), .mex %8.4f s (%6.2fx)\n", ...
            work, mix, n, setting_threads(s), t_builtin, t(f, 1, s), t_builtin / t(f, 1, s), ...
            t(f, 2, s), t_builtin / t(f, 2, s));
  endfor
  fflush (stdout);
endfunction

mixes = [0, 0.5, 1];
mix_names = {"hits 0", "hits 0.5", "hits 1"};
lookup_check = @(q, b) same_lookup (q{1}, b{1}, b{2});
for n = sizes
  for m = 1:numel (mixes)
    if (bench_text)
      [keys, queries] = text_data (n, mixes(m));
      fns = {"qindexTextRef", "qindexText"};
      [t_builtin, t] = rounds (runs_at (n), @ismember, 2, fns, 1, {queries, keys}, {keys, queries}, ...
                               lookup_check, settings);
      for f = 1:2
        rows = add_rows (rows, ["`" fns{f} "`"], mix_names{m}, n, t_builtin, t, f, setting_threads);
      endfor
      clear keys queries;
    endif
    if (! bench_num)
      continue;
    endif
    [keys, queries] = num_data (n, mixes(m));
    [t_builtin, t] = rounds (runs_at (n), @ismember, 2, {"qindexNum"}, 1, {queries, keys}, ...
                             {keys, queries}, lookup_check, settings);
    rows = add_rows (rows, "`qindexNum`", mix_names{m}, n, t_builtin, t, 1, setting_threads);
    clear keys queries;
  endfor
  % qismember against MATLAB's ismember through Octave's (member_builtin):
  % double, int32 and int64 at each mix, texts, and rows of 2 and 4 columns.
  if (bench_member)
    member_check = @(q, b) isequal (q{1}, b{1}) && isequal (q{2}, b{2});
    works = {"double", 0; "int32", 0; "int64", 0; "texts", 0; "double", 2; "double", 4};
    % QINDEX_BENCH_MEMBER_WORKS, when set, names the works to time among
    % "double int32 int64 texts rows2 rows4".
    work_names = {"double", "int32", "int64", "texts", "rows2", "rows4"};
    if (! isempty (getenv ("QINDEX_BENCH_MEMBER_WORKS")))
      works = works(ismember (work_names, strsplit (strtrim (getenv ("QINDEX_BENCH_MEMBER_WORKS")))), :);
    endif
    for w = 1:size (works, 1)
      [klass, cols] = works{w, :};
      for m = 1:numel (mixes)
        [work, args] = member_work (n, mixes(m), klass, cols);
        [t_builtin, t] = rounds (runs_at (n), @member_builtin, 2, {"qismember"}, 2, args, args, ...
                                 member_check, settings);
        rows = add_rows (rows, work, mix_names{m}, n, t_builtin, t, 1, setting_threads);
        clear args;
      endfor
    endfor
  endif
  distinct = [n / 1000, n / 10, n];
  if (! bench_group)
    distinct = [];
  endif
  for d = distinct
    x = group_data (n, d);
    [t_builtin, t] = rounds (runs_at (n), @group_builtin, 5, {"qgroupNum"}, 5, {x}, {x, d}, ...
                             @(q, b) same_groups (q, b), settings);
    mix = "distinct N";
    if (d < n)
      mix = sprintf ("distinct N/%d", n / d);
    endif
    rows = add_rows (rows, "`qgroupNum`", mix, n, t_builtin, t, 1, setting_threads);
    clear x;
  endfor
  % qunique against unique with first occurrences (MATLAB's ia): sorted,
  % all three outputs alike; stable, the built-in's two (Octave's stable
  % unique has no ic) against qunique's three, checked on those two.
  unique_runs = 0;
  if (bench_unique)
    unique_runs = unique_work (n);
  endif
  for u = 1:unique_runs
    [a, options, kind, mix] = unique_work (n, u);
    if (strcmp (options{end}, "sorted"))
      [t_builtin, t] = rounds (runs_at (n), @unique, 3, {"qunique"}, 3, {a, options{1:end - 1}, "first"}, ...
                               {a, options{:}}, @(q, b) isequal (q, b), settings);
    else
      [t_builtin, t] = rounds (runs_at (n), @unique, 2, {"qunique"}, 3, {a, options{:}}, {a, options{:}}, ...
                               @(q, b) isequal (q(1:2), b), settings);
    endif
    rows = add_rows (rows, ["`qunique` " kind], mix, n, t_builtin, t, 1, setting_threads);
    clear a;
  endfor
endfor

% The not-found lines at 1e6: a call with every query a miss against one
% with every query a hit, beside Octave's own cost for the lines' bytes
% (printing them as one text under evalc).
line_rows = {};
if (bench_text && any (sizes == 1e6))
  for name = {"qindexTextRef", "qindexText"}
    [keys, hits] = text_data (1e6, 1);
    [~, misses] = text_data (1e6, 0);
    fn = str2func (name{1});
    t_hit = t_miss = t_bytes = zeros (1, 5);
    for r = 1:5
      t_hit(r) = timed (fn, 1, keys, hits);
      [t_miss(r), lines] = timed (fn, 1, keys, misses);
      tic;
      evalc ("printf ('%s', lines);");
      t_bytes(r) = toc;
    endfor
    line_rows{end + 1} = sprintf ("| `%s` `.oct` | %.4f | %.4f | %.4f | %.1f MB | %.4f |", name{1}, ...
                                  median (t_hit), median (t_miss), median (t_miss) - median (t_hit), ...
                                  numel (lines) / 1e6, median (t_bytes));
    clear keys hits misses lines;
  endfor
endif

for k = 1:numel (names)
  delete (fullfile (mexdir, [names{k} "_mex.mex"]));
endfor
rmpath (mexdir);
rmdir (mexdir);

% The table, in Markdown, to the console and to the file.
cpuinfo = fileread ("/proc/cpuinfo");
cpu = regexp (cpuinfo, "model name\\s*:\\s*([^\\n]*)", "tokens", "once"){1};
if (! isempty (getenv ("QINDEX_BENCH_ROUNDS")))
  told_rounds = sprintf ("%d rounds", runs_at (1));
else
  told_rounds = "5 rounds (3 at 1e7)";
endif
machine = sprintf (["Measured on %d CPUs (nproc), %s, GNU Octave %s. Seconds of one call, the median " ...
                    "of %s, the routes interleaved in every round, every route timed " ...
                    "under evalc; threads: what the qindex rows ran with (nproc, or OMP_NUM_THREADS=1)."], ...
                   threads_all, cpu, version (), told_rounds);
lines = {machine, "", ...
         "| work | mix | N | threads | built-in s | `.oct` s | `.mex` s | built-in / `.oct` | built-in / `.mex` |", ...
         "|---|---|---:|---:|---:|---:|---:|---:|---:|"};
for row = rows
  lines{end + 1} = sprintf ("| %s | %s | %s | %d | %.4f | %.4f | %.4f | %.2fx | %.2fx |", row.work, row.mix, ...
                            size_text (row.n), row.threads, row.builtin, row.oct, row.mex, ...
                            row.builtin / row.oct, row.builtin / row.mex);
endfor
if (! isempty (line_rows))
  lines(end + 1:end + 4) = {"", "Not-found lines at N = 1e6, every thread: seconds of a call of all hits, of all misses, their difference, the lines' bytes, and Octave's own cost for printing those bytes under evalc.", "", ...
                            "| work | all hits s | all misses s | difference s | lines | printing them s |"};
  lines{end + 1} = "|---|---:|---:|---:|---:|---:|";
  lines(end + 1:end + numel (line_rows)) = line_rows;
endif
write_table (lines, table_file);
