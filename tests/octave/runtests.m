% Runs the %!test and %!error blocks of one test file against the built
% plug-ins:  octave-cli --no-history -q runtests.m TOOLBOXDIR TESTFILE [EXT]
% The test files find the plain models and helpers of support/ beside this
% file on the path. With EXT (oct or mex), first checks that every function
% of functions.txt is taken from its NAME.EXT in TOOLBOXDIR, so a run cannot
% test the other build.
args = argv ();
addpath (args{1});
addpath (fullfile (fileparts (mfilename ("fullpath")), "support"));
if (numel (args) > 2)
  for name = qindexFunctions ()
    found = which (name{1});
    [~, ~, ext] = fileparts (found);
    if (! strcmp (ext, ["." args{3}]))
      printf ("%s is taken from '%s', not from its .%s\n", name{1}, found, args{3});
      exit (1);
    endif
  endfor
endif
[passed, total] = test (args{2}, "quiet", stdout);
printf ("%d passed, %d failed\n", passed, total - passed);
exit (total == 0 || passed != total);
