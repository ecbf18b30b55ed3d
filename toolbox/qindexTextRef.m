%QINDEXTEXTREF  Faster ismember for texts of any length: ordinals and positions of queries.
%   ORDINALS = QINDEXTEXTREF(KEYS, QUERIES) finds every text of QUERIES among
%   the texts of KEYS and returns the ordinal of the equal key, or NaN when
%   no key equals it. [ORDINALS, POSITIONS] = QINDEXTEXTREF(KEYS, QUERIES)
%   also returns where that key stands in KEYS. Ordinals count the distinct
%   keys, so they differ from positions once a key repeats: use POSITIONS,
%   not ORDINALS, to index KEYS.
%     keys = {'C003', 'C001', 'C002', 'C001', 'C004'};
%     [ord, pos] = qindexTextRef(keys, {'C004', 'C001'})
%     % Warn: duplicate key C001
%     % ord = [4; 2]    C004 is the 4th distinct key, C001 the 2nd
%     % pos = [5; 2]    keys(pos) is {'C004', 'C001'}, the matched keys
%
%   A hash table of the keys is built afresh in every call, so a call costs
%   time in proportion to the number of keys and queries. Keys are held by
%   reference, so texts of any length count whole. For keys of at most 15
%   bytes QINDEXTEXT gives the same answers and holds them more compactly.
%
%   QINDEXTEXTREF(KEYS, QUERIES, 'quiet') prints no console lines and gives
%   the same answers. Any other third argument is an error.
%
%   Inputs
%     KEYS     cell array of texts (char arrays), any shape, possibly empty.
%              In MATLAB a string array is taken too (read as cellstr(KEYS)),
%              and a cell element that is a string scalar is read as its
%              text.
%     QUERIES  cell array of texts, any shape, possibly empty; in MATLAB also
%              a string array, as KEYS.
%   Elements are read in column-major order. Texts are equal when all their
%   bytes are equal: case, spaces and every other byte count, a zero
%   character too (['a' char(0) 'b'] is neither 'a' nor ['a' char(0) 'c']),
%   and the empty text is a key like any other. In MATLAB a non-ASCII text
%   is compared as its UTF-8 bytes.
%
%   Outputs
%     ORDINALS   double column, one row per query: the ordinal of the equal
%                key, or NaN. An ordinal counts accepted keys, 1-based: a
%                repeated key keeps the ordinal of its first occurrence, and
%                an element without text (an unset cell, or one that holds no
%                char array) takes none. A query element without text is NaN.
%     POSITIONS  double column, one row per query: the 1-based linear index
%                into KEYS of the key the query matched (its first
%                occurrence), so KEYS{POSITIONS(r)} equals QUERIES{r}; NaN for
%                a miss. Computed only when asked for.
%
%   Console lines, one per event: duplicates first in key order, then misses
%   in query order; none with 'quiet'
%     Warn: duplicate key TEXT    for every repeated key
%     Warn: key TEXT not found    for every query text that is not a key
%   A line shows TEXT up to its first zero character. A query element
%   without text prints nothing.
%
%   Ctrl-C stops a call of the .oct build, the one Octave loads from the
%   toolbox folder, within a few milliseconds, on one thread or many: no
%   output is assigned, and Octave reports the interrupt as it does for its
%   own functions. A .mex build (MATLAB, or Octave with the .mex alone) has
%   no interrupt check and runs the call to its end.
%
%   Errors (identifiers). Each message says what the call received and what
%   to do, e.g. "Keys must be a cell array of texts; got a 2x5 char array.
%   Use cellstr(keys)."
%     qindexTextRef:notEnoughInputs  fewer than two inputs
%     qindexTextRef:tooManyInputs    more than three inputs
%     qindexTextRef:badOption        a third input other than 'quiet'
%     qindexTextRef:tooManyOutputs   more than two outputs requested
%     qindexTextRef:keysNotCell      keys are not a cell array (nor, in
%                                    MATLAB, a string array)
%     qindexTextRef:queriesNotCell   queries are not a cell array (nor a
%                                    string array)
%     qindexTextRef:tooManyKeys      2^32 or more key elements
%     qindexTextRef:outOfMemory      the host's allocator gave the key table
%                                    no memory
%     qindexTextRef:noPlugin         no plug-in built for this host in this
%                                    folder (run qindex_build there)
%
%   Example
%     ordinals = qindexTextRef({'apple', 'pear', 'apple', 'fig'}, {'fig', 'apple', 'kiwi'})
%     % Warn: duplicate key apple
%     % Warn: key kiwi not found
%     % ordinals = [3; 1; NaN]
%     ordinals = qindexTextRef({'apple', 'pear', 'apple', 'fig'}, {'fig', 'kiwi'}, 'quiet')
%     % ordinals = [3; NaN], and nothing printed
%
%   See also QINDEXTEXT, QINDEXNUM, ISMEMBER.

