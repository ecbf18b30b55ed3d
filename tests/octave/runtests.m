% Runs the %!test and %!error blocks of one test file against the built
% plug-ins:  octave-cli --no-history -q runtests.m TOOLBOXDIR TESTFILE
args = argv ();
addpath (args{1});
[passed, total] = test (args{2}, "quiet", stdout);
printf ("%d passed, %d failed\n", passed, total - passed);
exit (total == 0 || passed != total);
