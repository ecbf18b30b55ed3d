% Runs the %!test and %!error blocks of test files against the built
% plug-ins:  octave-cli --no-history -q runtests.m TOOLBOXDIR TESTFILE [EXT [TESTFILE...]]
% The test files find the plain models and helpers of support/ beside this
% file on the path. With EXT (oct or mex), first checks that every function
% of functions.txt is taken from its NAME.EXT in TOOLBOXDIR, so a run cannot
% test the other build; the test files after it (a function's help file, say)
% run against that build too.
args = argv ();
addpath (args{1});
addpath (fullfile (fileparts (mfilename ("fullpath")), "support"));
files = args(2);
if (numel (args) > 2)
  for name = qindexFunctions ()
    found = which (name{1});
    [~, ~, ext] = fileparts (found);
    if (! strcmp (ext, ["." args{3}]))
      printf ("%s is taken from '%s', not from its .%s\n", name{1}, found, args{3});
      exit (1);
    endif
  endfor
  files = [files, args(4:end)];
endif
passed = 0;
total = 0;
for file = files
  [p, t] = test (file{1}, "quiet", stdout);
  passed += p;
  total += t;
  printf ("%s: %d of %d passed\n", file{1}, p, t);
endfor
printf ("%d passed, %d failed\n", passed, total - passed);
exit (total == 0 || passed != total);
