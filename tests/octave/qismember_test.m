## qismember in GNU Octave, as .oct and as .mex: MATLAB's answers, checked
## against Octave's own ismember, whose answers are MATLAB's once the lowest
## index is found by looking up in the reversed set and an integer class
## against double is brought to one class by exact value (memberModel in
## support/). The
## tests in its help file (toolbox/qismember.m) run beside these.

%!function check (a, s, varargin)
%!  [tf, loc] = qismember (a, s, varargin{:});
%!  [etf, eloc] = memberModel (a, s, varargin{:});
%!  assert (class (tf), "logical");
%!  assert (class (loc), "double");
%!  assert (tf, logical (etf));
%!  assert (loc, eloc);
%!  ## One output answers alike.
%!  assert (qismember (a, s, varargin{:}), logical (etf));
%!endfunction

%!function x = randomOf (klass, n, pool)
%!  ## n random values of a class from a pool, with NaN and -0 for floats.
%!  x = randi (pool, n, 1) - floor (pool / 2);
%!  switch (klass)
%!    case {"double", "single"}
%!      x(rand (n, 1) < 0.05) = NaN;
%!      x(rand (n, 1) < 0.05) = -0;
%!      x(rand (n, 1) < 0.05) += 0.5;
%!      x = cast (x, klass);
%!    case "logical"
%!      x = x > 0;
%!    case "char"
%!      x = char (abs (x) + 32);
%!    otherwise
%!      if (strncmp (klass, "u", 1))
%!        x = abs (x);
%!      endif
%!      x = cast (x, klass);
%!  endswitch
%!endfunction

