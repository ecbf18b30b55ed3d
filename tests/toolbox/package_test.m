## The Octave package, installed into a temporary prefix:
##   octave-cli --no-history -q package_test.m TARBALL NAME...
## pkg install builds it without uthash: the compiler's include path leads
## with a uthash.h that stops any compile reaching it. After pkg install and
## pkg load the functions answer from the package's .oct plug-ins (and no
## .mex is installed behind them) with their help beside them, pkg describe -verbose shows the dependency on
## Octave and every function once under a category, and pkg test qindex runs
## the tests in the help files and passes them all.
args = argv ();

## The description of the installed qindex package, or [] when none is.
function info = installed ()
  [locals, globals] = pkg ("list");
  info = [];
  for package = [locals, globals]
    if (strcmp (package{1}.name, "qindex"))
      info = package{1};
    endif
  endfor
endfunction

tarball = args{1};
names = args(2:end)';
addpath (fileparts (mfilename ("fullpath")));

work = tempname ();
mkdir (work);
here = pwd ();
unwind_protect
  ## Nothing outside work is touched, also when run as root.
  pkg ("prefix", fullfile (work, "share"), fullfile (work, "arch"));
  pkg ("local_list", fullfile (work, "local_list"));
  pkg ("global_list", fullfile (work, "global_list"));

  poison = fullfile (work, "poison");
  mkdir (poison);
  fid = fopen (fullfile (poison, "uthash.h"), "w");
  fputs (fid, "#error \"uthash.h reached: the package must build without uthash\"\n");
  fclose (fid);
  saved_flags = getenv ("CXXFLAGS");
  setenv ("CXXFLAGS", [strtrim(mkoctfile("-p", "CXXFLAGS")) " -I" poison]);
  unwind_protect
    pkg ("install", tarball);
  unwind_protect_cleanup
    setenv ("CXXFLAGS", saved_flags);
  end_unwind_protect

  pkg ("load", "qindex");
  info = installed ();
  archdir = fullfile (info.archprefix, [__octave_config_info__("canonical_host_type"), "-", ...
                                           __octave_config_info__("api_version")]);
  check_toolbox (archdir, names);
  ## Only what Octave calls is installed: no .mex behind an .oct.
  shadowed = dir (fullfile (archdir, "*.mex"));
  if (! isempty (shadowed))
    error ("package_test:mexInstalled", "the package installs %s, which Octave never calls", ...
           strjoin ({shadowed.name}, ", "));
  endif

  ## pkg describe, printed and as a value: the dependency on Octave 7, and
  ## each function once, under a category.
  shown = evalc ("pkg ('describe', '-verbose', 'qindex')");
  if (isempty (regexp (shown, 'Depends on:\s+octave >= 7\.0\n', "once")))
    error ("package_test:describe", "pkg describe shows no dependency on octave >= 7.0:\n%s", shown);
  endif
  described = pkg ("describe", "-verbose", "qindex"){1};
  provided = {};
  for category = described.provides
    if (isempty (strtrim (category{1}.category)))
      error ("package_test:index", "the INDEX has functions under an empty category");
    endif
    provided = [provided, category{1}.functions];
  endfor
  if (! isequal (sort (provided), sort (names)))
    error ("package_test:index", "the INDEX provides %s, not each function once",
           strjoin (provided, ", "));
  endif
  provides = regexp (shown, 'Provides:\n(.*)', "tokens", "once");
  for k = 1:numel (names)
    if (isempty (provides) || numel (strfind (provides{1}, ["\t" names{k} "\n"])) != 1)
      error ("package_test:describe", "pkg describe -verbose does not show %s once:\n%s", names{k}, shown);
    endif
  endfor

  ## pkg test writes its log into the current folder.
  cd (work);
  report = evalc ("pkg ('test', 'qindex')");
  passed = str2double (regexp (report, 'PASS\s+(\d+)', "tokens", "once"));
  failed = str2double (regexp (report, 'FAIL\s+(\d+)', "tokens", "once"));
  ran = regexp (report, '(\w+)\.m\s+pass\s+\d+/\d+', "tokens");
  ran = sort (cellfun (@(t) t{1}, ran, "UniformOutput", false));
  if (isnan (passed) || failed != 0 || ! isequal (ran, sort (names)))
    error ("package_test:pkgTest", "pkg test qindex did not pass every help file:\n%s", report);
  endif
  pkg ("unload", "qindex");
  pkg ("uninstall", "qindex");
  if (! isempty (installed ()))
    error ("package_test:uninstall", "pkg uninstall left qindex installed");
  endif
  printf ("package installed, %d functions checked, pkg test passed %d\n", numel (names), passed);
unwind_protect_cleanup
  cd (here);
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
end_unwind_protect

