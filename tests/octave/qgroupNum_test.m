## qgroupNum in GNU Octave, as .oct and as .mex: the five columns, output
## counts, capacities and errors. The tests in its help file
## (toolbox/qgroupNum.m) run beside these.

%!test
%! ## Every case of tests/cases/groupingcases.txt, the table the C++ tests
%! ## answer, for int64 and uint64 values; nothing is printed.
%! names = {"distinctValues", "firstPositions", "groupNumbers", "groupCounts", "groupedPositions"};
%! for c = readCases ("groupingcases.txt")
%!   c = c{1};
%!   for klass = {"int64", "uint64"}
%!     v = typecast (c.values, klass{1})(:)';
%!     if (isfield (c, "rows"))
%!       v = reshape (v, c.rows, []);
%!     endif
%!     if (isfield (c, "toosmall"))
%!       checkCase (c.name, "the error", errorId ("qgroupNum", v, c.capacity), "qgroupNum:capacityTooSmall");
%!       continue;
%!     endif
%!     columns = cell (1, 5);
%!     [out, columns{:}] = evalc ("qgroupNum (v, c.capacity)");
%!     checkCase (c.name, "the console", out, "");
%!     expected = {c.distinct, c.first, c.numbers, c.counts, c.grouped};
%!     for k = 1:5
%!       checkCase ([c.name " " klass{1}], names{k}, columns{k}, expected{k});
%!     endfor
%!   endfor
%! endfor

%!test
%! ## One output, no output and two outputs.
%! d = qgroupNum (int64 ([5 7 5 9 7 5]), 4);
%! assert (d, uint64 ([5; 7; 9; 0]));
%! qgroupNum (int64 ([2 2 8]), 2);
%! assert (ans, uint64 ([2; 8]));
%! [d, f] = qgroupNum (uint64 ([9 9 4]), 3);
%! assert (d, uint64 ([9; 4; 0]));
%! assert (f, uint64 ([1; 3; 0]));

%!test
%! ## All 64 bits count.
%! [~, ~, g] = qgroupNum (int64 ([1, 2^32 + 1, 1]), 2);
%! assert (g, uint64 ([1; 2; 1]));

%!test
%! ## Empty values: capacity rows of zeros, and 0-by-1 per-element columns.
%! [d, f, g, c, p] = qgroupNum (zeros (0, 3, "int64"), 3);
%! assert (d, zeros (3, 1, "uint64"));
%! assert (c, zeros (3, 1, "uint64"));
%! assert (size (g), [0, 1]);
%! assert (size (p), [0, 1]);
%! assert (class (p), "uint64");

%!test
%! ## Capacities: truncated toward zero, of any numeric class.
%! assert (size (qgroupNum (int64 ([]), -0.5)), [0, 1]);
%! assert (qgroupNum (int64 ([4 4 1]), int8 (2)), uint64 ([4; 1]));
%! assert (qgroupNum (int64 ([4 4 1]), single (2.5)), uint64 ([4; 1]));

%!test
%! ## Double values are grouped by their 8-byte words.
%! [d, ~, g] = qgroupNum ([1.5 -0 0 1.5], 3);
%! assert (d, typecast ([1.5; -0; 0], "uint64"));
%! assert (g, uint64 ([1; 2; 3; 1]));

%!test
%! ## Random values against the route through unique, accumarray and sort.
%! rand ("seed", 7);
%! x = int64 (randi ([-50 50], 1, 5000));
%! [d, f, g, c, p] = qgroupNum (x, 200);
%! [u, i, j] = unique (x, "first");
%! [firsts, order] = sort (i(:));
%! rank(order) = 1:numel (order);
%! groups = rank(j(:))(:);
%! k = numel (u);
%! assert (nnz (c), k);
%! assert (d(1:k), typecast (u(order)(:), "uint64"));
%! assert (f(1:k), uint64 (firsts));
%! assert (g, uint64 (groups));
%! assert (c(1:k), uint64 (accumarray (groups, 1)));
%! [~, grouped] = sort (groups);
%! assert (p, uint64 (grouped(:)));
%! assert (any ([d(k+1:end); f(k+1:end); c(k+1:end)]), false);

