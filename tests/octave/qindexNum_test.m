## qindexNum in GNU Octave, as .oct and as .mex: answers, console lines and
## errors. The tests in its help file (toolbox/qindexNum.m) run beside these.

%!test
%! ## Every case of tests/cases/numcases.txt, the table the C++ tests answer.
%! for c = readCases ("numcases.txt")
%!   c = c{1};
%!   q = c.queries;
%!   if (isfield (c, "rows"))
%!     q = reshape (q, c.rows, []);
%!   endif
%!   [out, r] = evalc ("qindexNum (c.keys, q)");
%!   checkCase (c.name, "the answer", r, c.answers);
%!   checkCase (c.name, "the console", out, c.console);
%! endfor

%!test
%! ## No keys, zeros only, no queries.
%! [out, r] = evalc ("qindexNum (int64 (zeros (0, 3)), int64 ([1 0 5]))");
%! assert (r, [NaN; NaN; NaN]);
%! assert (out, "");
%! [out, r] = evalc ("qindexNum (int64 ([0 0 0]), int64 ([0 1]))");
%! assert (r, [NaN; NaN]);
%! assert (out, "");
%! [out, r] = evalc ("qindexNum (int64 ([4 4]), int64 (zeros (3, 0)))");
%! assert (size (r), [0, 1]);
%! assert (class (r), "double");
%! assert (out, "Warn: duplicate key 4\n");

%!test
%! ## Keys compare as 8-byte patterns: signedness plays no part.
%! assert (qindexNum (int64 (-1), intmax ("uint64")), 1);
%! assert (qindexNum (intmax ("uint64"), int64 ([-1 1])), [1; NaN]);

%!test
%! ## A 2-by-3 query matrix gives a 6-by-1 column in column-major order;
%! ## row, column and matrix keys answer alike.
%! k = int64 ([10 20 30 40 50 60]);
%! q = int64 ([60 40 20; 50 30 77]);
%! expected = [6; 5; 4; 3; 2; NaN];
%! assert (qindexNum (k', q), expected);
%! assert (qindexNum (reshape (k, 2, 3), q), expected);

%!error id=qindexNum:notEnoughInputs qindexNum ()
%!error id=qindexNum:badOption qindexNum (int64 (1), int64 (1), int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum ('ab', int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum (true (1, 2), int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum (single ([1 2]), int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum ({int64(1)}, int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum (struct ('a', int64 (1)), int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum (sparse ([1 0 2]), int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum ([1+2i 3], int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum (@sin, int64 (1))
%!error id=qindexNum:queriesNotInt64 qindexNum (int64 (1), uint32 (1))
%!error id=qindexNum:queriesNotInt64 qindexNum (int64 (1), 'a')
%!error id=qindexNum:queriesNotInt64 qindexNum (int64 (1), false)
%!error id=qindexNum:queriesNotInt64 qindexNum (int64 (1), struct ())
%!error id=qindexNum:queriesNotInt64 qindexNum (int64 (1), sparse (1))
%!error id=qindexNum:queriesNotInt64 qindexNum (int64 (1), complex (1, 0))

%!test
%! ## The session goes on after an error, with the right answers.
%! try
%!   qindexNum (int32 (1), int64 (2));
%! catch err
%!   assert (err.identifier, "qindexNum:keysNotInt64");
%! end_try_catch
%! assert (qindexNum (int64 ([7 9]), int64 (9)), 2);

%!test
%! ## The option 'quiet', in any letter case, prints nothing and answers alike.
%! for option = {"quiet", "QUIET", "qUiEt"}
%!   [out, r] = evalc ("qindexNum (int64 ([5 0 7 5 7 7]), int64 ([7 0 5 9]), option{1})");
%!   assert (r, [2; NaN; 1; NaN]);
%!   assert (out, "");
%! endfor

%!test
%! ## Positions: where the matched key first stands among the keys, NaN for a
%! ## miss; a zero key and a repeat set ordinal and position apart.
%! [out, r, p] = evalc ("qindexNum (int64 ([0 7 7 0 9]), int64 ([9; 7; 0; 4]))");
%! assert ([r, p], [2 5; 1 2; NaN NaN; NaN NaN]);
%! assert (class (p), "double");
%! assert (out, "Warn: duplicate key 7\n");
%! [r, p] = qindexNum (uint64 ([3 1 2]), uint64 ([2 1; 3 8]), "quiet");
%! assert ([r, p], [3 3; 1 1; 2 2; NaN NaN]);
%! [r, p] = qindexNum (int64 ([]), int64 (1));
%! assert ([r, p], [NaN, NaN]);

%!test
%! ## Repeated double keys are named by their values, exactly enough to tell
%! ## any two apart.
%! x = [-0 2.5 -0 2.5 1e300 1e300 0.1 0.1 1/3 1/3 Inf Inf -Inf -Inf NaN NaN -NaN -NaN NA NA];
%! [out, r] = evalc ("qindexNum (x, [2.5 NaN -NaN NA 0])");
%! assert (r, [2; 8; 9; 10; NaN]);
%! assert (out, ["Warn: duplicate key -0\nWarn: duplicate key 2.5\nWarn: duplicate key 1e+300\n" ...
%!               "Warn: duplicate key 0.1\nWarn: duplicate key 0.3333333333333333\n" ...
%!               "Warn: duplicate key Inf\nWarn: duplicate key -Inf\nWarn: duplicate key NaN\n" ...
%!               "Warn: duplicate key -NaN\nWarn: duplicate key NaN(0x7ff840f440000000)\n"]);

%!test
%! ## Mixed classes compare their raw words: a double 1 is not an int64 1.
%! assert (qindexNum (int64 ([1 2]), [1 2]), [NaN; NaN]);
%! assert (qindexNum (int64 ([1 2]), typecast (int64 ([2 1]), "double")), [2; 1]);
%! assert (qindexNum (int64 ([-1 5]), uint64 ([5 intmax("uint64")])), [2; 1]);

%!error id=qindexNum:badOption qindexNum (int64 (1), int64 (1), 'silent')
%!error id=qindexNum:badOption qindexNum (int64 (1), int64 (1), ['quiet' char(0)])
%!error id=qindexNum:tooManyInputs qindexNum (int64 (1), int64 (1), 'quiet', 1)

%!test
%! ## Messages name what was received and what to do.
%! try
%!   qindexNum (int32 ([1 2]), int64 (1));
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qindexNum:keysNotInt64");
%!   assert (! isempty (strfind (err.message, "got a 1x2 int32 array")));
%!   assert (! isempty (strfind (err.message, "raw 8-byte words")));
%!   assert (! isempty (strfind (err.message, "Convert keys and queries to one class")));
%! end_try_catch
%! try
%!   qindexNum (int64 (1), {'a', 'b'});
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qindexNum:queriesNotInt64");
%!   assert (! isempty (strfind (err.message, "got a 1x2 cell array. For texts, use qindexTextRef.")));
%! end_try_catch
