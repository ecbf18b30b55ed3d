## checkTextLookupForms (name)
## The forms both text lookups share, checked for the one named: the option
## 'quiet' in any letter case, the positions output, the errors of a bad
## option, and messages that name what was received and what to do.
function checkTextLookupForms (name)
  keys = {'apple', 'pear', 'apple', 'fig'};
  queries = {'fig', 'apple', 'kiwi'};
  for option = {"quiet", "QUIET", "Quiet"}
    [out, r] = evalc ("r = feval (name, keys, queries, option{1});");
    assert (r, [3; 1; NaN]);
    assert (out, "");
  endfor
  out = evalc ("[r, p] = feval (name, keys, queries, 'quiet');");
  assert ([r, p], [3 4; 1 1; NaN NaN]);
  assert (out, "");

  ## Positions: where the matched key first stands among the keys, NaN for a
  ## miss; a repeat and an element without text set ordinal and position apart.
  [r, p] = feval (name, {'C003', 'C001', 'C002', 'C001', 'C004'}, {'C004'});
  assert ([r, p], [4, 5]);
  keys = {'x', 7, 'x', 'y', ''};
  out = evalc ("[r, p] = feval (name, keys, {'y', 'x', 'z', 5, ''; 'x', 'y', 'x', 'y', 'x'});");
  assert (r, [2; 1; 1; 2; NaN; 1; NaN; 2; 3; 1]);
  assert (p, [4; 1; 1; 4; NaN; 1; NaN; 4; 5; 1]);
  assert (class (p), "double");
  assert (out, "Warn: duplicate key x\nWarn: key z not found\n");
  [r, p] = feval (name, cell (0, 3), {'a'});
  assert ([r, p], [NaN, NaN]);
  [r, p] = feval (name, {'a'}, cell (2, 0));
  assert (size (r), [0, 1]);
  assert (size (p), [0, 1]);

  bad = {{{'a'}, {'a'}, 'loud'}, "badOption"; {{'a'}, {'a'}, 'quie'}, "badOption";
         {{'a'}, {'a'}, ''}, "badOption"; {{'a'}, {'a'}, ['quiet'; 'quiet']}, "badOption";
         {{'a'}, {'a'}, 1}, "badOption"; {{'a'}, {'a'}, 'quiet', 'quiet'}, "tooManyInputs"};
  for k = 1:rows (bad)
    assert (errorId (name, bad{k, 1}{:}), [name ":" bad{k, 2}]);
  endfor

  ## Messages name what was received and what to do.
  messages = {{['abcde'; 'fghij'], {'a'}}, "keysNotCell", {"got a 2x5 char array", "Use cellstr(keys)."};
              {{'a'}, {'a'}, '100%s'}, "badOption", {"Unknown option '100%s'; the only option is 'quiet'."};
              {{'a'}, int8(reshape (1:16, 2, 8)')}, "queriesNotCell", {"got an 8x2 int8 array."}};
  for k = 1:rows (messages)
    try
      feval (name, messages{k, 1}{:});
      error ("test:noError", "the call raised no error");
    catch err
      assert (err.identifier, [name ":" messages{k, 2}]);
      for fragment = messages{k, 3}
        assert (! isempty (strfind (err.message, fragment{1})), "'%s' lacks '%s'", err.message, fragment{1});
      endfor
    end_try_catch
  endfor
  try
    [a, b, c] = feval (name, {'a'}, {'a'});
    error ("test:noError", "the call raised no error");
  catch err
    assert (err.identifier, [name ":tooManyOutputs"]);
    assert (! isempty (strfind (err.message, "3 were asked for")));
  end_try_catch
endfunction