function varargout = qindexTextRef(varargin) %#ok<STOUT,INUSD>
% Runs only where no compiled qindexTextRef stands beside this file.
qindexNoPlugin('qindexTextRef');

%!test
%! [out, r] = evalc ('qindexTextRef ({''apple'', ''pear'', ''apple'', ''fig''}, {''fig'', ''apple'', ''kiwi''})');
%! assert (r, [3; 1; NaN]);
%! assert (out, sprintf ('Warn: duplicate key apple\nWarn: key kiwi not found\n'));

%!test
%! % Ordinals count distinct keys: the opening example.
%! keys = {'C003', 'C001', 'C002', 'C001', 'C004'};
%! [out, ord] = evalc ('qindexTextRef (keys, {''C004'', ''C001''})');
%! assert (ord, [4; 2]);
%! assert (out, sprintf ('Warn: duplicate key C001\n'));

%!test
%! % Elements without text take no ordinal and print nothing; case counts.
%! keys = {'a', [], 'b', 7, 'A'};
%! [out, r] = evalc ('qindexTextRef (keys, {''b'', 3, ''A'', ''a''})');
%! assert (r, [2; NaN; 3; 1]);
%! assert (out, '');

%!test
%! % Long keys count whole: a shared 20-character start does not make them equal.
%! long = repmat ('x', 1, 20);
%! [out, r] = evalc ('qindexTextRef ({[long ''1''], [long ''2'']}, {[long ''2''], long})');
%! assert (r, [2; NaN]);
%! assert (out, sprintf ('Warn: key %s not found\n', long));

%!test
%! % Positions index KEYS; ordinals count distinct keys. 'quiet' prints nothing.
%! keys = {'C003', 'C001', 'C002', 'C001', 'C004'};
%! [out, ord, pos] = evalc ('qindexTextRef (keys, {''C004'', ''C001'', ''C999''})');
%! assert (ord, [4; 2; NaN]);
%! assert (pos, [5; 2; NaN]);
%! assert (out, sprintf ('Warn: duplicate key C001\nWarn: key C999 not found\n'));
%! [out, ord2, pos2] = evalc ('qindexTextRef (keys, {''C004'', ''C001'', ''C999''}, ''quiet'')');
%! assert (out, '');
%! assert ({ord2, pos2}, {ord, pos});

%!error id=qindexTextRef:badOption qindexTextRef ({'a'}, {'a'}, 'loud')
%!error id=qindexTextRef:notEnoughInputs qindexTextRef ({'a'})
%!error id=qindexTextRef:tooManyOutputs [a, b, c] = qindexTextRef ({'a'}, {'a'})
%!error id=qindexTextRef:keysNotCell qindexTextRef ('a', {'a'})
%!error id=qindexTextRef:queriesNotCell qindexTextRef ({'a'}, 'a')

%!test
%! % Every character counts, a zero too; a line shows a text up to its first zero.
%! [out, r] = evalc ("qindexTextRef ({['a' char(0) 'b'], 'a'}, {'a', ['a' char(0) 'c']})");
%! assert (r, [2; NaN]);
%! assert (out, "Warn: key a not found\n");
