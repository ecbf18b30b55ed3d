% One call of one route, in an Octave process of its own, for
% bench_memory.m:
%   octave-cli --no-history -q bench/octave/peak_call.m TOOLBOXDIR WORK N MIX ROUTE
% WORK is a qindex function, N the size, MIX the hit fraction of a lookup
% (or -1: every key but a few a repeat, repeat_data.m), the hit fraction of
% qismember on doubles, or the distinct values of qgroupNum or qunique
% (doubles) as a divisor of N; ROUTE is "builtin", "qindex" (the build
% Octave takes from TOOLBOXDIR, the .oct) or "mex" (the .mex beside it), the
% last two with OMP_NUM_THREADS as the caller set it. Makes the data as bench_octave.m
% does, then prints the rise of the peak resident size over the one call, in
% MiB (peak_rise.m), so that nothing an earlier call freed and the process
% kept can hide what this call takes.
args = argv ();
addpath (make_absolute_filename (args{1}));
here = fileparts (mfilename ("fullpath"));
addpath (here);
addpath (fullfile (here, "..", "..", "tests", "octave", "support"));
work = args{2};
n = str2double (args{3});
mix = str2double (args{4});
builtin = strcmp (args{5}, "builtin");
fn = str2func (work);
if (strcmp (args{5}, "mex"))
  % The .mex, linked as NAME_mex.mex into a folder of its own.
  mexdir = tempname ();
  mkdir (mexdir);
  symlink (fullfile (make_absolute_filename (args{1}), [work ".mex"]), fullfile (mexdir, [work "_mex.mex"]));
  addpath (mexdir);
  fn = str2func ([work "_mex"]);
endif
switch (work)
  case "qgroupNum"
    d = n / mix;
    x = group_data (n, d);
    if (builtin)
      rise = peak_rise (@group_builtin, 5, x);
    else
      rise = peak_rise (@qgroupNum, 5, x, d);
    endif
  case "qismember"
    ## Doubles, MATLAB's answers both ways: the built-in route looks up in
    ## the reversed set (member_builtin).
    [s, a] = member_data (n, mix, "double", 0);
    if (builtin)
      rise = peak_rise (@member_builtin, 2, a, s);
    else
      rise = peak_rise (fn, 2, a, s);
    endif
  case "qunique"
    a = unique_data ("double", n, n / mix);
    if (builtin)
      rise = peak_rise (@unique, 3, a, "first");
    else
      rise = peak_rise (fn, 3, a);
    endif
  otherwise
    if (mix < 0)
      [keys, queries] = repeat_data (work, n);
    elseif (strcmp (work, "qindexNum"))
      [keys, queries] = num_data (n, mix);
    else
      [keys, queries] = text_data (n, mix);
    endif
    if (builtin)
      rise = peak_rise (@ismember, 2, queries, keys);
    else
      rise = peak_rise (fn, 1, keys, queries, "quiet");
    endif
endswitch
printf ("%.1f\n", rise);
if (strcmp (args{5}, "mex"))
  rmpath (mexdir);
  delete (fullfile (mexdir, [work "_mex.mex"]));
  rmdir (mexdir);
endif
