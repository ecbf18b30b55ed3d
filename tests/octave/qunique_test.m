## qunique in GNU Octave, as .oct and as .mex: MATLAB's unique, checked
## against Octave's own unique with MATLAB's semantics computed where
## Octave's differ (support/uniqueModel.m), over every class, both orders,
## rows, texts, empty and one-element inputs and sizes that take threads;
## the table of cases MATLAB documents; options and errors. The tests in
## its help file (toolbox/qunique.m) run beside these.

%!function checkUnique (name, a, varargin)
%!  ## qunique (a, options...) against the model, all three outputs, and no
%!  ## console line.
%!  stable = any (strcmpi (varargin, "stable"));
%!  byrows = any (strcmpi (varargin, "rows"));
%!  [c0, ia0, ic0] = uniqueModel (a, stable, byrows);
%!  [out, c, ia, ic] = evalc ("qunique (a, varargin{:})");
%!  checkCase (name, "the console", out, "");
%!  checkCase (name, "c", c, c0);
%!  checkCase (name, "ia", ia, ia0);
%!  checkCase (name, "ic", ic, ic0);
%!endfunction

%!test
%! ## Every case of tests/cases/uniquecases.txt, the table the C++ tests
%! ## answer: ia and ic in both orders, c = a(ia).
%! for c = readCases ("uniquecases.txt")
%!   c = c{1};
%!   a = c.input;
%!   options = {};
%!   if (isfield (c, "width"))
%!     options = {"rows"};
%!   endif
%!   [u, ia, ic] = qunique (a, options{:});
%!   checkCase (c.name, "sorted ia", ia, c.sortedia);
%!   checkCase (c.name, "sorted ic", ic, c.sortedic);
%!   [u, ia, ic] = qunique (a, "stable", options{:});
%!   checkCase (c.name, "stable ia", ia, c.stableia);
%!   checkCase (c.name, "stable ic", ic, c.stableic);
%!   if (isempty (options))
%!     checkCase (c.name, "c", u, a(ia));
%!   else
%!     checkCase (c.name, "c", u, a(ia, :));
%!   endif
%! endfor

%!test
%! ## Every numeric class, logical and char, as rows, columns and matrices,
%! ## with many repeats, in both orders.
%! rand ("seed", 3);
%! classes = {"double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32", ...
%!            "int64", "uint64", "logical", "char"};
%! for k = 1:numel (classes)
%!   for shape = {[1 300], [300 1], [20 15], [2 3 50]}
%!     v = randi ([0 40], shape{1});
%!     switch (classes{k})
%!       case "logical"
%!         a = v > 20;
%!       case "char"
%!         a = char (v + 60);
%!       otherwise
%!         a = cast (v - 20, classes{k});
%!     endswitch
%!     for order = {{}, {"stable"}, {"sorted"}}
%!       checkUnique (sprintf ("%s %s", classes{k}, mat2str (shape{1})), a, order{1}{:});
%!     endfor
%!   endfor
%! endfor

%!test
%! ## Doubles and singles with NaN, -0, Inf and fractions; integers at the
%! ## ends of their ranges.
%! rand ("seed", 5);
%! pool = [NaN -0 0 Inf -Inf 0.5 -0.25 1e300 -1e-300 3];
%! for klass = {"double", "single"}
%!   a = cast (pool(randi (numel (pool), 1, 2000)), klass{1});
%!   checkUnique (klass{1}, a);
%!   checkUnique ([klass{1} " stable"], a, "stable");
%!   checkUnique ([klass{1} " column"], a(:), "Stable");
%! endfor
%! for klass = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"}
%!   edges = [intmin(klass{1}) intmin(klass{1}) + 1 0 1 intmax(klass{1}) - 1 intmax(klass{1})];
%!   a = edges(randi (6, 1, 500));
%!   checkUnique (klass{1}, a);
%!   checkUnique ([klass{1} " stable"], a, "stable");
%! endfor
%! a = int64 ([2^62 + 1, 2^62, 2^62 + 1, -2^62]);
%! checkUnique ("int64 past 2^53", a);

