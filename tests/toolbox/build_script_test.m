## qindex_build in Octave, from a clean copy of the sources in a folder whose
## path holds a space:
##   octave-cli --no-history -q build_script_test.m SOURCEDIR NAME...
## Each plug-in is built beside its help file, answers and has its help; the
## caller's CXXFLAGS and folder are left as they were.
args = argv ();
sourcedir = args{1};
names = args(2:end)';
addpath (fileparts (mfilename ("fullpath")));

work = tempname ();
root = fullfile (work, "qindex sources");
mkdir (root);
unwind_protect
  ## The list of functions the build script reads, and the sources.
  for entry = [{"functions.txt", "common", "toolbox"}, names]
    copyfile (fullfile (sourcedir, entry{1}), fullfile (root, entry{1}));
  endfor
  stale = [glob(fullfile (root, "toolbox", "*.mex*")); glob(fullfile (root, "toolbox", "*.oct"))];
  if (! isempty (stale))
    error ("build_script_test:notClean", "the copy already holds %s", stale{1});
  endif

  setenv ("CXXFLAGS", "-O1");
  here = pwd ();
  run (fullfile (root, "toolbox", "qindex_build.m"));
  assert (getenv ("CXXFLAGS"), "-O1");
  assert (pwd (), here);
  unsetenv ("CXXFLAGS");

  addpath (fullfile (root, "toolbox"));
  check_toolbox (fullfile (root, "toolbox"), names);
  printf ("qindex_build built and checked %d plug-ins\n", numel (names));
unwind_protect_cleanup
  confirm_recursive_rmdir (false, "local");
  rmpath (fullfile (root, "toolbox"));
  rmdir (work, "s");
end_unwind_protect