%!error id=qgroupNum:tooManyInputs qgroupNum (int64 (1), 1, 1)
%!error id=qgroupNum:tooManyOutputs [a, b, c, d, e, f] = qgroupNum (int64 (1), 1)
%!error id=qgroupNum:valuesNotInt64 qgroupNum (single ([1 2]), 2)
%!error id=qgroupNum:valuesNotInt64 qgroupNum ("ab", 2)
%!error id=qgroupNum:valuesNotInt64 qgroupNum ([true false], 2)
%!error id=qgroupNum:valuesNotInt64 qgroupNum ({1, 2}, 2)
%!error id=qgroupNum:valuesNotInt64 qgroupNum (struct ("a", 1), 2)
%!error id=qgroupNum:valuesNotInt64 qgroupNum (sparse ([1 2]), 2)
%!error id=qgroupNum:valuesNotInt64 qgroupNum ([1+2i 3], 2)
%!error id=qgroupNum:capacityNotScalar qgroupNum (int64 (1), [1 2])
%!error id=qgroupNum:capacityNotScalar qgroupNum (int64 (1), [])
%!error id=qgroupNum:capacityNotScalar qgroupNum (int64 (1), "5")
%!error id=qgroupNum:capacityNotScalar qgroupNum (int64 (1), true)
%!error id=qgroupNum:capacityNotScalar qgroupNum (int64 (1), 1+1i)
%!error id=qgroupNum:badCapacity qgroupNum (int64 (1), -1)
%!error id=qgroupNum:badCapacity qgroupNum (int64 (1), Inf)
%!error id=qgroupNum:badCapacity qgroupNum (int64 (1), -Inf)
%!error id=qgroupNum:badCapacity qgroupNum (int64 (1), 2^64)
%!error id=qgroupNum:capacityTooLarge qgroupNum (int64 (1), 2^63)
%!error id=qgroupNum:capacityTooLarge qgroupNum (int64 (1), 2^60)
%!error id=qgroupNum:capacityTooSmall qgroupNum (int64 (0), 0)

%!test
%! ## The session goes on after an error, with the right answers.
%! try
%!   qgroupNum (int64 ([1 2 3]), 1);
%! catch err
%!   assert (err.identifier, "qgroupNum:capacityTooSmall");
%! end_try_catch
%! [~, ~, g] = qgroupNum (int64 ([3 1 3]), 2);
%! assert (g, uint64 ([1; 2; 1]));

%!test
%! ## Capacity left out is numel (values), which always suffices.
%! x = int64 ([5 7 5 9 7 5]);
%! out = cell (1, 5);
%! given = cell (1, 5);
%! [out{:}] = qgroupNum (x);
%! [given{:}] = qgroupNum (x, numel (x));
%! assert (out, given);
%! assert (out{1}, uint64 ([5; 7; 9; 0; 0; 0]));
%! [d, f, g, c, p] = qgroupNum (zeros (0, 2, "int64"));
%! assert ({size(d), size(g), size(p)}, {[0, 1], [0, 1], [0, 1]});
%! [d, ~, ~, c] = qgroupNum (uint64 ([9 9]));
%! assert ([d, c], uint64 ([9 2; 0 0]));

%!test
%! ## Messages name what was received and what to do; a capacity too small
%! ## counts the distinct values past it.
%! try
%!   qgroupNum (int64 (mod (0:39, 12)), 2);
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qgroupNum:capacityTooSmall");
%!   assert (! isempty (strfind (err.message, ...
%!     "Values hold 12 distinct values, more than capacity 2; numel(values) always suffices.")));
%! end_try_catch
%! try
%!   qgroupNum (int64 (1:7e4), 3);
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qgroupNum:capacityTooSmall");
%!   assert (! isempty (strfind (err.message, "Values hold more than 65539 distinct values")));
%! end_try_catch
%! try
%!   qgroupNum (int64 ([1 2 3]), 2^63);
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qgroupNum:capacityTooLarge");
%!   assert (! isempty (strfind (err.message, "Capacity 9223372036854775808 would take ")));
%!   assert (! isempty (strfind (err.message, "numel(values), here 3, always suffices.")));
%! end_try_catch
%! try
%!   qgroupNum (int64 (1), -3);
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qgroupNum:badCapacity");
%!   assert (! isempty (strfind (err.message, "got -3.")));
%! end_try_catch
%! try
%!   qgroupNum (single ([1 2]));
%!   error ("test:noError", "the call raised no error");
%! catch err
%!   assert (err.identifier, "qgroupNum:valuesNotInt64");
%!   assert (! isempty (strfind (err.message, "got a 1x2 single array. Convert with int64(values).")));
%! end_try_catch
