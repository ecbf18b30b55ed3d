## The Octave package, installed into a temporary prefix:
##   octave-cli --no-history -q package_test.m TARBALL NAME...
## After pkg install and pkg load the functions answer from the package's
## architecture folder with their help beside them, and pkg test qindex runs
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
  pkg ("install", tarball);
  pkg ("load", "qindex");
  info = installed ();
  archdir = fullfile (info.archprefix, [__octave_config_info__("canonical_host_type"), "-", ...
                                           __octave_config_info__("api_version")]);
  check_toolbox (archdir, names);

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

