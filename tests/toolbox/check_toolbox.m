## check_toolbox (DIR, NAMES): each function in NAMES answers from DIR/NAME.oct
## where that is built, else from DIR/NAME.mex, and help NAME prints the
## comment block of DIR/NAME.m. Errors on the first
## difference. The functions are called on the examples of their help.
function check_toolbox (dir, names)
  dir = canonicalize_file_name (dir);
  for k = 1:numel (names)
    name = names{k};
    binary = fullfile (dir, [name ".oct"]);
    if (! exist (binary, "file"))
      binary = fullfile (dir, [name ".mex"]);
    endif
    found = canonicalize_file_name (which (name));
    if (! strcmp (found, binary))
      error ("check_toolbox:wrongBinary", "%s comes from %s, not %s", name, found, binary);
    endif
    helpfile = fullfile (dir, [name ".m"]);
    if (! exist (helpfile, "file"))
      error ("check_toolbox:noHelpFile", "%s has no help file beside it", binary);
    endif
    block = help_block (helpfile);
    if (isempty (strfind (evalc (["help " name]), block)))
      error ("check_toolbox:noHelp", "help %s does not print the comment block of %s.m", name, name);
    endif
  endfor

  [out, r] = evalc ("qindexTextRef ({'apple', 'pear', 'apple', 'fig'}, {'fig', 'apple', 'kiwi'})");
  assert (r, [3; 1; NaN]);
  assert (out, "Warn: duplicate key apple\nWarn: key kiwi not found\n");
  [out, r] = evalc ("qindexText ({'a', 'b', 'a', 'c'}, {'c', 'a', 'x'})");
  assert (r, [3; 1; NaN]);
  assert (out, "Warn: duplicate key a\nWarn: key x not found\n");
  [out, r] = evalc ("qindexNum (int64 ([5 0 7 5 7 7]), int64 ([7 0 5 9]))");
  assert (r, [2; NaN; 1; NaN]);
  assert (out, "Warn: duplicate key 5\nWarn: duplicate key 7\nWarn: duplicate key 7\n");
  [out, tf, loc] = evalc ("qismember ([5 2 9 2 -0], [2 7 0 2 5])");
  assert (out, "");
  assert ({tf, loc}, {logical([1 1 0 1 1]), [5 1 0 1 3]});
  [out, c, ia, ic] = evalc ("qunique ([9 2 9 5])");
  assert (out, "");
  assert ({c, ia, ic}, {[2 5 9], [2; 4; 1], [3; 1; 3; 2]});
  [out, d, f, g, c, p] = evalc ("qgroupNum (int64 ([5 7 5 9 7 5]), 6)");
  assert (out, "");
  assert ({d, f, g, c, p}, {uint64([5;7;9;0;0;0]), uint64([1;2;4;0;0;0]), uint64([1;2;1;3;2;1]), ...
                            uint64([3;2;1;0;0;0]), uint64([1;3;6;2;5;4])});
endfunction

## The leading comment block of an .m file, each line without its "%", as
## help prints it.
function block = help_block (file)
  lines = regexp (fileread (file), "\n", "split");
  last = find (! strncmp (lines, "%", 1), 1) - 1;
  if (last < 1)
    error ("check_toolbox:noBlock", "%s starts with no comment block", file);
  endif
  block = strjoin (cellfun (@(s) s(2:end), lines(1:last), "UniformOutput", false), "\n");
endfunction
