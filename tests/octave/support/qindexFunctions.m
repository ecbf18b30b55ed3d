## names = qindexFunctions ()
## The toolbox's functions, in the order of functions.txt at the root of the
## source tree, as a row cell of names. The first word of every line that is
## neither blank nor a comment names a function; the other columns are
## left to the build.
function names = qindexFunctions ()
  file = fullfile (fileparts (mfilename ("fullpath")), "..", "..", "..", "functions.txt");
  [fid, msg] = fopen (file, "r");
  if (fid < 0)
    error ("qindexFunctions:noList", "cannot read %s: %s", file, msg);
  endif
  text = fread (fid, Inf, "*char")';
  fclose (fid);
  names = regexp (text, '^[ \t]*([^#\s]\S*)', "tokens", "lineanchors");
  names = cellfun (@(t) t{1}, names, "UniformOutput", false);
  if (isempty (names))
    error ("qindexFunctions:emptyList", "%s names no function", file);
  endif
endfunction