%!test
%! ## Every case of tests/cases/membercases.txt, the table the C++ tests answer.
%! for c = readCases ("membercases.txt")
%!   c = c{1};
%!   a = c.a;
%!   s = c.s;
%!   if (isfield (c, "arows"))
%!     a = reshape (a, c.arows, []);
%!   endif
%!   if (isfield (c, "srows"))
%!     s = reshape (s, c.srows, []);
%!   endif
%!   args = {};
%!   if (isfield (c, "byrows"))
%!     args = {"rows"};
%!   endif
%!   [out, tf, loc] = evalc ("qismember (a, s, args{:})");
%!   checkCase (c.name, "the console", out, "");
%!   checkCase (c.name, "tf", double (tf(:)'), c.tf(:)');
%!   checkCase (c.name, "loc", loc(:)', c.loc(:)');
%!   checkCase (c.name, "tf's class", class (tf), "logical");
%! endfor

%!test
%! ## Every class against itself, both orders, empty, one-element and larger
%! ## inputs, against the model.
%! rand ("seed", 1); randn ("seed", 1);
%! classes = {"double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32", ...
%!            "int64", "uint64", "logical", "char"};
%! for k = 1:numel (classes)
%!   for n = [0 1 2 40 3000]
%!     a = reshape (randomOf (classes{k}, 2 * n, 60), [], 2);
%!     s = randomOf (classes{k}, n, 60);
%!     check (a, s);
%!     check (s, a);
%!   endfor
%! endfor

%!test
%! ## An integer class against double, and double against an integer class,
%! ## by exact value: halves, values past the range and NaN equal nothing.
%! for c = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"}
%!   i = cast ([-300 -129 -128 -1 0 1 5 127 128 255 256 70000], c{1});
%!   d = [-128 -129 0.5 -0 1 5 NaN 127 128 255 256 -1 Inf 70000];
%!   check (i, d);
%!   check (d, i);
%! endfor
%! check (int64 (2^53) + int64 ([1 0]), 2^53);
%! check (intmax ("uint64"), 2^64);
%! check (intmin ("int64"), -2^63);

%!test
%! ## Rows of every numeric class, with repeats, NaN and -0, both orders;
%! ## an integer class against double by rows.
%! rand ("seed", 2);
%! for c = {"double", "single", "int32", "uint8", "logical", "char"}
%!   for cols = [1 2 4]
%!     a = reshape (randomOf (c{1}, 300 * cols, 6), [], cols);
%!     s = reshape (randomOf (c{1}, 200 * cols, 6), [], cols);
%!     check (a, s, "rows");
%!     check (s, a, "rows");
%!   endfor
%! endfor
%! check (int16 ([1 2; 3 4; 5 6]), [3 4; 1.5 2; 1 2], "rows");
%! check ([3 4; 1.5 2; 1 2], int16 ([1 2; 3 4; 5 6]), "rows");
%! check (zeros (0, 3), [1 2 3], "rows");
%! check ([1 2 3], zeros (0, 3), "rows");

%!test
%! ## Texts: every byte and the length count, letter case too; a char row
%! ## against texts is one text, texts against a char row one key.
%! rand ("seed", 3);
%! pool = {"", "a", "A", "ab", "abc", "ab ", "é", "fig", "kiwi", "Fig"};
%! for n = [0 1 5 500]
%!   a = pool(randi (numel (pool), 1, n));
%!   s = pool(randi (numel (pool), n, 1));
%!   check (a, s);
%!   check (s, a);
%! endfor
%! [tf, loc] = qismember ("fig", {"apple", "fig", "fig"});
%! assert ({tf, loc}, {true, 2});
%! [tf, loc] = qismember ({"fig", "a"; "fig", ""}, "fig");
%! assert ({tf, loc}, {logical([1 0; 1 0]), [1 0; 1 0]});
%! [tf, loc] = qismember ("", {"a", ""});
%! assert ({tf, loc}, {true, 2});

%!test
%! ## Sizes that take the threads: the partitioned build and threaded finds
%! ## give the same answers as the model.
%! rand ("seed", 4);
%! s = randi (400000, 300000, 1);
%! a = randi (400000, 50000, 2);
%! check (a, s);
%! check (int32 (a), s);
%! check (s, int32 (a));
%! check (randi (50, 300000, 2), randi (50, 40000, 2), "rows");
%! t = arrayfun (@(k) sprintf ("t%d", k), randi (300000, 1, 200000), "UniformOutput", false);
%! check (t(1:50000), t(50001:end));

%!test
%! ## Empty inputs keep their shapes, as MATLAB's ismember does.
%! [tf, loc] = qismember (zeros (0, 3), 1:3);
%! assert (size (tf), [0 3]);
%! assert (size (loc), [0 3]);
%! [tf, loc] = qismember (ones (2, 0, 3), []);
%! assert (size (tf), [2 0 3]);
%! [tf, loc] = qismember (zeros (0, 2), [1 2], "rows");
%! assert (size (tf), [0 1]);
%! [tf, loc] = qismember ({}, {"a"});
%! assert (size (tf), [0 0]);
%! [tf, loc] = qismember (ones (2, 3, 2), 1);
%! assert (tf, true (2, 3, 2));
%! assert (loc, ones (2, 3, 2));

%!test
%! ## The option in any letter case; the session goes on after an error.
%! for option = {"rows", "ROWS", "Rows"}
%!   [tf, loc] = qismember ([1 2; 3 4], [3 4], option{1});
%!   assert ({tf, loc}, {logical([0; 1]), [0; 1]});
%! endfor
%! assert (errorId (@qismember, single (1), 1), "qismember:classMismatch");
%! assert (qismember (1, 1), true);

%!test
%! ## Messages name what was received and what to do.
%! try
%!   qismember (single ([1 2 3]), [1 2]);
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qismember:classMismatch");
%!   assert (! isempty (strfind (err.message, "a is a 1x3 single array")));
%!   assert (! isempty (strfind (err.message, "s is a 1x2 double array")));
%!   assert (! isempty (strfind (err.message, "double(a)")));
%! end_try_catch

%!error id=qismember:notEnoughInputs qismember ()
%!error id=qismember:tooManyInputs qismember (1, 2, "rows", 4)
%!error id=qismember:tooManyOutputs [a, b, c] = qismember (1, 2)
%!error id=qismember:badOption qismember (1, 2, "legacy")
%!error id=qismember:badOption qismember (1, 2, 3)
%!error id=qismember:unsupportedClass qismember (struct ("a", 1), 1)
%!error id=qismember:unsupportedClass qismember (1, @sin)
%!error id=qismember:sparseOrComplex qismember (sparse ([1 0 2]), 1)
%!error id=qismember:sparseOrComplex qismember (1, [1+2i 3])
%!error id=qismember:classMismatch qismember (single (1), 1)
%!error id=qismember:classMismatch qismember (int8 (1), int16 (1))
%!error id=qismember:classMismatch qismember (true, 1)
%!error id=qismember:classMismatch qismember ("a", 97)
%!error id=qismember:classMismatch qismember ({"a"}, 1)
%!error id=qismember:classMismatch qismember (["ab"; "cd"], {"ab"})
%!error id=qismember:cellNotTexts qismember ({"a", 1}, {"a"})
%!error id=qismember:cellNotTexts qismember ({"a"}, {"a", {}})
%!error id=qismember:rowsOfTexts qismember ({"a"}, {"a"}, "rows")
%!error id=qismember:rowsNotMatrix qismember (ones (2, 2, 2), ones (2, 2), "rows")
%!error id=qismember:columnsDiffer qismember ([1 2], [1 2 3], "rows")
