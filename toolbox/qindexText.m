%QINDEXTEXT  Faster ismember for texts of at most 15 bytes: ordinals and positions of queries.
%   ORDINALS = QINDEXTEXT(KEYS, QUERIES) finds every text of QUERIES among
%   the texts of KEYS and returns the ordinal of the equal key, or NaN when
%   no key equals it. [ORDINALS, POSITIONS] = QINDEXTEXT(KEYS, QUERIES) also
%   returns where that key stands in KEYS. Ordinals count the distinct keys,
%   so they differ from positions once a key repeats: use POSITIONS, not
%   ORDINALS, to index KEYS.
%     keys = {'C003', 'C001', 'C002', 'C001', 'C004'};
%     [ord, pos] = qindexText(keys, {'C004', 'C001'})
%     % Warn: duplicate key C001
%     % ord = [4; 2]    C004 is the 4th distinct key, C001 the 2nd
%     % pos = [5; 2]    keys(pos) is {'C004', 'C001'}, the matched keys
%
%   QINDEXTEXT answers the calls of QINDEXTEXTREF alike, with the same
%   ordinals, positions, console lines and rules for elements without text.
%   It holds its keys differently: each accepted key is copied into a
%   16-byte field of its own table entry, which suits keys of at most 15
%   bytes (codes, tickers, IDs). A hash table of the keys is built afresh in
%   every call, so a call costs time in proportion to the number of keys and
%   queries.
%
%   QINDEXTEXT(KEYS, QUERIES, 'quiet') prints no console lines and gives the
%   same answers. Any other third argument is an error.
%
%   Inputs
%     KEYS     cell array of texts (char arrays), any shape, possibly empty;
%              at most 2^31 - 1 elements. In MATLAB a string array is taken
%              too (read as cellstr(KEYS)), and a cell element that is a
%              string scalar is read as its text.
%     QUERIES  cell array of texts, any shape, possibly empty; in MATLAB also
%              a string array, as KEYS.
%   Elements are read in column-major order. Texts are equal when all their
%   bytes are equal: case, spaces and every other byte count, a zero
%   character too (['a' char(0) 'b'] is neither 'a' nor ['a' char(0) 'c']).
%   In MATLAB a non-ASCII text is compared as its UTF-8 bytes.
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
%   The 15-byte rule: a key of at most 15 bytes (bytes, not characters: a
%   non-ASCII character takes two or more) is held whole in its field. A
%   longer key leaves only its first 16 bytes there and is indexed by its
%   whole text instead, so every key counts whole, whatever its length.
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
%     qindexText:notEnoughInputs  fewer than two inputs
%     qindexText:tooManyInputs    more than three inputs
%     qindexText:badOption        a third input other than 'quiet'
%     qindexText:tooManyOutputs   more than two outputs requested
%     qindexText:keysNotCell      keys are not a cell array (nor, in MATLAB,
%                                 a string array)
%     qindexText:queriesNotCell   queries are not a cell array (nor a string
%                                 array)
%     qindexText:tooManyKeys      2^31 or more key elements
%     qindexText:outOfMemory      the key table cannot get memory
%     qindexText:noPlugin         no plug-in built for this host in this
%                                 folder (run qindex_build there)
%
%   Example
%     ordinals = qindexText({'a', 'b', 'a', 'c'}, {'c', 'a', 'x'})
%     % Warn: duplicate key a
%     % Warn: key x not found
%     % ordinals = [3; 1; NaN]
%
%   See also QINDEXTEXTREF, QINDEXNUM, ISMEMBER.

function varargout = qindexText(varargin) %#ok<STOUT,INUSD>
% Runs only where no compiled qindexText stands beside this file.
qindexNoPlugin('qindexText');

%!test
%! [out, r] = evalc ('qindexText ({''a'', ''b'', ''a'', ''c''}, {''c'', ''a'', ''x''})');
%! assert (r, [3; 1; NaN]);
%! assert (out, sprintf ('Warn: duplicate key a\nWarn: key x not found\n'));

%!test
%! % Ordinals count distinct keys: the opening example.
%! keys = {'C003', 'C001', 'C002', 'C001', 'C004'};
%! [out, ord] = evalc ('qindexText (keys, {''C004'', ''C001''})');
%! assert (ord, [4; 2]);
%! assert (out, sprintf ('Warn: duplicate key C001\n'));

%!test
%! % Keys on both sides of the 16-byte field: 15 bytes, 16 bytes, and two
%! % 17-byte keys sharing their first 16 bytes.
%! k15 = repmat ('a', 1, 15);
%! k16 = repmat ('b', 1, 16);
%! [out, r] = evalc ('qindexText ({k15, k16, [k16 ''1''], [k16 ''2'']}, {[k16 ''2''], k16, k15, [k16 ''1''], k16(1:15)})');
%! assert (r, [4; 2; 1; 3; NaN]);
%! assert (out, sprintf ('Warn: key %s not found\n', k16(1:15)));

%!test
%! % A repeated long key is a duplicate only when the whole text repeats.
%! long = repmat ('z', 1, 24);
%! [out, r] = evalc ('qindexText ({long, [long ''!''], long}, {long})');
%! assert (r, 1);
%! assert (out, sprintf ('Warn: duplicate key %s\n', long));

%!test
%! % Positions index KEYS; ordinals count distinct keys. 'quiet' prints nothing.
%! keys = {'C003', 'C001', 'C002', 'C001', 'C004'};
%! [out, ord, pos] = evalc ('qindexText (keys, {''C004'', ''C001'', ''C999''})');
%! assert (ord, [4; 2; NaN]);
%! assert (pos, [5; 2; NaN]);
%! assert (out, sprintf ('Warn: duplicate key C001\nWarn: key C999 not found\n'));
%! [out, ord2, pos2] = evalc ('qindexText (keys, {''C004'', ''C001'', ''C999''}, ''quiet'')');
%! assert (out, '');
%! assert ({ord2, pos2}, {ord, pos});

%!error id=qindexText:badOption qindexText ({'a'}, {'a'}, 'loud')
%!error id=qindexText:notEnoughInputs qindexText ()
%!error id=qindexText:tooManyInputs qindexText ({'a'}, {'a'}, 'quiet', {'a'})
%!error id=qindexText:keysNotCell qindexText (int64 (1), {'a'})
%!error id=qindexText:queriesNotCell qindexText ({'a'}, "a")

%!test
%! % Every character counts, a zero too; a line shows a text up to its first zero.
%! [out, r] = evalc ("qindexText ({['a' char(0) 'b'], 'a'}, {'a', ['a' char(0) 'c']})");
%! assert (r, [2; NaN]);
%! assert (out, "Warn: key a not found\n");
