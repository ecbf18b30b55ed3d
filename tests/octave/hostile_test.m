## Hostile calls of every plug-in in GNU Octave, as one table. Every row
## must either answer as the plain models of support/ say, console lines
## included, or raise its identified error; after every row the session must
## still answer a plain call right. Wrong argument counts and classes, texts
## with any bytes and of the lengths around the 16-byte field, empty arrays
## of every shape, and capacities at and beyond every edge.

## One row: the function, the number of outputs, the inputs, and either the
## error identifier the call must raise or a model of its outputs and console
## lines: [outputs, console] = model (args{:}).
%!function r = row (f, nout, args, expected)
%!  r = struct ("f", f, "nout", nout, "args", {args}, "expected", {expected});
%!endfunction

## Makes one row's call; returns "" when it did what the row says, or why not.
%!function why = failsRow (r)
%!  why = "";
%!  outputs = cell (1, r.nout);
%!  try
%!    if (r.nout == 0)
%!      ## No output asked for: the first one still lands in ans.
%!      console = evalc ("r.f (r.args{:});");
%!      outputs = {ans};
%!    else
%!      console = evalc ("[outputs{1:r.nout}] = r.f (r.args{:});");
%!    endif
%!  catch err
%!    if (! ischar (r.expected))
%!      why = sprintf ("raised %s: %s", err.identifier, err.message);
%!    elseif (! strcmp (err.identifier, r.expected))
%!      why = sprintf ("raised '%s' instead of '%s'", err.identifier, r.expected);
%!    endif
%!    return;
%!  end_try_catch
%!  if (ischar (r.expected))
%!    why = sprintf ("answered instead of raising %s", r.expected);
%!    return;
%!  endif
%!  [want, wantConsole] = r.expected (r.args{:});
%!  for k = 1:max (r.nout, 1)
%!    if (k > numel (outputs) || ! isequaln (outputs{k}, want{k}) ...
%!        || ! strcmp (class (outputs{k}), class (want{k})))
%!      why = sprintf ("output %d differs from the model", k);
%!      return;
%!    endif
%!  endfor
%!  if (! strcmp (console, wantConsole))
%!    why = sprintf ("console '%s' instead of '%s'", console, wantConsole);
%!  endif
%!endfunction

## qismember's outputs as its model gives them, with no console line.
%!function [out, console] = memberOutputs (varargin)
%!  [tf, loc] = memberModel (varargin{:});
%!  out = {logical(tf), loc};
%!  console = "";
%!endfunction

## qunique's outputs as uniqueModel (support/) gives them, and no console
## line, for the options of a call.
%!function [out, console] = uniqueRowModel (a, varargin)
%!  out = cell (1, 3);
%!  [out{:}] = uniqueModel (a, any (strcmpi (varargin, "stable")), any (strcmpi (varargin, "rows")));
%!  console = "";
%!endfunction

