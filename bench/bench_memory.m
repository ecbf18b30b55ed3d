% The peak memory of qindex against the Octave built-ins, at every mix of
% inputs bench_octave.m times.
%   octave-cli --no-history -q bench/bench_memory.m TOOLBOXDIR [TABLEFILE]
% For every size (QINDEX_BENCH_SIZES, by default 1e4 to 1e7), mix and
% function (QINDEX_BENCH_FUNCTIONS, as in bench_octave.m), one call of each
% route, each in an Octave process of its own (octave/peak_call.m): the
% built-in route, and the .oct with every thread (nproc) and with one. What
% counts is the rise of the process's peak resident size over the call,
% outputs included; the lookups are called 'quiet', so that no console text
% counts. In that process glibc maps every block of 64 KiB or more for its
% own and gives it back when freed (MALLOC_MMAP_THRESHOLD_), so that what
% making the data freed cannot hide what the call takes. Then, from 1e5 on, a
% quiet call of each lookup whose every key but a few is a repeat
% (octave/repeat_data.m), as .oct and as .mex, with every thread and with
% one: a quiet call makes no console lines, so its peak with threads is
% about that of one thread. Writes its tables to TABLEFILE (by default
% build/bench/octave-memory.md); QINDEX_BENCH_REPEATS_ONLY=1 writes the
% second table alone.
args = argv ();
toolbox = make_absolute_filename (args{1});
if (numel (args) > 1)
  table_file = args{2};
else
  table_file = fullfile ("build", "bench", "octave-memory.md");
endif
addpath (toolbox);
here = fileparts (mfilename ("fullpath"));
addpath (fullfile (here, "..", "tests", "octave", "support"));
addpath (fullfile (here, "octave"));

names = qindexFunctions ();
if (! isempty (getenv ("QINDEX_BENCH_FUNCTIONS")))
  names = strsplit (strtrim (getenv ("QINDEX_BENCH_FUNCTIONS")));
endif
sizes = [1e4 1e5 1e6 1e7];
if (! isempty (getenv ("QINDEX_BENCH_SIZES")))
  sizes = str2num (getenv ("QINDEX_BENCH_SIZES"));
endif
settings = {"", "1"};

% The rise of one call of a route in a process of its own, with the thread
% setting threads ("" for every thread).
function rise = rise_of (toolbox, here, work, n, mix, route, threads)
  if (isempty (threads))
    setting = "env -u OMP_NUM_THREADS";
  else
    setting = ["env OMP_NUM_THREADS=" threads];
  endif
  command = sprintf ("%s MALLOC_MMAP_THRESHOLD_=65536 MALLOC_TRIM_THRESHOLD_=131072 octave-cli --no-history -q '%s' '%s' %s %d %g %s", ...
                     setting, fullfile (here, "octave", "peak_call.m"), toolbox, work, n, mix, route);
  [status, out] = system (command);
  rise = str2double (strtrim (out));
  if (status != 0 || isnan (rise))
    error ("bench:memoryCall", "%s failed: %s", command, out);
  endif
endfunction

function m = rises (toolbox, here, work, n, mix, settings)
  m = zeros (1, numel (settings));
  for s = 1:numel (settings)
    m(s) = rise_of (toolbox, here, work, n, mix, "qindex", settings{s});
  endfor
endfunction

repeats_only = strcmp (getenv ("QINDEX_BENCH_REPEATS_ONLY"), "1");
rows = {};
function rows = add_row (rows, work, mix, n, m_builtin, m)
  rows{end + 1} = sprintf ("| `%s` | %s | 1e%d | %.1f | %.1f | %.1f |", work, mix, round (log10 (n)), ...
                           m_builtin, m(1), m(2));
  printf ("  %-14s %-16s N = %8d: built-in %+8.1f MiB, every thread %+8.1f MiB, one %+8.1f MiB\n", ...
          work, mix, n, m_builtin, m(1), m(2));
  fflush (stdout);
endfunction

mixes = [0, 0.5, 1];
mix_names = {"hits 0", "hits 0.5", "hits 1"};
main_sizes = sizes;
if (repeats_only)
  main_sizes = [];
