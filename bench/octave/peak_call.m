% One call of one route, in an Octave process of its own, for
% bench_memory.m:
%   octave-cli --no-history -q bench/octave/peak_call.m TOOLBOXDIR WORK N MIX ROUTE
% WORK is a qindex function, N the size, MIX the hit fraction of a lookup
% (of qismember on doubles) or the distinct values of qgroupNum or qunique
% (doubles) as a divisor of N; ROUTE is "builtin"
% or "qindex" (with OMP_NUM_THREADS as the caller set it). Makes the data as
% bench_octave.m does, then prints the rise of the peak resident size over
% the one call, in MiB (peak_rise.m), so that nothing an earlier call freed
% and the process kept can hide what this call takes.
args = argv ();
addpath (make_absolute_filename (args{1}));
here = fileparts (mfilename ("fullpath"));
addpath (here);
addpath (fullfile (here, "..", "..", "tests", "octave", "support"));
work = args{2};
n = str2double (args{3});
mix = str2double (args{4});
builtin = strcmp (args{5}, "builtin");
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
      rise = peak_rise (@qismember, 2, a, s);
    endif
  case "qunique"
    a = unique_data ("double", n, n / mix);
    if (builtin)
      rise = peak_rise (@unique, 3, a, "first");
    else
      rise = peak_rise (@qunique, 3, a);
    endif
  otherwise
    if (strcmp (work, "qindexNum"))
      [keys, queries] = num_data (n, mix);
    else
      [keys, queries] = text_data (n, mix);
    endif
    if (builtin)
      rise = peak_rise (@ismember, 2, queries, keys);
    else
      rise = peak_rise (str2func (work), 1, keys, queries, "quiet");
    endif
endswitch
printf ("%.1f\n", rise);
