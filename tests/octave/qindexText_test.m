## qindexText in GNU Octave, as .oct and as .mex: answers, console lines and
## errors, keys on both sides of the 16-byte field.

%!test
%! [out, r] = evalc ("qindexText ({'a','b','a','c'}, {'c','a','x'})");
%! assert (r, [3; 1; NaN]);
%! assert (out, "Warn: duplicate key a\nWarn: key x not found\n");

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
%! ## A query element without text is NaN wherever it stands, and silent.
%! q = cell (1, 4);
%! q{2} = "a"; q{3} = 1;
%! [out, r] = evalc ("qindexText ({'a'}, q)");
%! assert (r, [NaN; 1; NaN; NaN]);
%! assert (out, "");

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
%! ## A 2-by-3 cell of queries gives a 6-by-1 column in column-major order.
%! r = qindexText ({'a', 'b', 'c', 'd', 'e', 'f'}, {'f', 'd', 'b'; 'e', 'c', 'a'});
%! assert (r, [6; 5; 4; 3; 2; 1]);

%!test
%! ## Prefixes, case, spaces, the empty text and percent signs.
%! [out, r] = evalc ("qindexText ({'ab','abc','abcd','abcde'}, {'abcde', 'ab'})");
%! assert (r, [4; 1]);
%! assert (out, "");
%! [out, r] = evalc ("qindexText ({'Key', 'key', 'key ', '', '', '100%'}, {'key ', 'KEY', '', '%d'})");
%! assert (r, [3; NaN; 4; NaN]);
%! assert (out, ["Warn: duplicate key \n" ...
%!               "Warn: key KEY not found\nWarn: key %d not found\n"]);

%!test
%! ## A key of 15 bytes is held whole: one byte shorter or longer misses.
%! k15 = "fifteen-bytes-a";
%! [out, r] = evalc ("qindexText ({k15}, {k15, k15(1:14), [k15 'x']})");
%! assert (r, [1; NaN; NaN]);
%! assert (out, ["Warn: key " k15(1:14) " not found\n" ...
%!               "Warn: key " k15 "x not found\n"]);

%!test
%! ## Keys of 16 bytes or more count whole: shared first 16 bytes do not make
%! ## them equal, and a query of a long key's first 15 or 16 bytes misses.
%! p16 = "shared-16-bytes!";
%! long = [p16 repmat("w", 1, 24)];
%! keys = {[p16 "a"], [p16 "b"], p16, long, [p16 "a"]};
%! [out, r] = evalc ("qindexText (keys, {[p16 'b'], p16, [p16 'a'], long, long(1:15), long(1:17), [p16 'c']})");
%! assert (r, [2; 3; 1; 4; NaN; NaN; NaN]);
%! assert (out, ["Warn: duplicate key " p16 "a\n" ...
%!               "Warn: key " long(1:15) " not found\n" ...
%!               "Warn: key " long(1:17) " not found\n" ...
%!               "Warn: key " p16 "c not found\n"]);

%!test
%! ## qindexText and qindexTextRef answer alike, long keys included.
%! keys = {"k", repmat("z", 1, 16), repmat("z", 1, 15), repmat("z", 1, 30), "k", ""};
%! q = {repmat("z", 1, 30), "", "k", repmat("z", 1, 17), repmat("z", 1, 15)};
%! [out_text, a] = evalc ("qindexText (keys, q)");
%! [out_ref, b] = evalc ("qindexTextRef (keys, q)");
%! assert (a, [4; 5; 1; NaN; 3]);
%! assert (a, b);
%! assert (out_text, out_ref);

%!error id=qindexText:notEnoughInputs qindexText ()
%!error id=qindexText:notEnoughInputs qindexText ({'a'})
%!error id=qindexText:tooManyInputs qindexText ({'a'}, {'a'}, {'a'})
%!error id=qindexText:tooManyOutputs [a, b, c] = qindexText ({'a'}, {'a'})
%!error id=qindexText:keysNotCell qindexText ('a', {'a'})
%!error id=qindexText:keysNotCell qindexText (struct ('a', 1), {'a'})
%!error id=qindexText:queriesNotCell qindexText ({'a'}, [1 2 3])
%!error id=qindexText:queriesNotCell qindexText ({'a'}, "a")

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
