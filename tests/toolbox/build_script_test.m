## qindex_build in Octave, from a clean copy of the sources in a folder whose
## path holds a space:
##   octave-cli --no-history -q build_script_test.m SOURCEDIR NAME...
## By default it builds each plug-in as NAME.oct, with its help text compiled
## in, and no .mex; qindex_build ('mex') builds NAME.mex and says that the
## .oct beside it is what Octave calls. Each build answers and has its help,
## and neither needs uthash: the include path leads with a uthash.h that
## stops any compile reaching it. The caller's CXXFLAGS and folder are left
## as they were, and an argument other than 'oct' or 'mex' (the folder of
## uthash.h, say) is refused.
args = argv ();
sourcedir = args{1};
names = args(2:end)';
addpath (fileparts (mfilename ("fullpath")));

## The files of DIR with extension EXT, as sorted names without it.
function found = built (dir, ext)
  found = sort (regexprep (glob (fullfile (dir, ["*." ext])), '^.*/|\.\w+$', ""))';
endfunction

## qindex_build (ARGS{:}) run as a user runs it; its console output.
function out = run_build (root, varargin)
  out = evalc ("run_script (root, varargin{:})");
endfunction

function run_script (root, varargin)
  if (isempty (varargin))
    run (fullfile (root, "toolbox", "qindex_build.m"));
  else
    here = cd (fullfile (root, "toolbox"));
    unwind_protect
      qindex_build (varargin{:});
    unwind_protect_cleanup
      cd (here);
    end_unwind_protect
  endif
endfunction

work = tempname ();
root = fullfile (work, "qindex sources");
toolbox = fullfile (root, "toolbox");
mkdir (root);
unwind_protect
  ## The list of functions the build script reads, and the sources.
  listed = regexp (fileread (fullfile (sourcedir, "functions.txt")), '^[ \t]*[^#\s]\S*[ \t]+(\S+)', "tokens", "lineanchors");
  folders = unique (cellfun (@(t) t{1}, listed, "UniformOutput", false));
  for entry = [{"functions.txt", "common", "toolbox"}, folders]
    copyfile (fullfile (sourcedir, entry{1}), fullfile (root, entry{1}));
  endfor
  stale = [glob(fullfile (toolbox, "*.mex*")); glob(fullfile (toolbox, "*.oct"))];
  if (! isempty (stale))
    error ("build_script_test:notClean", "the copy already holds %s", stale{1});
  endif
  poison = fullfile (work, "poison");
  mkdir (poison);
  fid = fopen (fullfile (poison, "uthash.h"), "w");
  fputs (fid, "#error \"uthash.h reached: qindex_build must build without uthash\"\n");
  fclose (fid);
  flags = ["-O1 -I" poison];

  ## The default build: the .oct alone.
  setenv ("CXXFLAGS", flags);
  here = pwd ();
  out = run_build (root);
  assert (getenv ("CXXFLAGS"), flags);
  assert (pwd (), here);
  if (! isequal (built (toolbox, "oct"), sort (names)) || ! isempty (built (toolbox, "mex")))
    error ("build_script_test:default", "qindex_build made %s, not one .oct per function",
           strjoin ([glob(fullfile (toolbox, "*.oct")); glob(fullfile (toolbox, "*.mex"))]', ", "));
  endif
  if (isempty (strfind (out, "native Octave plug-ins (.oct)")))
    error ("build_script_test:report", "qindex_build does not say it built the .oct:\n%s", out);
  endif
  addpath (toolbox);
  check_toolbox (toolbox, names);
  printf ("qindex_build built and checked %d .oct plug-ins\n", numel (names));

  ## qindex_build ('mex'): the .mex beside the .oct, and a word on which one
  ## Octave calls.
  octs = cellfun (@(n) dir (fullfile (toolbox, [n ".oct"])).datenum, names);
  out = run_build (root, "mex");
  assert (getenv ("CXXFLAGS"), flags);
  assert (pwd (), here);
  if (! isequal (built (toolbox, "mex"), sort (names)))
    error ("build_script_test:mex", "qindex_build ('mex') did not make one .mex per function");
  endif
  if (! isequal (cellfun (@(n) dir (fullfile (toolbox, [n ".oct"])).datenum, names), octs))
    error ("build_script_test:mex", "qindex_build ('mex') rebuilt the .oct");
  endif
  for k = 1:numel (names)
    if (isempty (strfind (out, ["Octave calls " fullfile(toolbox, [names{k} ".oct"])])))
      error ("build_script_test:report", "qindex_build ('mex') does not say %s.oct is called:\n%s",
             names{k}, out);
    endif
  endfor
  for k = 1:numel (names)
    clear (names{k});
    delete (fullfile (toolbox, [names{k} ".oct"]));
  endfor
  rehash ();
  check_toolbox (toolbox, names);
  printf ("qindex_build ('mex') built and checked %d .mex plug-ins\n", numel (names));

  ## Anything but 'oct' and 'mex' is refused, before any build.
  for bad = {{sourcedir}, {3}, {"oct", "dll"}}
    try
      run_build (root, bad{1}{:});
      error ("build_script_test:badOption", "qindex_build took a bad argument");
    catch err
      if (! strcmp (err.identifier, "qindex_build:badOption"))
        rethrow (err);
      endif
    end_try_catch
  endfor
  assert (getenv ("CXXFLAGS"), flags);
  unsetenv ("CXXFLAGS");
  printf ("qindex_build refused bad arguments\n");
unwind_protect_cleanup
  confirm_recursive_rmdir (false, "local");
  rmpath (toolbox);
  rmdir (work, "s");
end_unwind_protect
