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
%! ## The option 'quiet', positions, the errors of a bad option and the
%! ## messages that name what was received, as both text lookups have them.
%! checkTextLookupForms ("qindexTextRef");
