% qindex on a busy machine: every thread against one thread, in one session.
%   octave-cli --no-history -q bench/bench_busy.m TOOLBOXDIR [TABLEFILE]
% Meant to run while other processes keep all but two of the machine's
% processors busy (scripts/bench_busy.sh starts and ends them), as a user's
% other work would. At N = 1e5 and 1e6 (QINDEX_BENCH_SIZES, when set, names
% other sizes) and every mix of bench_octave.m, each .oct (what Octave takes
% from TOOLBOXDIR) runs with every thread the session has (nproc, the
% plug-ins' default) and with one (OMP_NUM_THREADS=1), interleaved round after
% round, which of the two goes first alternating; the medians of 21 rounds
% (7 from 1e6) count. The two settings' answers and
% console lines are checked against each other, and the first round's
% against the built-in route's; any difference stops the run with an error.
% Writes one table of seconds and of the ratio every thread / one thread
% (at most 1.1 is the aim) to TABLEFILE (by default
% build/bench/octave-busy.md).
args = argv ();
toolbox = make_absolute_filename (args{1});
if (numel (args) > 1)
  table_file = args{2};
else
  table_file = fullfile ("build", "bench", "octave-busy.md");
endif
addpath (toolbox);
here = fileparts (mfilename ("fullpath"));
addpath (fullfile (here, "..", "tests", "octave", "support"));
addpath (fullfile (here, "octave"));
names = qindexFunctions ();
for k = 1:numel (names)
  [~, ~, ext] = fileparts (which (names{k}));
  if (! strcmp (ext, ".oct"))
    error ("bench:noOct", "%s is not taken from an .oct in %s", names{k}, toolbox);
  endif
endfor

% One timed run of fn (varargin{:}) with nout outputs, under evalc, with
% OMP_NUM_THREADS at `setting` (unset for "").
function [seconds, lines, out] = timed_with (setting, fn, nout, varargin)
  if (isempty (setting))
    unsetenv ("OMP_NUM_THREADS");
  else
    setenv ("OMP_NUM_THREADS", setting);
  endif
  out = cell (1, nout);
  tic;
  lines = evalc ("[out{:}] = fn (varargin{:});");
  seconds = toc;
  unsetenv ("OMP_NUM_THREADS");
endfunction

function ok = same_lookup (r, tf, loc)
  ok = isequal (size (r), [numel(tf), 1]) && isequal (r(tf), loc(tf)(:)) && all (isnan (r(! tf)));
endfunction

function ok = same_groups (q, b)
  [d, f, g, c, p] = q{:};
  k = nnz (c);
  ok = k == numel (b{1}) && isequal (typecast (d(1:k), "int64"), b{1}) ...
       && isequal (f(1:k), uint64 (b{2})) && isequal (g, uint64 (b{3})) ...
       && isequal (c(1:k), uint64 (b{4})) && isequal (p, uint64 (b{5})) ...
       && ! any ([d(k+1:end); f(k+1:end); c(k+1:end)]);
endfunction

% The medians of every thread and of one, over `reps` interleaved rounds,
% the answers checked.
function [t_every, t_one] = busy_rounds (reps, fn, nout, args, builtin, nb, args_b, check)
  every = one = zeros (1, reps);
  [~, ~, b] = timed_with ("", builtin, nb, args_b{:});
  for r = 1:reps
    % Which setting goes first alternates, so that neither always follows
    % the other's call.
    if (mod (r, 2))
      [every(r), lines_every, q_every] = timed_with ("", fn, nout, args{:});
      [one(r), lines_one, q_one] = timed_with ("1", fn, nout, args{:});
    else
      [one(r), lines_one, q_one] = timed_with ("1", fn, nout, args{:});
      [every(r), lines_every, q_every] = timed_with ("", fn, nout, args{:});
    endif
    if (! isequaln (q_every, q_one) || ! strcmp (lines_every, lines_one) || (r == 1 && ! check (q_one, b)))
      error ("bench:wrongAnswers", "%s: every thread and one thread differ, or differ from the built-in route", ...
             func2str (fn));
    endif
  endfor
  t_every = median (every);
  t_one = median (one);
endfunction

sizes = [1e5 1e6];
if (! isempty (getenv ("QINDEX_BENCH_SIZES")))
  sizes = str2num (getenv ("QINDEX_BENCH_SIZES"));
endif
% Rounds of a size: calls of a few milliseconds take more, as the loaded
% machine's noise is larger beside them.
function reps = rounds_at (n)
  if (n <= 1e5)
    reps = 21;
  else
    reps = 7;
  endif
endfunction
rows = {};
function rows = add_row (rows, work, mix, n, t_every, t_one)
  rows{end + 1} = sprintf ("| %s | %s | 1e%d | %.4f | %.4f | %.2fx |", work, mix, round (log10 (n)), ...
                           t_every, t_one, t_every / t_one);
  printf ("  %-16s %-16s N = %8d: every thread %8.4f s, one thread %8.4f s, every / one %5.2fx\n", ...
          work, mix, n, t_every, t_one, t_every / t_one);
  fflush (stdout);
endfunction

mixes = [0, 0.5, 1];
mix_names = {"hits 0", "hits 0.5", "hits 1"};
lookup_check = @(q, b) same_lookup (q{1}, b{1}, b{2});
for n = sizes
  for m = 1:numel (mixes)
    [keys, queries] = text_data (n, mixes(m));
    for name = {"qindexTextRef", "qindexText"}
      [t_every, t_one] = busy_rounds (rounds_at (n), str2func (name{1}), 1, {keys, queries}, @ismember, 2, ...
                                      {queries, keys}, lookup_check);
      rows = add_row (rows, ["`" name{1} "`"], mix_names{m}, n, t_every, t_one);
    endfor
    clear keys queries;
    [keys, queries] = num_data (n, mixes(m));
    [t_every, t_one] = busy_rounds (rounds_at (n), @qindexNum, 1, {keys, queries}, @ismember, 2, ...
                                    {queries, keys}, lookup_check);
    rows = add_row (rows, "`qindexNum`", mix_names{m}, n, t_every, t_one);
    clear keys queries;
  endfor
  for d = [n / 1000, n / 10, n]
    x = group_data (n, d);
    [t_every, t_one] = busy_rounds (rounds_at (n), @qgroupNum, 5, {x, d}, @group_builtin, 5, {x}, ...
                                    @(q, b) same_groups (q, b));
    mix = "distinct N";
    if (d < n)
      mix = sprintf ("distinct N/%d", n / d);
    endif
    rows = add_row (rows, "`qgroupNum`", mix, n, t_every, t_one);
    clear x;
  endfor
  member_check = @(q, b) isequal (q{1}, b{1}) && isequal (q{2}, b{2});
  works = {"double", 0; "int32", 0; "int64", 0; "texts", 0; "double", 2; "double", 4};
  for w = 1:size (works, 1)
    [klass, cols] = works{w, :};
    for m = 1:numel (mixes)
      [work, args] = member_work (n, mixes(m), klass, cols);
      [t_every, t_one] = busy_rounds (rounds_at (n), @qismember, 2, args, @member_builtin, 2, args, member_check);
      rows = add_row (rows, work, mix_names{m}, n, t_every, t_one);
      clear args;
    endfor
  endfor
  % qunique as bench_octave.m runs it: sorted against unique's first
  % occurrences, all three outputs; stable on the built-in's two.
  for u = 1:unique_work (n)
    [a, options, kind, mix] = unique_work (n, u);
    if (strcmp (options{end}, "sorted"))
      [t_every, t_one] = busy_rounds (rounds_at (n), @qunique, 3, {a, options{:}}, @unique, 3, ...
                                      {a, options{1:end - 1}, "first"}, @(q, b) isequal (q, b));
    else
      [t_every, t_one] = busy_rounds (rounds_at (n), @qunique, 3, {a, options{:}}, @unique, 2, {a, options{:}}, ...
                                      @(q, b) isequal (q(1:2), b));
    endif
    rows = add_row (rows, ["`qunique` " kind], mix, n, t_every, t_one);
    clear a;
  endfor
endfor

cpuinfo = fileread ("/proc/cpuinfo");
cpu = regexp (cpuinfo, "model name\\s*:\\s*([^\\n]*)", "tokens", "once"){1};
busy = getenv ("QINDEX_BUSY_LOOPS");
if (isempty (busy))
  busy = "no";
endif
machine = sprintf (["Measured on %d CPUs (nproc), %s, GNU Octave %s, with %s busy loops of other processes " ...
                    "running. Seconds of one .oct call, the median of %d rounds at 1e5 and %d from 1e6, every " ...
                    "thread (nproc) and one (OMP_NUM_THREADS=1) interleaved in every round, which goes first " ...
                    "alternating, timed under evalc; every / one at most 1.1x is the aim."], nproc (), cpu, ...
                   version (), busy, rounds_at (1e5), rounds_at (1e6));
lines = [{machine, "", "| work | mix | N | every thread s | one thread s | every / one |", ...
          "|---|---|---:|---:|---:|---:|"}, rows];
write_table (lines, table_file);
