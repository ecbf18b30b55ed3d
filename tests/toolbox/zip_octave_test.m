## The unpacked toolbox zip in GNU Octave, which has no binary in it:
##   octave-cli --no-history -q zip_octave_test.m FOLDER
## FOLDER is the zip's folder qindex, alone and writable. Without a plug-in,
## each function is its help file, which prints its help and raises
## NAME:noPlugin naming the folder and what to run; qindex_build in FOLDER
## then builds every .oct from FOLDER/src, after which each function answers
## from its .oct and passes the tests of its help file.
folder = canonicalize_file_name (argv (){1});
addpath (folder);
addpath (fileparts (mfilename ("fullpath")));
listed = regexp (fileread (fullfile (folder, "src", "functions.txt")), '^[ \t]*([^#\s]\S*)', ...
                 "tokens", "lineanchors");
names = cellfun (@(t) t{1}, listed, "UniformOutput", false);
if (isempty (names))
  error ("zip_octave_test:noFunctions", "%s/src/functions.txt names no function", folder);
endif

for k = 1:numel (names)
  name = names{k};
  if (! strcmp (which (name), fullfile (folder, [name ".m"])))
    error ("zip_octave_test:notHelpFile", "%s is taken from '%s', not its help file", name, which (name));
  endif
  if (isempty (strfind (evalc (["help " name]), upper (name))))
    error ("zip_octave_test:noHelp", "help %s does not print its help without a plug-in", name);
  endif
  try
    feval (name, int64 (1), int64 (1));
    error ("zip_octave_test:noError", "%s answered with no plug-in beside it", name);
  catch err
    if (! strcmp (err.identifier, [name ":noPlugin"]))
      error ("zip_octave_test:wrongError", "%s raised '%s' (%s), not %s:noPlugin", name, ...
             err.identifier, err.message, name);
    endif
    if (isempty (strfind (err.message, folder)) || isempty (strfind (err.message, "qindex_build")))
      error ("zip_octave_test:vagueError", "%s:noPlugin names no folder or no qindex_build: %s", ...
             name, err.message);
    endif
  end_try_catch
endfor

back = cd (folder);
qindex_build ();
cd (back);
check_toolbox (folder, names);
failed = 0;
for k = 1:numel (names)
  [passed, total] = test (fullfile (folder, [names{k} ".m"]), "quiet", stdout);
  if (total == 0 || passed != total)
    printf ("%s: %d of %d tests of its help file passed\n", names{k}, passed, total);
    failed = 1;
  endif
endfor
exit (failed);