## Every row, then a plain call of every function.
%!function rows = hostileRows ()
%!  rows = {};
%!  st = struct ("a", 1);
%!  fh = @sin;
%!  nested = {{"a"}};
%!  twoRows = ["ab"; "cd"];
%!  ## Running out of memory raises the function's own error in both builds:
%!  ## the .oct takes its memory itself, and the .mex asks the system for a
%!  ## large block before the host (whose mxCalloc would raise an error
%!  ## without an identifier) is asked.
%!  hostOutOfMemory = "qgroupNum:outOfMemory";
%!  ## Inputs of every wrong class, for each input of every function.
%!  notCells = {st, fh, true, sparse(1), 1i, "abc", twoRows, int64(1), single(1), []};
%!  notWords = {st, fh, true, sparse(1), 1i, "ab", twoRows, {int64(1)}, nested, int32(1), ...
%!              single(1), uint8(1)};
%!  ## Texts of every kind: lengths 0, 15, 16, 17 and 1000; prefixes and
%!  ## extensions of the long ones; '%' signs; non-ASCII and malformed UTF-8;
%!  ## embedded zeros; a multi-row char array.
%!  k15 = repmat ("f", 1, 15);
%!  k16 = [k15, "g"];
%!  k17 = [k16, "h"];
%!  k1000 = repmat ("0123456789", 1, 100);
%!  k1000b = [k1000(1:999), "x"];
%!  texts = {"", k15, k16, k17, k1000, k1000b, k1000(1:16), k1000(1:15), ...
%!           "%s", "%d%n%s%%", "100%", "été", "日本語", char(200:210), ...
%!           ["ab", char(0), "cd"], ["ab", char(0), "ce"], char([0 65]), "ab", ...
%!           twoRows, "acbd", "a b", "A"};
%!  ## Elements without text.
%!  notText = {st, fh, true, sparse(1), 1i, nested, {}, 97, int8(97), zeros(0, 3)};
%!  ## Empty cells and arrays of every shape.
%!  emptyShapes = {[0 0], [0 3], [3 0], [0 0 2], [1 0 4], [2 3 0]};
%!
%!  for name = {"qindexTextRef", "qindexText"}
%!    f = str2func(name{1});
%!    id = @(reason) [name{1}, ":", reason];
%!    good = {{"a"}, {"a"}};
%!    rows(end+1:end+6) = {row(f, 1, {}, id("notEnoughInputs")), ...
%!                         row(f, 1, {{"a"}}, id("notEnoughInputs")), ...
%!                         row(f, 1, {{"a"}, {"a"}, {"a"}}, id("badOption")), ...
%!                         row(f, 3, good, id("tooManyOutputs")), ...
%!                         row(f, 0, good, @textModel), ...
%!                         row(f, 1, good, @textModel)};
%!    for k = 1:numel (notCells)
%!      rows{end+1} = row(f, 1, {notCells{k}, {"a"}}, id("keysNotCell"));
%!      rows{end+1} = row(f, 1, {{"a"}, notCells{k}}, id("queriesNotCell"));
%!    endfor
%!    ## Every text as a key among the others and as a query alone; then all
%!    ## of them twice as keys, so that every one is also a duplicate.
%!    for k = 1:numel (texts)
%!      rows{end+1} = row(f, 1, {texts, texts(k)}, @textModel);
%!      rows{end+1} = row(f, 1, {texts([1:k-1, k+1:end]), texts(k)}, @textModel);
%!    endfor
%!    rows{end+1} = row(f, 1, {[texts, texts], [texts, {"zz"}]}, @textModel);
%!    ## Elements without text, among keys and queries.
%!    rows{end+1} = row(f, 1, {[notText, {"a"}, notText], [notText, {"a", "b"}]}, @textModel);
%!    withUnset = cell (2, 3);
%!    withUnset{2, 2} = "b";
%!    rows{end+1} = row(f, 1, {withUnset, {"b", "", "c"}}, @textModel);
%!    ## Empty key and query cells of every shape.
%!    for k = 1:numel (emptyShapes)
%!      rows{end+1} = row(f, 1, {cell(emptyShapes{k}), {"a", ""}}, @textModel);
%!      rows{end+1} = row(f, 1, {texts, cell(emptyShapes{k})}, @textModel);
%!    endfor
%!  endfor
%!
%!  f = @qindexNum;
%!  w = int64 ([5 0 7 5 -1 intmin("int64") intmin("int64") intmax("int64") -1]);
%!  rows(end+1:end+5) = {row(f, 1, {}, "qindexNum:notEnoughInputs"), ...
%!                       row(f, 1, {w}, "qindexNum:notEnoughInputs"), ...
%!                       row(f, 1, {w, w, w}, "qindexNum:badOption"), ...
%!                       row(f, 3, {w, w}, "qindexNum:tooManyOutputs"), ...
%!                       row(f, 0, {w, w}, @numModel)};
%!  for k = 1:numel (notWords)
%!    rows{end+1} = row(f, 1, {notWords{k}, w}, "qindexNum:keysNotInt64");
%!    rows{end+1} = row(f, 1, {w, notWords{k}}, "qindexNum:queriesNotInt64");
%!  endfor
%!  u = [uint64(0), intmax("uint64"), intmax("uint64"), uint64(2)^63, 1, 1, 0];
%!  x = [0, -0, -0, NaN, NaN, Inf, -Inf, 1, 1, realmin, -realmax];
%!  rows(end+1:end+6) = {row(f, 1, {w, [w, int64([0 3 7])]}, @numModel), ...
%!                       row(f, 1, {u, [u, uint64([5 9])]}, @numModel), ...
%!                       row(f, 1, {x, [x, 2, 0]}, @numModel), ...
%!                       row(f, 1, {w, u}, @numModel), ...
%!                       row(f, 1, {reshape(w(1:8), 2, 2, 2), w'}, @numModel), ...
%!                       row(f, 1, {zeros(1, 50, "int64"), int64([0 0])}, @numModel)};
%!  for k = 1:numel (emptyShapes)
%!    rows{end+1} = row(f, 1, {zeros(emptyShapes{k}, "int64"), w}, @numModel);
%!    rows{end+1} = row(f, 1, {w, zeros(emptyShapes{k}, "uint64")}, @numModel);
%!    rows{end+1} = row(f, 1, {zeros(emptyShapes{k}), zeros(emptyShapes{k})}, @numModel);
%!  endfor
%!
%!  f = @qgroupNum;
%!  v = int64 ([5 7 5 0 -1 7 5 intmin("int64")]);
%!  rows(end+1:end+4) = {row(f, 1, {}, "qgroupNum:notEnoughInputs"), ...
%!                       row(f, 5, {v}, @groupModel), ...
%!                       row(f, 1, {v, 8, 8}, "qgroupNum:tooManyInputs"), ...
%!                       row(f, 6, {v, 8}, "qgroupNum:tooManyOutputs")};
%!  for nout = 0:5
%!    rows{end+1} = row(f, nout, {v, 8}, @groupModel);
%!  endfor
%!  for k = 1:numel (notWords)
%!    rows{end+1} = row(f, 5, {notWords{k}, 8}, "qgroupNum:valuesNotInt64");
%!  endfor
%!  notScalars = {st, fh, true, sparse(1), 1i, "5", twoRows, {8}, nested, [], [8 8], ...
%!                zeros(1, 1, 0)};
%!  for k = 1:numel (notScalars)
%!    rows{end+1} = row(f, 5, {v, notScalars{k}}, "qgroupNum:capacityNotScalar");
%!  endfor
%!  ## Capacities at and beyond every edge, for eight values in five groups
%!  ## and for none. A capacity is read as a double, so intmax ("uint64")
%!  ## is 2^64 and out of range.
%!  d = 5;
%!  capacities = {NaN, "qgroupNum:badCapacity", "qgroupNum:badCapacity"; ...
%!                -1, "qgroupNum:badCapacity", "qgroupNum:badCapacity"; ...
%!                -Inf, "qgroupNum:badCapacity", "qgroupNum:badCapacity"; ...
%!                Inf, "qgroupNum:badCapacity", "qgroupNum:badCapacity"; ...
%!                -0.5, "qgroupNum:capacityTooSmall", @groupModel; ...
%!                0, "qgroupNum:capacityTooSmall", @groupModel; ...
%!                d - 1, "qgroupNum:capacityTooSmall", @groupModel; ...
%!                d - 0.5, "qgroupNum:capacityTooSmall", @groupModel; ...
%!                d, @groupModel, @groupModel; ...
%!                d + 0.9, @groupModel, @groupModel; ...
%!                int8(d + 1), @groupModel, @groupModel; ...
%!                single(d + 2), @groupModel, @groupModel; ...
%!                1000, @groupModel, @groupModel; ...
%!                2^53, hostOutOfMemory, hostOutOfMemory; ...
%!                2^60, "qgroupNum:capacityTooLarge", "qgroupNum:capacityTooLarge"; ...
%!                2^63, "qgroupNum:capacityTooLarge", "qgroupNum:capacityTooLarge"; ...
%!                uint64(2)^63, "qgroupNum:capacityTooLarge", "qgroupNum:capacityTooLarge"; ...
%!                intmax("uint64"), "qgroupNum:badCapacity", "qgroupNum:badCapacity"; ...
%!                2^64, "qgroupNum:badCapacity", "qgroupNum:badCapacity"};
%!  for k = 1:size (capacities, 1)
%!    rows{end+1} = row(f, 5, {v, capacities{k, 1}}, capacities{k, 2});
%!    rows{end+1} = row(f, 5, {int64([]), capacities{k, 1}}, capacities{k, 3});
%!  endfor
%!  u = [uint64(0), intmax("uint64"), 0, 1];
%!  rows(end+1:end+3) = {row(f, 5, {u, 3}, @groupModel), ...
%!                       row(f, 5, {[0, -0, NaN, NaN, 0], 3}, @groupModel), ...
%!                       row(f, 5, {reshape(v, 2, 2, 2), 6}, @groupModel)};
%!  for k = 1:numel (emptyShapes)
%!    rows{end+1} = row(f, 5, {zeros(emptyShapes{k}, "int64"), 0}, @groupModel);
%!    rows{end+1} = row(f, 5, {zeros(emptyShapes{k}, "uint64"), 3}, @groupModel);
%!    rows{end+1} = row(f, 5, {zeros(emptyShapes{k}), 2}, @groupModel);
%!  endfor
%!
%!  f = @qismember;
%!  rows(end+1:end+5) = {row(f, 1, {}, "qismember:notEnoughInputs"), ...
%!                       row(f, 1, {1}, "qismember:notEnoughInputs"), ...
%!                       row(f, 1, {1, 1, 1}, "qismember:badOption"), ...
%!                       row(f, 1, {1, 1, "rows", 1}, "qismember:tooManyInputs"), ...
%!                       row(f, 3, {1, 1}, "qismember:tooManyOutputs")};
%!  others = {st, "qismember:unsupportedClass"; fh, "qismember:unsupportedClass"; ...
%!            sparse(1), "qismember:sparseOrComplex"; 1i, "qismember:sparseOrComplex"; ...
%!            nested, "qismember:classMismatch"; true, "qismember:classMismatch"; ...
%!            single(1), "qismember:classMismatch"; "ab", "qismember:classMismatch"; ...
%!            {"a"}, "qismember:classMismatch"};
%!  for k = 1:size (others, 1)
%!    rows{end+1} = row(f, 2, {others{k, 1}, [1 2]}, others{k, 2});
%!    rows{end+1} = row(f, 2, {[1 2], others{k, 1}}, others{k, 2});
%!  endfor
%!  rows(end+1:end+3) = {row(f, 2, {int8(1), int16(1)}, "qismember:classMismatch"), ...
%!                       row(f, 2, {nested, {"a"}}, "qismember:cellNotTexts"), ...
%!                       row(f, 2, {{"a"}, [notText, {"a"}]}, "qismember:cellNotTexts")};
%!  ## Texts without zero bytes and of one row, which Octave's ismember
%!  ## compares as MATLAB's does, against each other and alone.
%!  plain = texts(cellfun (@(t) size (t, 1) <= 1 && ! any (t(:) == 0), texts));
%!  rows{end+1} = row(f, 2, {plain, [plain, plain]}, @memberOutputs);
%!  for k = 1:numel (plain)
%!    rows{end+1} = row(f, 2, {plain, plain{k}}, @memberOutputs);
%!    rows{end+1} = row(f, 2, {plain{k}, plain}, @memberOutputs);
%!  endfor
%!  ## Numbers of every class against empty arrays of every shape, both ways,
%!  ## and by rows.
%!  for c = {"double", "single", "int8", "uint64", "logical", "char"}
%!    x = cast ([1 0 2 0], c{1});
%!    for k = 1:numel (emptyShapes)
%!      e = cast (zeros (emptyShapes{k}), c{1});
%!      rows{end+1} = row(f, 2, {e, x}, @memberOutputs);
%!      rows{end+1} = row(f, 2, {x, e}, @memberOutputs);
%!    endfor
%!    rows{end+1} = row(f, 2, {reshape(x, 2, 2), x(1:2), "rows"}, @memberOutputs);
%!    rows{end+1} = row(f, 0, {x, x}, @memberOutputs);
%!  endfor
%!  rows{end+1} = row(f, 2, {[NaN -0 Inf], [0 NaN Inf -Inf]}, @memberOutputs);
%!  rows{end+1} = row(f, 2, {int8([-128 127]), [127.5 -128 127 1e300]}, @memberOutputs);
%!  f = @qunique;
%!  x = [3 NaN -0 0 Inf -Inf 3 NaN 1e-300];
%!  rows(end+1:end+4) = {row(f, 1, {}, "qunique:notEnoughInputs"), ...
%!                       row(f, 4, {x}, "qunique:tooManyOutputs"), ...
%!                       row(f, 1, {x, "rows", "stable", "rows"}, "qunique:tooManyInputs"), ...
%!                       row(f, 1, {x, "sorted", "Stable"}, "qunique:conflictingOptions")};
%!  for nout = 0:3
%!    rows{end+1} = row(f, nout, {x}, @uniqueRowModel);
%!  endfor
%!  options = {{"stable"}, {"STABLE"}, {"Sorted"}, {"rows"}, {"stable", "rows"}, {"ROWS", "sorted"}};
%!  for k = 1:numel (options)
%!    rows{end+1} = row(f, 3, [{reshape([x 3 3 NaN], 4, 3)}, options{k}], @uniqueRowModel);
%!  endfor
%!  notOptions = {st, fh, true, 1, {"rows"}, twoRows, "", "row", "stablex", "first", "legacy"};
%!  for k = 1:numel (notOptions)
%!    rows{end+1} = row(f, 1, {x, notOptions{k}}, "qunique:badOption");
%!  endfor
%!  notValues = {st, fh, sparse(1), 1i, [1 2i]};
%!  for k = 1:numel (notValues)
%!    rows{end+1} = row(f, 1, {notValues{k}}, "qunique:unsupportedClass");
%!  endfor
%!  notTextCells = {nested, {int64(1)}, {"a", []}, {"a", 7}, {st}};
%!  for k = 1:numel (notTextCells)
%!    rows{end+1} = row(f, 3, {notTextCells{k}}, "qunique:cellNotTexts");
%!  endfor
%!  rows(end+1:end+2) = {row(f, 1, {zeros(2, 2, 2), "rows"}, "qunique:rowsNotMatrix"), ...
%!                       row(f, 1, {{"a"}, "rows"}, "qunique:rowsNotMatrix")};
%!  ## Texts of one row and without zero characters, which every host reads
%!  ## as Octave's unique compares them.
%!  plain = texts(cellfun (@(t) size (t, 1) <= 1 && ! any (t == 0), texts));
%!  rows(end+1:end+2) = {row(f, 3, {[plain, plain(end:-1:1)]}, @uniqueRowModel), ...
%!                       row(f, 3, {[plain, plain]', "stable"}, @uniqueRowModel)};
%!  for klass = {"single", "int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64", ...
%!               "logical", "char"}
%!    rows{end+1} = row(f, 3, {cast([3 1 3 0 2], klass{1})}, @uniqueRowModel);
%!  endfor
%!  for k = 1:numel (emptyShapes)
%!    rows{end+1} = row(f, 3, {zeros(emptyShapes{k})}, @uniqueRowModel);
%!    rows{end+1} = row(f, 3, {zeros(emptyShapes{k}, "int8"), "stable"}, @uniqueRowModel);
%!    rows{end+1} = row(f, 3, {cell(emptyShapes{k})}, @uniqueRowModel);
%!  endfor
%!endfunction

## Plain calls that must still answer right after any hostile one.
%!function alive ()
%!  assert (qindexTextRef ({"a", "b"}, {"b", "a"}), [2; 1]);
%!  assert (qindexText ({"a", "b"}, {"b", "a"}), [2; 1]);
%!  assert (qindexNum (int64 ([4 9]), int64 ([9 4])), [2; 1]);
%!  assert (qgroupNum (int64 ([4 9 4]), 2), uint64 ([4; 9]));
%!  [tf, loc] = qismember ([9 4], [4 9 4]);
%!  assert ({tf, loc}, {true(1, 2), [2 1]});
%!  assert (qunique ([4 9 4]), [4 9]);
%!endfunction

%!test
%! rows = hostileRows ();
%! failed = {};
%! for k = 1:numel (rows)
%!   why = failsRow (rows{k});
%!   if (! isempty (why))
%!     failed{end+1} = sprintf ("row %d (%s, %d inputs): %s", k, func2str (rows{k}.f), ...
%!                              numel (rows{k}.args), why);
%!   endif
%!   alive ();
%! endfor
%! printf ("hostile rows: %d, failed: %d\n", numel (rows), numel (failed));
%! printf ("  %s\n", strrep (failed, "\n", "\\n"){:});
%! assert (numel (failed), 0);
