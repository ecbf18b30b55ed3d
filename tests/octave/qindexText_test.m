## qindexText in GNU Octave, as .oct and as .mex: answers, console lines and
## errors, keys on both sides of the 16-byte field. The tests in its help
## file (toolbox/qindexText.m) run beside these.

%!test
%! ## Every case of tests/cases/textcases.txt and textwidthcases.txt, the
%! ## tables the C++ tests answer.
%! checkTextCases ("qindexText", "textcases.txt");
%! checkTextCases ("qindexText", "textwidthcases.txt");

%!test
%! ## Ordinals count accepted keys; elements without text take none and print nothing.
%! keys = cell (1, 5);
%! keys{1} = "x"; keys{3} = 7; keys{4} = "y"; keys{5} = {};
%! [out, r] = evalc ("qindexText (keys, {'y', 'x', 7, 'q'})");
%! assert (r, [2; 1; NaN; NaN]);
%! assert (out, "Warn: key q not found\n");
%! [out, r] = evalc ("qindexText ({'p', 'p', 'q'}, {'q'})");
%! assert (r, 2);
%! assert (out, "Warn: duplicate key p\n");

%!test
%! ## Empty inputs of any shape.
%! [out, r] = evalc ("qindexText (cell (0, 3), {'x', 'y'})");
%! assert (r, [NaN; NaN]);
%! assert (out, "Warn: key x not found\nWarn: key y not found\n");
%! [out, r] = evalc ("qindexText ({'d', 'd'}, cell (3, 0))");
%! assert (size (r), [0, 1]);
%! assert (class (r), "double");
%! assert (out, "Warn: duplicate key d\n");

%!test
%! ## qindexText and qindexTextRef answer alike, long keys included.
%! keys = {"k", repmat("z", 1, 16), repmat("z", 1, 15), repmat("z", 1, 30), "k", ""};
%! q = {repmat("z", 1, 30), "", "k", repmat("z", 1, 17), repmat("z", 1, 15)};
%! [out_text, a] = evalc ("qindexText (keys, q)");
%! [out_ref, b] = evalc ("qindexTextRef (keys, q)");
%! assert (a, [4; 5; 1; NaN; 3]);
%! assert (a, b);
%! assert (out_text, out_ref);

%!error id=qindexText:notEnoughInputs qindexText ({'a'})
%!error id=qindexText:badOption qindexText ({'a'}, {'a'}, {'a'})
%!error id=qindexText:badOption qindexText ({'a'}, {'a'}, ['quiet' char(0)])
%!error id=qindexText:tooManyOutputs [a, b, c] = qindexText ({'a'}, {'a'})
%!error id=qindexText:keysNotCell qindexText ('a', {'a'})
%!error id=qindexText:keysNotCell qindexText (struct ('a', 1), {'a'})
%!error id=qindexText:queriesNotCell qindexText ({'a'}, [1 2 3])

%!test
%! ## The session goes on after an error, with the right answers.
%! try
%!   qindexText ({'a'}, 2);
%! catch err
%!   assert (err.identifier, "qindexText:queriesNotCell");
%! end_try_catch
%! assert (qindexText ({'x', 'y'}, {'y'}), 2);

%!test
%! ## The option 'quiet', positions, the errors of a bad option and the
%! ## messages that name what was received, as both text lookups have them.
%! checkTextLookupForms ("qindexText");
