## qindexTextRef in GNU Octave, as .oct and as .mex: answers, console lines
## and errors. The tests in its help file (toolbox/qindexTextRef.m) run beside
## these.

%!test
%! ## Every case of tests/cases/textcases.txt and textwidthcases.txt, the
%! ## tables the C++ tests answer.
%! checkTextCases ("qindexTextRef", "textcases.txt");
%! checkTextCases ("qindexTextRef", "textwidthcases.txt");

%!test
%! ## Elements without text: unset, numeric, empty cell; none takes an ordinal.
%! keys = cell (1, 5);
%! keys{1} = "a"; keys{3} = 7; keys{4} = "b"; keys{5} = {};
%! [out, r] = evalc ("qindexTextRef (keys, {'b', 'a', 7, 'q'})");
%! assert (r, [2; 1; NaN; NaN]);
%! assert (out, "Warn: key q not found\n");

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
%! ## A row of keys and a column of the same keys answer alike.
%! q = {'c', 'zz', 'a'};
%! [~, a] = evalc ("qindexTextRef ({'a', 'b', 'c'}, q)");
%! [~, b] = evalc ("qindexTextRef ({'a'; 'b'; 'c'}, q)");
%! assert (a, b);

%!error id=qindexTextRef:notEnoughInputs qindexTextRef ()
%!error id=qindexTextRef:badOption qindexTextRef ({'a'}, {'a'}, {'a'})
%!error id=qindexTextRef:badOption qindexTextRef ({'a'}, {'a'}, ['quiet' char(0)])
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
