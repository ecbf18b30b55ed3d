% Two builds of the toolbox side by side in one session: the same calls as
% bench_octave.m, timed in each build in turn.
%   octave-cli --no-history -q bench/bench_beside.m BEFOREDIR AFTERDIR [TABLEFILE]
% BEFOREDIR and AFTERDIR are two toolbox folders (a build's build/toolbox),
% such as one built from an earlier commit and one built from this tree.
% At N = 1e5 and 1e6 (QINDEX_BENCH_SIZES, when set, names other sizes) and
% every mix of bench_octave.m, each round calls each function in the four
% routes, interleaved: the .oct build of BEFOREDIR and of AFTERDIR, each
% going first in every other round (each taken by putting its folder on the
% path alone, and called once untimed there, so that loading it is not
% timed), and the .mex build of each beside it, each with every thread the
% session has (nproc) and with one (OMP_NUM_THREADS=1). Every call runs
% under evalc. The medians of QINDEX_BENCH_ROUNDS rounds (default 9) count.
% Every answer of every round is checked against the first call's, with its
% console lines; any difference stops the run with an error. Prints one
% table of seconds and ratios (after / before) and writes it to TABLEFILE
% (by default build/bench/beside-results.md). QINDEX_BENCH_FUNCTIONS as for
% bench_octave.m.
args = argv ();
dirs = {make_absolute_filename(args{1}), make_absolute_filename(args{2})};
if (numel (args) > 2)
  table_file = args{3};
else
  table_file = fullfile ("build", "bench", "beside-results.md");
endif
here = fileparts (mfilename ("fullpath"));
addpath (fullfile (here, "..", "tests", "octave", "support"));
addpath (fullfile (here, "octave"));

% The functions both builds have, and each build's .mex linked as
% NAME_mexK.mex into one folder, so that both can be called by name.
names = qindexFunctions ();
names = names(cellfun (@(f) all (cellfun (@(d) exist (fullfile (d, [f ".oct"]), "file") != 0, dirs)), names));
mexdir = tempname ();
mkdir (mexdir);
for b = 1:2
  for k = 1:numel (names)
    symlink (fullfile (dirs{b}, [names{k} ".mex"]), fullfile (mexdir, sprintf ("%s_mex%d.mex", names{k}, b)));
  endfor
endfor
addpath (mexdir);

% Takes a folder off the path, if it is on it.
function leave_path (folder)
  if (any (strcmp (strsplit (path (), pathsep ()), folder)))
    rmpath (folder);
  endif
endfunction

% Puts build b's folder on the path alone and calls each function once, so
% that its .oct is loaded before anything is timed.
function take_build (dirs, b, names)
  leave_path (dirs{3 - b});
  addpath (dirs{b});
  for k = 1:numel (names)
    if (! strcmp (which (names{k}), fullfile (dirs{b}, [names{k} ".oct"])))
      error ("bench:noOct", "%s is not taken from %s", names{k}, dirs{b});
    endif
    % The first form the function takes: keys and queries of numbers, of
    % texts, or one input (qunique).
    for call = {"feval (names{k}, int64 (1), int64 (1));", "feval (names{k}, {'a'}, {'a'});", ...
                "feval (names{k}, int64 (1));"}
      try
        evalc (call{1});
        break;
      end_try_catch
    endfor
  endfor
endfunction
addpath (dirs{1});

function [seconds, lines, out] = timed (fn, nout, varargin)
  out = cell (1, nout);
  tic;
  lines = evalc ("[out{:}] = fn (varargin{:});");
  seconds = toc;
endfunction

settings = {"", "1"};
setting_threads = [nproc(), 1];
reps = 9;
if (! isempty (getenv ("QINDEX_BENCH_ROUNDS")))
  reps = str2num (getenv ("QINDEX_BENCH_ROUNDS"));
endif

% The rounds of one function at one size and mix: t(build, route, setting)
% the medians, route 1 the .oct, 2 the .mex.
function t = rounds (reps, fn, nout, args, settings, dirs, names)
  times = zeros (2, 2, numel (settings), reps);
  for r = 1:reps
    % Each build goes first in every other round, so that neither always
    % finds the memory and caches as the other left them.
    for b = 1 + mod ((0:1) + r + 1, 2)
      take_build (dirs, b, names);
      for s = 1:numel (settings)
        if (isempty (settings{s}))
          unsetenv ("OMP_NUM_THREADS");
        else
          setenv ("OMP_NUM_THREADS", settings{s});
        endif
        [times(b, 1, s, r), lines_oct, out_oct] = timed (str2func (fn), nout, args{:});
        [times(b, 2, s, r), lines_mex, out_mex] = timed (str2func (sprintf ("%s_mex%d", fn, b)), nout, args{:});
        if (r == 1 && b == 1 && s == 1)
          first = out_oct;
          first_lines = lines_oct;
        endif
        if (! isequaln (out_oct, first) || ! isequaln (out_mex, first) ...
            || ! strcmp (lines_oct, first_lines) || ! strcmp (lines_mex, first_lines))
          unsetenv ("OMP_NUM_THREADS");
          error ("bench:wrongAnswers", "%s differs between the builds or routes", fn);
        endif
      endfor
      unsetenv ("OMP_NUM_THREADS");
    endfor
  endfor
  t = median (times, 4);
endfunction

timed_functions = names;
if (! isempty (getenv ("QINDEX_BENCH_FUNCTIONS")))
  timed_functions = strsplit (strtrim (getenv ("QINDEX_BENCH_FUNCTIONS")));
endif
sizes = [1e5 1e6];
if (! isempty (getenv ("QINDEX_BENCH_SIZES")))
  sizes = str2num (getenv ("QINDEX_BENCH_SIZES"));
endif
rows = {};
function rows = add_rows (rows, fn, mix, n, t, setting_threads)
  for s = 1:numel (setting_threads)
    rows{end + 1} = sprintf ("| `%s` | %s | 1e%d | %d | %.4f | %.4f | %.2f | %.4f | %.4f | %.2f |", fn, mix, ...
                             round (log10 (n)), setting_threads(s), t(1, 1, s), t(2, 1, s), ...
                             t(2, 1, s) / t(1, 1, s), t(1, 2, s), t(2, 2, s), t(2, 2, s) / t(1, 2, s));
    printf ("%s\n", rows{end});
  endfor
  fflush (stdout);
endfunction

mixes = [0, 0.5, 1];
mix_names = {"hits 0", "hits 0.5", "hits 1"};
for n = sizes
  for m = 1:numel (mixes)
    for fn = intersect ({"qindexTextRef", "qindexText"}, timed_functions, "stable")
      [keys, queries] = text_data (n, mixes(m));
      t = rounds (reps, fn{1}, 1, {keys, queries}, settings, dirs, names);
      rows = add_rows (rows, fn{1}, mix_names{m}, n, t, setting_threads);
      clear keys queries;
    endfor
    if (any (strcmp ("qindexNum", timed_functions)))
      [keys, queries] = num_data (n, mixes(m));
      t = rounds (reps, "qindexNum", 1, {keys, queries}, settings, dirs, names);
      rows = add_rows (rows, "qindexNum", mix_names{m}, n, t, setting_threads);
      clear keys queries;
    endif
  endfor
  if (any (strcmp ("qgroupNum", timed_functions)))
    for d = [n / 1000, n / 10, n]
      x = group_data (n, d);
      t = rounds (reps, "qgroupNum", 5, {x, d}, settings, dirs, names);
      mix = "distinct N";
      if (d < n)
        mix = sprintf ("distinct N/%d", n / d);
      endif
      rows = add_rows (rows, "qgroupNum", mix, n, t, setting_threads);
      clear x;
    endfor
  endif
endfor

leave_path (dirs{1});
leave_path (dirs{2});
for b = 1:2
  for k = 1:numel (names)
    delete (fullfile (mexdir, sprintf ("%s_mex%d.mex", names{k}, b)));
  endfor
endfor
rmpath (mexdir);
rmdir (mexdir);

cpuinfo = fileread ("/proc/cpuinfo");
cpu = regexp (cpuinfo, "model name\\s*:\\s*([^\\n]*)", "tokens", "once"){1};
machine = sprintf (["Measured on %d CPUs (nproc), %s, GNU Octave %s. Seconds of one call, the median " ...
                    "of %d rounds, the two builds interleaved in every round, every call timed under " ...
                    "evalc; threads: what the calls ran with (nproc, or OMP_NUM_THREADS=1)."], ...
                   nproc (), cpu, version (), reps);
lines = [{machine, "", ...
          "| work | mix | N | threads | `.oct` s before | `.oct` s after | after / before | `.mex` s before | `.mex` s after | after / before |", ...
          "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"}, rows];
write_table (lines, table_file);