endif
for n = main_sizes
  for m = 1:numel (mixes)
    % The lookups: every function but the groupings.
    for name = setdiff (names, {"qgroupNum", "qunique"}, "stable")
      m_builtin = rise_of (toolbox, here, name{1}, n, mixes(m), "builtin", "");
      rows = add_row (rows, name{1}, mix_names{m}, n, m_builtin, ...
                      rises (toolbox, here, name{1}, n, mixes(m), settings));
    endfor
  endfor
  % qunique on doubles against unique with first occurrences.
  for divisor = [1000, 10, 1] * any (strcmp ("qunique", names))
    if (divisor == 0)
      break;
    endif
    mix = "distinct N";
    if (divisor > 1)
      mix = sprintf ("distinct N/%d", divisor);
    endif
    m_builtin = rise_of (toolbox, here, "qunique", n, divisor, "builtin", "");
    rows = add_row (rows, "qunique", mix, n, m_builtin, rises (toolbox, here, "qunique", n, divisor, settings));
  endfor
  if (! any (strcmp ("qgroupNum", names)))
    continue;
  endif
  for divisor = [1000, 10, 1]
    mix = "distinct N";
    if (divisor > 1)
      mix = sprintf ("distinct N/%d", divisor);
    endif
    m_builtin = rise_of (toolbox, here, "qgroupNum", n, divisor, "builtin", "");
    rows = add_row (rows, "qgroupNum", mix, n, m_builtin, rises (toolbox, here, "qgroupNum", n, divisor, settings));
  endfor
endfor

% Quiet calls whose every key but a few is a repeat, from 1e5 keys on (the
% threaded paths start at 2^15 and 2^16 keys).
repeat_rows = {};
for n = sizes(sizes >= 1e5)
  for name = setdiff (names, {"qgroupNum", "qunique"}, "stable")
    m = zeros (1, 4);
    routes = {"qindex", "qindex", "mex", "mex"};
    for r = 1:4
      m(r) = rise_of (toolbox, here, name{1}, n, -1, routes{r}, settings{1 + mod (r - 1, 2)});
    endfor
    % What the duplicate lines of a call that printed would take.
    keys = repeat_data (name{1}, n);
    [~, first] = unique (keys, "first");
    repeated = true (n, 1);
    repeated(first) = false;
    if (iscell (keys))
      line_bytes = sum (cellfun ("numel", keys(repeated)) + numel ("Warn: duplicate key \n"));
    else
      line_bytes = numel (sprintf ("Warn: duplicate key %d\n", keys(repeated)));
    endif
    repeat_rows{end + 1} = sprintf ("| `%s` | 1e%d | %.1f | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |", name{1}, ...
                                    round (log10 (n)), line_bytes / 2^20, m(1), m(2), m(1) / m(2), m(3), m(4), ...
                                    m(3) / m(4));
    printf ("  %-14s repeats, quiet   N = %8d: .oct %+8.1f MiB every thread, %+8.1f MiB one; .mex %+8.1f, %+8.1f\n", ...
            name{1}, n, m);
    fflush (stdout);
  endfor
endfor

lines = {};
if (! repeats_only)
  lines = {sprintf(["Peak memory of one call, MiB: the rise of the process's peak resident size over the " ...
                    "call, outputs included, the lookups called 'quiet', the `.oct` with every thread " ...
                    "(%d) and with one; each route called once, in an Octave process of its own."], nproc ()), "", ...
           "| work | mix | N | built-in MiB | `.oct` MiB, every thread | `.oct` MiB, one thread |", ...
           "|---|---|---:|---:|---:|---:|"};
  lines(end + 1:end + numel (rows)) = rows;
  lines(end + 1) = {""};
endif
lines(end + 1:end + 4) = {sprintf(["Peak memory of a quiet call whose every key but one in 1000 is a repeat, MiB, " ...
                                   "as above, with every thread (%d) and with one: a quiet call makes no console " ...
                                   "lines on any path, so its threads take only their passes' own blocks."], nproc ()), "", ...
                          ["| work | N | lines a loud call makes, MiB | `.oct` MiB, every thread | " ...
                           "`.oct` MiB, one thread | every / one | `.mex` MiB, every thread | " ...
                           "`.mex` MiB, one thread | every / one |"], ...
                          "|---|---:|---:|---:|---:|---:|---:|---:|---:|"};
lines(end + 1:end + numel (repeat_rows)) = repeat_rows;
write_table (lines, table_file);