%!test
%! ## Rows: doubles with NaN, integers, logical and char matrices, both
%! ## orders, options in any order and case.
%! rand ("seed", 9);
%! a = randi (3, 400, 3);
%! a(randi (1200, 1, 30)) = NaN;
%! checkUnique ("double rows with NaN", a, "rows");
%! checkUnique ("double rows with NaN stable", a, "stable", "ROWS");
%! b = randi ([-2 2], 500, 2, "int32");
%! checkUnique ("int32 rows", b, "rows");
%! checkUnique ("int32 rows stable", b, "Rows", "stable");
%! checkUnique ("logical rows", randi (2, 300, 4) > 1, "rows");
%! checkUnique ("char rows", char (randi ([97 99], 200, 2)), "rows", "sorted");
%! checkUnique ("-0 and 0 in rows", [-0 1; 0 1; 1 -0], "rows");

%!test
%! ## Cell arrays of texts, row and column, empty texts among them, both
%! ## orders; c stays a cell array.
%! rand ("seed", 11);
%! words = {"", "a", "b", "B", "ab", "abc", "\xc3\xa9", "z"};
%! a = words(randi (numel (words), 1, 600));
%! checkUnique ("texts", a);
%! checkUnique ("texts stable", a, "stable");
%! checkUnique ("text column", a(:));
%! checkUnique ("text matrix", reshape (a, 20, 30), "stable");

%!test
%! ## Empty and one-element inputs of every kind, shaped as MATLAB shapes them.
%! [c, ia, ic] = qunique ([]);
%! assert ({size(c), size(ia), size(ic)}, {[0 1], [0 1], [0 1]});
%! assert (size (qunique (zeros (1, 0))), [1 0]);
%! assert (size (qunique (zeros (0, 1))), [0 1]);
%! assert (size (qunique (zeros (0, 3))), [0 1]);
%! assert (size (qunique (zeros (0, 3), "rows")), [0 3]);
%! assert (size (qunique ([], "rows")), [0 0]);
%! assert (class (qunique (int16 ([]))), "int16");
%! assert (class (qunique ({})), "cell");
%! assert (size (qunique ({})), [0 1]);
%! assert (size (qunique (cell (1, 0))), [1 0]);
%! assert (class (qunique ("")), "char");
%! [c, ia, ic] = qunique (zeros (3, 0), "rows");
%! assert ({size(c), ia, ic}, {[1 0], 1, [1; 1; 1]});
%! for a = {7, single(NaN), int8(-3), true, "x", {"x"}}
%!   [c, ia, ic] = qunique (a{1});
%!   assert ({c, ia, ic}, {a{1}, 1, 1});
%! endfor
%! [c, ia, ic] = qunique ([4 5], "rows");
%! assert ({c, ia, ic}, {[4 5], 1, 1});

%!test
%! ## Sizes that take the threaded passes, every order.
%! rand ("seed", 13);
%! for n = [70000 300000]
%!   for distinct = [10 n / 10 n]
%!     a = floor (rand (n, 1) * distinct) * 0.5;
%!     a(1:997:end) = NaN;
%!     checkUnique (sprintf ("double %d of %d", n, distinct), a);
%!     checkUnique (sprintf ("double %d of %d stable", n, distinct), a, "stable");
%!     b = int32 (a(! isnan (a)))';
%!     checkUnique (sprintf ("int32 %d of %d", n, distinct), b);
%!   endfor
%! endfor

%!test
%! ## Fewer outputs than three, and ans.
%! c = qunique ([3 1 3]);
%! assert (c, [1 3]);
%! [c, ia] = qunique ([3 1 3], "stable");
%! assert ({c, ia}, {[3 1], [1; 2]});
%! qunique ([2 2]);
%! assert (ans, 2);

%!error id=qunique:notEnoughInputs qunique ()
%!error id=qunique:tooManyInputs qunique ([1 2], "rows", "stable", "sorted")
%!error id=qunique:tooManyOutputs [a, b, c, d] = qunique ([1 2])
%!error id=qunique:badOption qunique ([1 2], "first")
%!error id=qunique:badOption qunique ([1 2], 3)
%!error id=qunique:badOption qunique ([1 2], ["ro"; "ws"])
%!error id=qunique:conflictingOptions qunique ([1 2], "stable", "sorted")
%!error id=qunique:rowsNotMatrix qunique (ones (2, 2, 2), "rows")
%!error id=qunique:rowsNotMatrix qunique ({"a"}, "rows")
%!error id=qunique:cellNotTexts qunique ({"a", 1})
