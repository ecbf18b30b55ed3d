## The functions in GNU Octave, as .oct and as .mex, on inputs large
## enough for their threaded paths: with OMP_NUM_THREADS at 1 (the one-thread
## path) and at several threads, the same answers, classes, shapes and
## console lines, checked against the built-ins too.

%!function [out, r] = with_threads (threads, fn, nout, varargin)
%!  setenv ("OMP_NUM_THREADS", threads);
%!  r = cell (1, nout);
%!  unwind_protect
%!    out = evalc ("[r{:}] = fn (varargin{:});");
%!  unwind_protect_cleanup
%!    unsetenv ("OMP_NUM_THREADS");
%!  end_unwind_protect
%!endfunction

%!function err = error_with_threads (threads, fn, varargin)
%!  ## The error fn (varargin{:}) raises with OMP_NUM_THREADS at threads.
%!  setenv ("OMP_NUM_THREADS", threads);
%!  err = [];
%!  unwind_protect
%!    try
%!      fn (varargin{:});
%!    catch err
%!    end_try_catch
%!  unwind_protect_cleanup
%!    unsetenv ("OMP_NUM_THREADS");
%!  end_unwind_protect
%!  assert (! isempty (err), "no error");
%!endfunction

%!function texts = large_texts (seed, n, pool)
%!  rand ("seed", seed);
%!  texts = cellstr (reshape (sprintf ("t%07d", randi (pool, 1, n)), 8, [])')';
%!  texts(1:97:end) = {17};  # no text
%!endfunction

%!test
%! ## qindexNum: many repeats (duplicate lines) and misses.
%! rand ("seed", 1);
%! keys = int64 (randi (90000, 1, 300000)) - 40000;
%! queries = reshape (int64 (randi (200000, 1, 300000)) - 40000, 600, 500);
%! [out1, r1] = with_threads ("1", @qindexNum, 1, keys, queries);
%! [out7, r7] = with_threads ("7", @qindexNum, 1, keys, queries);
%! assert (isequaln (r7, r1));
%! assert (out7, out1);
%! assert (size (r7{1}), [300000, 1]);
%! nz = keys(keys != 0);
%! [~, first] = unique (nz, "first");
%! assert (numel (strfind (out7, "Warn: duplicate key ")), numel (nz) - numel (first));

%!test
%! ## qgroupNum: every mix of distinct values.
%! for d = [30, 30000, 300000]
%!   rand ("seed", d);
%!   x = int64 (randi (d, 1, 300000)) * int64 (-7);
%!   [out1, g1] = with_threads ("1", @qgroupNum, 5, x, d);
%!   [out6, g6] = with_threads ("6", @qgroupNum, 5, x, d);
%!   assert (isequal (g6, g1));
%!   assert (out6, "");
%!   assert (out1, "");
%!   assert (class (g6{3}), "uint64");
%!   assert (typecast (g6{1}(g6{3}), "int64"), x(:));
%!   assert (sort (g6{5}), uint64 (1:300000)');
%! endfor

%!test
%! ## qunique: every mix of distinct values, NaN among them, both orders.
%! for d = [30, 30000, 300000]
%!   rand ("seed", d);
%!   x = floor (rand (1, 300000) * d) * 0.25 - 7;
%!   x(1:1001:end) = NaN;
%!   for options = {{}, {"stable"}}
%!     [out1, u1] = with_threads ("1", @qunique, 3, x, options{1}{:});
%!     [out6, u6] = with_threads ("6", @qunique, 3, x, options{1}{:});
%!     assert (isequaln (u6, u1));
%!     assert ({out1, out6}, {"", ""});
%!     assert (isequaln (u6{1}(u6{3}), x(:)'));
%!     assert (isequaln (u6{1}, x(u6{2})));
%!   endfor
%! endfor

%!test
%! ## qunique with 'rows': few, some and every row distinct, NaN rows among
%! ## them, both orders (150000 x 2 is past the least a team takes).
%! for d = [30, 30000, 150000]
%!   rand ("seed", d);
%!   x = [floor(rand(150000, 1) * d), floor(rand(150000, 1) * 7) * -0.5];
%!   x(1:997:end, 2) = NaN;
%!   for options = {{"rows"}, {"rows", "stable"}}
%!     [out1, u1] = with_threads ("1", @qunique, 3, x, options{1}{:});
%!     [out6, u6] = with_threads ("6", @qunique, 3, x, options{1}{:});
%!     assert (isequaln (u6, u1));
%!     assert ({out1, out6}, {"", ""});
%!     assert (isequaln (u6{1}(u6{3}, :), x));
%!     assert (isequaln (u6{1}, x(u6{2}, :)));
%!   endfor
%! endfor

%!test
%! ## qunique over texts: the answers of one thread on a team, and the first
%! ## element without text named alike.
%! x = large_texts (6, 300000, 30000);
%! x(1:97:end) = {"t"};
%! for options = {{}, {"stable"}}
%!   [out1, u1] = with_threads ("1", @qunique, 3, x, options{1}{:});
%!   [out6, u6] = with_threads ("6", @qunique, 3, x, options{1}{:});
%!   assert (isequal (u6, u1));
%!   assert ({out1, out6}, {"", ""});
%!   assert (isequal (u6{1}(u6{3})(:), x(:)));
%!   assert (isequal (u6{1}, x(u6{2})));
%! endfor
%! x(200001) = {[]};
%! x(123456) = {17};
%! for threads = {"1", "6"}
%!   err = error_with_threads (threads{1}, @qunique, x);
%!   assert (err.identifier, "qunique:cellNotTexts");
%!   assert (! isempty (strfind (err.message, "element 123456 is none")));
%! endfor

%!test
%! ## qgroupNum: too small a capacity fails alike.
%! x = int64 (1:200000);
%! for threads = {"1", "5"}
%!   err = error_with_threads (threads{1}, @qgroupNum, x, 199999);
%!   assert (err.identifier, "qgroupNum:capacityTooSmall");
%! endfor

%!test
%! ## The text lookups: many keys with repeats, many queries with misses and
%! ## elements without text.
%! keys = large_texts (2, 200000, 150000);
%! queries = large_texts (3, 200000, 300000);
%! for fn = {@qindexTextRef, @qindexText}
%!   [out1, r1] = with_threads ("1", fn{1}, 1, keys, queries);
%!   [out5, r5] = with_threads ("5", fn{1}, 1, keys, queries);
%!   assert (isequaln (r5, r1));
%!   assert (out5, out1);
%!   assert (! isempty (strfind (out5, "not found")));
%!   assert (! isempty (strfind (out5, "Warn: duplicate key ")));
%! endfor

%!test
%! ## The text lookups over elements of every kind and shape, read in place
%! ## by the threads: single- and double-quoted texts, char matrices read in
%! ## column order, texts holding a zero character (all of whose characters
%! ## count), empty char arrays of any shape, and elements without text.
%! keys = large_texts (4, 150000, 120000);
%! queries = large_texts (5, 150000, 240000);
%! kinds = {['ab'; 'cd'], "acbd", ["t00" char(0) "x"], 't00', char(zeros(3, 0)), '', ...
%!          uint8([97 98]), {'ab'}, reshape('abcdefgh', 2, 2, 2), "acegbdfh", ['a'; 'b'], ["t00" char(0)]};
%! keys(5:1000:end) = kinds(1 + mod (0:numel (keys(5:1000:end)) - 1, numel (kinds)));
%! queries(3:7:end) = kinds(1 + mod (0:numel (queries(3:7:end)) - 1, numel (kinds)));
%! for fn = {@qindexTextRef, @qindexText}
%!   [out1, r1] = with_threads ("1", fn{1}, 1, keys, queries);
%!   [out5, r5] = with_threads ("5", fn{1}, 1, keys, queries);
%!   assert (isequaln (r5, r1));
%!   assert (out5, out1);
%!   ## ['ab'; 'cd'] and "acbd" are one text, a key's.
%!   assert (! isnan (r1{1}(3)));
%!   assert (r1{1}(3), r1{1}(3 + 7));
%!   assert (isnan (r1{1}(3 + 6 * 7)));
%! endfor

## Runs code in an Octave process of its own, with the toolbox of this one
## on its path, OMP_NUM_THREADS at threads and, for a limit above 0, its
## address space limited to limitKb (ulimit -v); returns its exit status and
## the peak of its address space (VmPeak, kB) when it ends (NaN when it
## failed), and what it printed.
%!function [status, peakKb, out] = in_process (threads, limitKb, code)
%!  limit = "";
%!  if (limitKb > 0)
%!    limit = sprintf ("ulimit -v %d; ", round (limitKb));
%!  endif
%!  here = fileparts (which ("qindexNum"));
%!  script = sprintf (["addpath ('%s'); %s; " ...
%!                     "printf ('%%s\\n', regexp (fileread ('/proc/self/status'), 'VmPeak:\\s*(\\d+)', 'tokens'){1}{1});"], ...
%!                    here, code);
%!  [status, out] = system (sprintf ("bash -c \"%sOMP_NUM_THREADS=%s octave-cli --no-history -q --eval \\\"%s\\\"\" 2>&1", ...
%!                                   limit, threads, script));
%!  peakKb = str2double (strtrim (out));
%!endfunction

%!test
%! ## A quiet call builds no console lines on any path, and its threaded
%! ## passes take little beside one thread's table: with many repeated keys
%! ## they stay within an address space that its one thread meets with 12 MB
%! ## to spare, far less than the lines would take (about 100 MB each) or a
%! ## block of 40 bytes a key (16 MB for the texts).
%! calls = {"rand ('seed', 1); k = int64 (randi (1e4, 4e6, 1)); r = qindexNum (k, int64 (1), 'quiet'); assert (r >= 1)", ...
%!          "k = repmat ({repmat('x', 1, 250)}, 4e5, 1); r = qindexTextRef (k, {'a'}, 'quiet'); assert (isnan (r))", ...
%!          "k = repmat ({repmat('x', 1, 250)}, 4e5, 1); r = qindexText (k, {'a'}, 'quiet'); assert (isnan (r))"};
%! for k = 1:numel (calls)
%!   [status, oneKb, out] = in_process ("1", 0, calls{k});
%!   assert (status == 0 && ! isnan (oneKb), "%s: %s", calls{k}, out);
%!   for threads = {"1", "8"}
%!     [status, ~, out] = in_process (threads{1}, oneKb + 12e3, calls{k});
%!     assert (status == 0, "%s on %s threads: %s", calls{k}, threads{1}, out);
%!   endfor
%! endfor

%!test
%! ## qismember: values, an integer class against double, rows and texts,
%! ## with the partitioned build and threaded finds, against MATLAB's answers
%! ## (memberModel).
%! rand ("seed", 9);
%! s = randi (400000, 1, 300000);
%! a = reshape (randi (400000, 1, 300000), 600, 500);
%! texts = cellstr (reshape (sprintf ("t%07d", randi (400000, 1, 300000)), 8, [])')';
%! calls = {{a, s}, {int32(a), s}, {a, int32(s)}, {reshape(a, [], 2), reshape(s, [], 2), "rows"}, ...
%!          {texts(1:100000), texts}};
%! for k = 1:numel (calls)
%!   args = calls{k};
%!   [out1, r1] = with_threads ("1", @qismember, 2, args{:});
%!   [out7, r7] = with_threads ("7", @qismember, 2, args{:});
%!   assert (isequal (r7, r1));
%!   assert ({out7, out1}, {"", ""});
%!   [tf, loc] = memberModel (args{:});
%!   assert (r7, {tf, loc});
%! endfor

