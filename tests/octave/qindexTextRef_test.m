## qindexTextRef in GNU Octave, as .oct and as .mex: answers, console lines and errors.

%!test
%! [out, r] = evalc ("qindexTextRef ({'apple','pear','apple','fig'}, {'fig','apple','kiwi'})");
%! assert (r, [3; 1; NaN]);
%! assert (out, "Warn: duplicate key apple\nWarn: key kiwi not found\n");

%!test
%! ## Elements without text: unset, numeric, empty cell; none takes an ordinal.
%! keys = cell (1, 5);
%! keys{1} = "a"; keys{3} = 7; keys{4} = "b"; keys{5} = {};
%! [out, r] = evalc ("qindexTextRef (keys, {'b', 'a', 7, 'q'})");
%! assert (r, [2; 1; NaN; NaN]);
%! assert (out, "Warn: key q not found\n");

%!test
%! [out, r] = evalc ("qindexTextRef ({'a','a','a'}, {'a'})");
%! assert (r, 1);
%! assert (out, "Warn: duplicate key a\nWarn: duplicate key a\n");

%!test
%! ## Empty inputs of any shape.
%! [out, r] = evalc ("qindexTextRef (cell (0, 3), {'x'})");
%! assert (r, NaN);
%! assert (out, "Warn: key x not found\n");
%! [out, r] = evalc ("qindexTextRef ({'d', 'd'}, cell (3, 0))");
%! assert (size (r), [0, 1]);
%! assert (class (r), "double");
%! assert (out, "Warn: duplicate key d\n");

%!test
%! ## A 2-by-2 cell of queries gives a column in column-major order.
%! r = qindexTextRef ({'a', 'b', 'c', 'd'}, {'d', 'b'; 'c', 'a'});
%! assert (r, [4; 3; 2; 1]);

%!test
%! ## Letter case, the empty text, percent signs, long and non-ASCII texts.
%! long = repmat ("w", 1, 40);
%! keys = {"Apple", "apple", "", "100%", long, "caf\303\251"};
%! [out, r] = evalc ("qindexTextRef (keys, {'apple', 'APPLE', '', '%d', long, long(1:16), \"caf\\303\\251\"})");
%! assert (r, [2; NaN; 3; NaN; 5; NaN; 6]);
%! assert (out, ["Warn: key APPLE not found\nWarn: key %d not found\n" ...
%!               "Warn: key " long(1:16) " not found\n"]);

%!test
%! ## A row of keys and a column of the same keys answer alike.
%! q = {'c', 'zz', 'a'};
%! [~, a] = evalc ("qindexTextRef ({'a', 'b', 'c'}, q)");
%! [~, b] = evalc ("qindexTextRef ({'a'; 'b'; 'c'}, q)");
%! assert (a, b);

%!error id=qindexTextRef:notEnoughInputs qindexTextRef ()
%!error id=qindexTextRef:tooManyInputs qindexTextRef ({'a'}, {'a'}, {'a'})
%!error id=qindexTextRef:tooManyOutputs [a, b, c] = qindexTextRef ({'a'}, {'a'})
%!error id=qindexTextRef:keysNotCell qindexTextRef ('a', {'a'})
%!error id=qindexTextRef:keysNotCell qindexTextRef (struct ('a', 1), {'a'})
%!error id=qindexTextRef:keysNotCell qindexTextRef (@sin, {'a'})
%!error id=qindexTextRef:queriesNotCell qindexTextRef ({'a'}, [1 2 3])
%!error id=qindexTextRef:queriesNotCell qindexTextRef ({'a'}, true)

%!test
%! ## The session goes on after an error, with the right answers.
%! try
%!   qindexTextRef (1, 2);
%! catch err
%!   assert (err.identifier, "qindexTextRef:keysNotCell");
%! end_try_catch
%! assert (qindexTextRef ({'x', 'y'}, {'y'}), 2);

%!test
%! ## The option 'quiet', in any letter case, prints nothing and answers alike.
%! keys = {'apple', 'pear', 'apple', 'fig'};
%! queries = {'fig', 'apple', 'kiwi'};
%! for option = {"quiet", "QUIET", "Quiet"}
%!   [out, r] = evalc ("qindexTextRef (keys, queries, option{1})");
%!   assert (r, [3; 1; NaN]);
%!   assert (out, "");
%! endfor
%! [out, r, p] = evalc ("qindexTextRef (keys, queries, 'quiet')");
%! assert ([r, p], [3 4; 1 1; NaN NaN]);
%! assert (out, "");

%!test
%! ## Positions: where the matched key first stands among the keys, NaN for a
%! ## miss; a repeat and an element without text set ordinal and position apart.
%! [r, p] = qindexTextRef ({'C003', 'C001', 'C002', 'C001', 'C004'}, {'C004'});
%! assert ([r, p], [4, 5]);
%! keys = {'x', 7, 'x', 'y', ''};
%! [out, r, p] = evalc ("qindexTextRef (keys, {'y', 'x', 'z', 5, ''; 'x', 'y', 'x', 'y', 'x'})");
%! assert (r, [2; 1; 1; 2; NaN; 1; NaN; 2; 3; 1]);
%! assert (p, [4; 1; 1; 4; NaN; 1; NaN; 4; 5; 1]);
%! assert (class (p), "double");
%! assert (out, "Warn: duplicate key x\nWarn: key z not found\n");
%! [r, p] = qindexTextRef (cell (0, 3), {'a'});
%! assert ([r, p], [NaN, NaN]);
%! [r, p] = qindexTextRef ({'a'}, cell (2, 0));
%! assert (size (r), [0, 1]);
%! assert (size (p), [0, 1]);

%!error id=qindexTextRef:badOption qindexTextRef ({'a'}, {'a'}, 'loud')
%!error id=qindexTextRef:badOption qindexTextRef ({'a'}, {'a'}, 'quie')
%!error id=qindexTextRef:badOption qindexTextRef ({'a'}, {'a'}, '')
%!error id=qindexTextRef:badOption qindexTextRef ({'a'}, {'a'}, ['quiet'; 'quiet'])
%!error id=qindexTextRef:tooManyInputs qindexTextRef ({'a'}, {'a'}, 1)
%!error id=qindexTextRef:tooManyInputs qindexTextRef ({'a'}, {'a'}, 'quiet', 'quiet')

%!test
%! ## Messages name what was received and what to do.
%! try
%!   qindexTextRef (['abcde'; 'fghij'], {'a'});
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qindexTextRef:keysNotCell");
%!   assert (! isempty (strfind (err.message, "got a 2x5 char array")));
%!   assert (! isempty (strfind (err.message, "Use cellstr(keys).")));
%! end_try_catch
%! try
%!   qindexTextRef ({'a'}, {'a'}, '100%s');
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qindexTextRef:badOption");
%!   assert (! isempty (strfind (err.message, "Unknown option '100%s'; the only option is 'quiet'.")));
%! end_try_catch
%! try
%!   qindexTextRef ({'a'}, int8 ([1 2; 3 4; 5 6; 7 8; 9 10; 11 12; 13 14; 15 16]));
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qindexTextRef:queriesNotCell");
%!   assert (! isempty (strfind (err.message, "got an 8x2 int8 array.")));
%! end_try_catch
%! try
%!   [a, b, c] = qindexTextRef ({'a'}, {'a'});
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qindexTextRef:tooManyOutputs");
%!   assert (! isempty (strfind (err.message, "3 were asked for")));
%! end_try_catch
