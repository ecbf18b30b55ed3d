## The .oct and .mex builds side by side in one session: the same answers,
## output classes and shapes, console lines and error identifiers, on the
## texts the .oct reads in place and on random data for all four functions.
##
## Run with the toolbox folder on the path, where Octave takes NAME.oct. Each
## NAME.mex beside it is linked into a folder of its own as NAME_mex.mex, so
## that both builds can be called by name.

%!shared texts_cases
%! mexdir = tempname ();
%! mkdir (mexdir);
%! for name = qindexFunctions ()
%!   here = fileparts (which (name{1}));
%!   symlink (fullfile (here, [name{1} ".mex"]), fullfile (mexdir, [name{1} "_mex.mex"]));
%! endfor
%! addpath (mexdir);
%! ## Cases of texts the .oct reads in place: {keys, queries} pairs.
%! u = char ([195 169]);   # e with acute accent, UTF-8
%! texts_cases = {
%!   ## Non-ASCII texts: bytes count, a prefix byte is another text.
%!   {{u, "e", "日本", char(255), char([200 201]), u, "日本"}, ...
%!    {"日本", u, char(195), "e", char([200 201]), char(255), "日"}};
%!   ## A zero is a character like any other: ["ab" 0 "cd"] is neither "ab"
%!   ## nor ["ab" 0 "zz"], and [0 "x"] is not "".
%!   {{["ab" char(0) "cd"], "ab", [char(0) "x"], "", char(0), ["ab" char(0)]}, ...
%!    {"ab", ["ab" char(0) "zz"], "", [char(0) "q"], "abcd", ["a" char(0)], "a"}};
%!   ## Multi-row and N-d char arrays read in column-major order.
%!   {{['ab'; 'cd'], ['ac'; 'bd'], reshape('abcdefgh', 2, 2, 2), ['ab'; 'c' char(0)], 'acbd'}, ...
%!    {'acbd', 'abcd', 'acegbdfh', 'acb', ['a' char(0); 'b' 'x'], ['ab'; 'cd']'}};
%!   ## Empty char arrays of several shapes are all the empty text.
%!   {{'', char(zeros(1, 0)), char(zeros(0, 1)), char(zeros(3, 0)), char(zeros(0, 0, 2)), "k"}, ...
%!    {char(zeros(0, 4)), '', "k", char(zeros(2, 0, 3))}};
%!   ## Elements that are not char arrays have no text.
%!   {{[], 7, {'a'}, uint8([97 98]), int8(97), true, struct("a", "b"), "ab", single(1)}, ...
%!    {uint8([97 98]), "ab", {"ab"}, [], 97, "a", cell(1, 0), false}};
%!   ## Long texts with zeros and rows past the 16-byte field.
%!   {{[repmat("x", 1, 20) char(0) "tail"], repmat("x", 1, 20), [repmat("y", 2, 12)], [repmat("y", 1, 24) char(0)]}, ...
%!    {repmat("x", 1, 20), repmat("y", 1, 24), [repmat("x", 1, 20) char(0)], repmat("y", 2, 12), repmat("x", 1, 16)}}
%! };

## Calls NAME.oct and NAME.mex with the same inputs and nout outputs; both
## must print the same console lines and return equal outputs, of the same
## classes and shapes. Returns the .oct's console lines and outputs.
## With nout 0, the output is the one the call leaves in ans.
%!function [lines, out] = both (name, nout, varargin)
%!  out = cell (1, nout);
%!  mex_out = cell (1, nout);
%!  if (nout == 0)
%!    lines = evalc ("feval (name, varargin{:}); out = {ans};");
%!    mex_lines = evalc ("feval ([name '_mex'], varargin{:}); mex_out = {ans};");
%!  else
%!    lines = evalc ("[out{:}] = feval (name, varargin{:});");
%!    mex_lines = evalc ("[mex_out{:}] = feval ([name '_mex'], varargin{:});");
%!  endif
%!  assert (lines, mex_lines);
%!  assert (cellfun (@class, out, "UniformOutput", false), cellfun (@class, mex_out, "UniformOutput", false));
%!  assert (cellfun (@size, out, "UniformOutput", false), cellfun (@size, mex_out, "UniformOutput", false));
%!  assert (out, mex_out);
%!endfunction

%!test
%! ## The builds are the ones meant: NAME.oct and NAME_mex.mex.
%! [~, ~, ext] = fileparts (which ("qindexText"));
%! assert (ext, ".oct");
%! [~, ~, ext] = fileparts (which ("qindexText_mex"));
%! assert (ext, ".mex");

%!test
%! ## Every in-place text case answers alike in both text lookups and both builds.
%! for k = 1:numel (texts_cases)
%!   [keys, queries] = texts_cases{k}{:};
%!   [lines_ref, r] = both ("qindexTextRef", 1, keys, queries);
%!   [lines_text, t] = both ("qindexText", 1, keys, queries);
%!   assert (t{1}, r{1});
%!   assert (lines_text, lines_ref);
%! endfor

%!test
%! ## What the in-place texts are: every character counts, a zero too, rows
%! ## read down the columns, every empty char array is the empty text, a
%! ## non-char has none. A line shows a text up to its first zero.
%! [lines, r] = both ("qindexText", 1, {["ab" char(0) "cd"], ['ab'; 'cd'], char(zeros(3, 0)), uint8([120 121])}, ...
%!                    {"ab", "acbd", "", ['a'; 'c'; 'b'; 'd'], char(zeros(0, 2)), "xy", ["ab" char(0) "cd"]});
%! assert (r{1}, [NaN; 2; 3; 2; 3; NaN; 1]);
%! assert (lines, "Warn: key ab not found\nWarn: key xy not found\n");
%! [lines, r] = both ("qindexTextRef", 1, {"k", ["k" char(0) "2"], char(zeros(1, 0)), '', ["k" char(0) "2"]}, ...
%!                    {["k" char(0)], ["k" char(0) "2"], "k"});
%! assert (r{1}, [NaN; 2; 1]);
%! assert (lines, "Warn: duplicate key \nWarn: duplicate key k\nWarn: key k not found\n");

%!test
%! ## Console lines name a text up to its first zero, non-ASCII bytes whole.
%! u = char ([195 169]);
%! [lines, r] = both ("qindexTextRef", 1, {u, [u char(0) "x"], [u char(0) "x"]}, {[u "!" char(0) "y"], ['z' char(0); 'w' 'v']});
%! assert (r{1}, [NaN; NaN]);
%! assert (lines, ["Warn: duplicate key " u "\nWarn: key " u "! not found\nWarn: key zw not found\n"]);

%!test
%! ## Random texts, many repeats and misses, of several shapes, answered as
%! ## the model says.
%! rand ("seed", 11);
%! for shape = {[1 2000], [40 50], [0 3]}
%!   keys = randomTexts (shape{1}, 700);
%!   queries = randomTexts ([1500 1], 1000);
%!   [want, wantLines] = textModel (keys, queries);
%!   for name = {"qindexTextRef", "qindexText"}
%!     [lines, r] = both (name{1}, 1, keys, queries);
%!     assert (r, want);
%!     assert (lines, wantLines);
%!   endfor
%! endfor

%!test
%! ## Lines far past one batch of the .oct's console come out whole and in
%! ## order: every duplicate line of the key pass before every not-found line.
%! keys = [arrayfun(@(k) sprintf ("key-%06d", k), 1:4000, "UniformOutput", false), ...
%!         arrayfun(@(k) sprintf ("key-%06d", k), 4000:-1:1, "UniformOutput", false)];
%! queries = arrayfun (@(k) sprintf ("query-%06d", k), 1:6000, "UniformOutput", false);
%! for name = {"qindexTextRef", "qindexText"}
%!   lines = both (name{1}, 1, keys, queries);
%!   expected = [sprintf("Warn: duplicate key key-%06d\n", 4000:-1:1), ...
%!               sprintf("Warn: key query-%06d not found\n", 1:6000)];
%!   assert (lines, expected);
%! endfor
%! lines = both ("qindexNum", 1, int64 ([1:5000, 5000:-1:1]), int64 (1));
%! assert (lines, sprintf ("Warn: duplicate key %d\n", 5000:-1:1));

%!test
%! ## Random words of every accepted class, zeros and repeats among them,
%! ## answered as the model says.
%! rand ("seed", 12);
%! k = int64 (randi ([-300 300], 1, 3000));
%! q = int64 (randi ([-400 400], 30, 100));
%! [lines, r] = both ("qindexNum", 1, k, q);
%! assert (! isempty (lines));
%! calls = {{k, q}, {typecast(k, "uint64"), q}, {k, typecast(q(:), "uint64")}, ...
%!          {double(k), double(q)}, {1:50, [3 4; 5 60]}, {eye(4), 1}, {int64(7), int64(zeros(0, 3))}};
%! for c = calls
%!   [lines, r] = both ("qindexNum", 1, c{1}{:});
%!   [want, wantLines] = numModel (c{1}{:});
%!   assert (r, want);
%!   assert (lines, wantLines);
%! endfor
%! both ("qindexNum", 0, int64 ([1 1]), int64 (1));

%!test
%! ## Tables and work arrays of several MB, which the .oct takes in blocks of
%! ## their own: keys, repeats and misses, and a capacity far above the
%! ## groups, whose rows past them must stay 0.
%! rand ("seed", 14);
%! k = int64 (randi ([-4e5 4e5], 1, 3e5));
%! q = int64 (randi ([-5e5 5e5], 1, 2e5));
%! [lines, r] = both ("qindexNum", 1, k, q);
%! assert (! isempty (lines));
%! [~, out] = both ("qgroupNum", 5, int64 (randi ([-300 300], 1, 5e5)), 4e5);
%! assert (nnz (out{4}), 601);
%! assert (double (sum (out{4})), 5e5);

%!test
%! ## Random groupings, every number of outputs.
%! rand ("seed", 13);
%! x = int64 (randi ([-200 200], 50, 80));
%! d = numel (unique (x));
%! want = groupModel (x, d + 3);
%! for nout = 0:5
%!   [~, out] = both ("qgroupNum", nout, x, d + 3);
%!   assert (out, want(1:max (nout, 1)));
%! endfor
%! [~, out] = both ("qgroupNum", 5, typecast (x(:), "uint64"), d);
%! assert (nnz (out{4}), d);
%! assert (out, groupModel (typecast (x(:), "uint64"), d));
%! calls = {{double(x), 4000}, {zeros(0, 3, "int64"), 3.9}, {int64([4 4 1]), int8(2)}, ...
%!          {int64([4 4 1]), single(2.5)}, {int64([]), -0.5}};
%! for c = calls
%!   [~, out] = both ("qgroupNum", 5, c{1}{:});
%!   assert (out, groupModel (c{1}{:}));
%! endfor

%!test
%! ## Every bad call raises the same identifier in both builds.
%! bad = {
%!   {"qindexTextRef"}, {"qindexTextRef", {"a"}}, {"qindexTextRef", {"a"}, {"a"}, {"a"}}, ...
%!   {"qindexTextRef", "a", {"a"}}, {"qindexTextRef", {"a"}, 1}, {"qindexTextRef", struct(), {}}, ...
%!   {"qindexText"}, {"qindexText", {"a"}}, {"qindexText", {"a"}, {"a"}, {"a"}}, ...
%!   {"qindexText", "a", {"a"}}, {"qindexText", {"a"}, "a"}, ...
%!   {"qindexNum"}, {"qindexNum", int64(1)}, {"qindexNum", int64(1), int64(1), int64(1)}, ...
%!   {"qindexNum", int32(1), int64(1)}, {"qindexNum", "ab", int64(1)}, {"qindexNum", true, int64(1)}, ...
%!   {"qindexNum", single(1), int64(1)}, {"qindexNum", {int64(1)}, int64(1)}, ...
%!   {"qindexNum", sparse([1 0 2]), int64(1)}, {"qindexNum", [1+2i 3], int64(1)}, ...
%!   {"qindexNum", @sin, int64(1)}, {"qindexNum", int64(1), uint32(1)}, {"qindexNum", int64(1), complex(1, 0)}, ...
%!   {"qindexNum", int64(1), struct()}, {"qindexNum", int64(1), sparse(1)}, ...
%!   {"qgroupNum"}, {"qgroupNum", int64(1), 1, 1}, ...
%!   {"qgroupNum", int32([1 2]), 2}, {"qgroupNum", "ab", 2}, {"qgroupNum", sparse([1 2]), 2}, ...
%!   {"qgroupNum", [1+2i 3], 2}, {"qgroupNum", int64(1), [1 2]}, {"qgroupNum", int64(1), []}, ...
%!   {"qgroupNum", int64(1), "5"}, {"qgroupNum", int64(1), true}, {"qgroupNum", int64(1), 1+1i}, ...
%!   {"qgroupNum", int64(1), NaN}, {"qgroupNum", int64(1), -1}, {"qgroupNum", int64(1), Inf}, ...
%!   {"qgroupNum", int64(1), 2^64}, {"qgroupNum", int64(1), 2^63}, ...
%!   {"qgroupNum", int64([1 2 3]), 2}, {"qgroupNum", int64(0), 0}};
%! for k = 1:numel (bad)
%!   [name, args] = deal (bad{k}{1}, bad{k}(2:end));
%!   id = errorId (name, args{:});
%!   assert (strncmp (id, [name ":"], numel (name) + 1), "%s raised '%s'", name, id);
%!   assert (errorId ([name "_mex"], args{:}), id);
%! endfor
%! ## Too many outputs, which errorId cannot ask for: every lookup.
%! for name = setdiff (qindexFunctions (), {"qgroupNum", "qunique"})
%!   args = {{"a"}, {"a"}};
%!   if (strcmp (name{1}, "qindexNum")) args = {int64(1), int64(1)}; endif
%!   for build = {name{1}, [name{1} "_mex"]}
%!     try
%!       [a, b, c] = feval (build{1}, args{:});
%!       error ("no error from %s", build{1});
%!     catch err
%!       assert (err.identifier, [name{1} ":tooManyOutputs"]);
%!     end_try_catch
%!   endfor
%! endfor
%! for build = {"qgroupNum", "qgroupNum_mex"}
%!   try
%!     [a, b, c, d, e, f] = feval (build{1}, int64 (1), 1);
%!     error ("no error from %s", build{1});
%!   catch err
%!     assert (err.identifier, "qgroupNum:tooManyOutputs");
%!   end_try_catch
%! endfor
%! for build = {"qunique", "qunique_mex"}
%!   try
%!     [a, b, c, d] = feval (build{1}, [1 2]);
%!     error ("no error from %s", build{1});
%!   catch err
%!     assert (err.identifier, "qunique:tooManyOutputs");
%!   end_try_catch
%! endfor

%!test
%! ## A call ended by an error leaves nothing allocated: the .oct's entry
%! ## array and key table for 200000 values, filled and then abandoned by
%! ## the capacity error, do not pile up over repeated calls.
%! x = int64 (1:2e5 + 1);
%! for k = 1:3
%!   assert (errorId ("qgroupNum", x, 2e5), "qgroupNum:capacityTooSmall");
%! endfor
%! before = residentKb ();
%! for k = 1:20
%!   assert (errorId ("qgroupNum", x, 2e5), "qgroupNum:capacityTooSmall");
%! endfor
%! ## Every leaked call would keep its 14 MB of entries, and its table.
%! assert (residentKb () - before < 100e3, true);

%!test
%! ## The new forms answer alike in both builds: the option 'quiet',
%! ## positions, qgroupNum without capacity, and double keys named by value.
%! rand ("seed", 15);
%! keys = randomTexts ([1 3000], 900);
%! queries = randomTexts ([40 50], 1200);
%! for name = {"qindexTextRef", "qindexText"}
%!   [lines, out] = both (name{1}, 2, keys, queries);
%!   assert (! isempty (lines));
%!   [quiet_lines, quiet_out] = both (name{1}, 2, keys, queries, "QUIET");
%!   assert (quiet_lines, "");
%!   assert (quiet_out, out);
%!   both (name{1}, 2, {'C003', 'C001', 'C002', 'C001', 'C004'}, {'C004'});
%! endfor
%! k = int64 (randi ([-300 300], 1, 3000));
%! q = int64 (randi ([-400 400], 30, 100));
%! [lines, out] = both ("qindexNum", 2, k, q);
%! [quiet_lines, quiet_out] = both ("qindexNum", 2, k, q, "quiet");
%! assert (quiet_lines, "");
%! assert (quiet_out, out);
%! x = [randi(50, 1, 500) / 8, -0, -0, NaN, NaN, -NaN, -NaN, NA, NA, Inf, Inf, 1e300, 1e300];
%! [lines, out] = both ("qindexNum", 2, x, x);
%! assert (! isempty (strfind (lines, "Warn: duplicate key NaN(0x7ff840f440000000)\n")));
%! for nout = 0:5
%!   both ("qgroupNum", nout, int64 (randi ([-20 20], 1, 300)));
%! endfor
%! both ("qgroupNum", 5, zeros (0, 3, "int64"));
%! bad = {{"qindexTextRef", {"a"}, {"a"}, "loud"}, {"qindexTextRef", {"a"}, {"a"}, 1}, ...
%!        {"qindexText", {"a"}, {"a"}, ["ab"; "cd"]}, {"qindexText", {"a"}, {"a"}, "quiet", 1}, ...
%!        {"qindexNum", int64(1), int64(1), "Quiet!"}, {"qindexNum", int64(1), int64(1), int64(1)}, ...
%!        {"qgroupNum", int64([1 2 3]), 2}, {"qgroupNum", int64(1), 2^63}};
%! for k = 1:numel (bad)
%!   [name, args] = deal (bad{k}{1}, bad{k}(2:end));
%!   id = errorId (name, args{:});
%!   assert (strncmp (id, [name ":"], numel (name) + 1), "%s raised '%s'", name, id);
%!   assert (errorId ([name "_mex"], args{:}), id);
%! endfor

%!test
%! ## qismember: every class by elements and by rows, an integer class
%! ## against double, and the texts the .oct reads in place.
%! rand ("seed", 7);
%! for c = {"double", "single", "int8", "uint16", "int32", "int64", "uint64", "logical", "char"}
%!   a = cast (randi (20, 30, 4), c{1});
%!   s = cast (randi (20, 50, 4), c{1});
%!   both ("qismember", 2, a, s);
%!   both ("qismember", 2, a, s, "rows");
%!   both ("qismember", 1, s, a);
%! endfor
%! both ("qismember", 2, int32 (randi (9, 1, 100)), randi (9, 1, 50) / 2);
%! both ("qismember", 2, randi (9, 3, 5, 2) / 2, uint8 (randi (9, 1, 50)));
%! both ("qismember", 2, zeros (0, 3), [1 2 3]);
%! both ("qismember", 2, "fig", {"apple", "fig"});
%! for k = 1:numel (texts_cases)
%!   [a, s] = deal (texts_cases{k}{:});
%!   if (all (cellfun (@ischar, a)) && all (cellfun (@ischar, s)))
%!     both ("qismember", 2, a, s);
%!     both ("qismember", 2, s, a);
%!   else
%!     assert (errorId ("qismember", a, s), "qismember:cellNotTexts");
%!     assert (errorId ("qismember_mex", a, s), "qismember:cellNotTexts");
%!   endif
%! endfor

%!test
%! ## qunique alike in both builds: every class, rows, texts, both orders,
%! ## sizes on one thread and on several, empty inputs and its errors.
%! rand ("seed", 17);
%! v = randi ([-30 30], 1, 2e5);
%! inputs = {v*0.5, single(v), int8(v), uint16(abs(v)), int64(v), v>0, char(abs(v)+65), ...
%!           [v(1:100); v(101:200)]', num2cell(char(abs(v(1:500))+97)), zeros(0, 3), [], {}};
%! for k = 1:numel (inputs)
%!   for options = {{}, {"stable"}, {"rows"}, {"rows", "Stable"}}
%!     if (any (strcmp (options{1}, "rows")) && (iscell (inputs{k}) || ndims (inputs{k}) > 2))
%!       continue;
%!     endif
%!     [~, out] = both ("qunique", 3, inputs{k}, options{1}{:});
%!   endfor
%! endfor
%! bad = {{"qunique"}, {"qunique", [1 2], "last"}, {"qunique", [1 2], "sorted", "stable"}, ...
%!        {"qunique", {"a", 1}}, {"qunique", ones(2, 2, 2), "rows"}, {"qunique", struct()}, ...
%!        {"qunique", sparse([1 2])}, {"qunique", [1 2], 1}};
%! for k = 1:numel (bad)
%!   [name, args] = deal (bad{k}{1}, bad{k}(2:end));
%!   id = errorId (name, args{:});
%!   assert (strncmp (id, "qunique:", 8), "qunique raised '%s'", id);
%!   assert (errorId ("qunique_mex", args{:}), id);
%! endfor
