%QINDEXNUM  Faster ismember for int64/uint64 keys: ordinals and positions of queries.
%   ORDINALS = QINDEXNUM(KEYS, QUERIES) finds every element of QUERIES among
%   the elements of KEYS and returns the ordinal of the equal key, or NaN
%   when no key equals it. [ORDINALS, POSITIONS] = QINDEXNUM(KEYS, QUERIES)
%   also returns where that key stands in KEYS. Ordinals count the distinct
%   nonzero keys, so they differ from positions once a key repeats: use
%   POSITIONS, not ORDINALS, to index KEYS.
%     ids = int64([1001 1002 1002 1003]);
%     [ord, pos] = qindexNum(ids, int64([1003 1002]))
%     % Warn: duplicate key 1002
%     % ord = [3; 2]    1003 is the 3rd distinct key, 1002 the 2nd
%     % pos = [4; 2]    ids(pos) is [1003 1002], the matched keys
%   Keys and queries are compared as 8-byte patterns, so give both one
%   class: qindexNum(int64(ids), double(ids)) answers NaN for every query,
%   since the double 1002 is another 8-byte pattern than the int64 1002.
%   Convert both first, e.g. qindexNum(int64(keys), int64(queries)).
%
%   A hash table of the keys is built afresh in every call, so a call costs
%   time in proportion to the number of keys and queries.
%
%   QINDEXNUM(KEYS, QUERIES, 'quiet') prints no console lines and gives the
%   same answers. Any other third argument is an error.
%
%   Inputs
%     KEYS     int64 or uint64 array of any shape, possibly empty. A double
%              array is taken too and read as its raw 8-byte words (so 1 is
%              the word 4607182418800017408, and -0 is a key while 0 is not).
%     QUERIES  an array of the same kinds, any shape, possibly empty.
%   Elements are read in column-major order.
%
%   Outputs
%     ORDINALS   double column, one row per query: the ordinal of the equal
%                key, or NaN. An ordinal counts accepted keys, 1-based: a key
%                of value 0 is skipped and takes none, and a repeated key
%                keeps the ordinal of its first occurrence. A query 0 is
%                always NaN.
%     POSITIONS  double column, one row per query: the 1-based linear index
%                into KEYS of the key the query matched (its first
%                occurrence), so KEYS(POSITIONS(r)) equals QUERIES(r); NaN for
%                a miss. Computed only when asked for.
%
%   Keys are equal when their 8 bytes are equal; signedness plays no part, so
%   int64(-1) and intmax('uint64') are the same key.
%
%   Console lines
%     Warn: duplicate key VALUE   for every repeated key, in key order; none
%                                 with 'quiet'. VALUE is written as a user
%                                 reads it: signed for int64 keys, unsigned
%                                 for uint64 keys, and for double keys as the
%                                 number (1, 2.5, -0, NaN, Inf). A query that
%                                 is not a key prints nothing.
%
%   Ctrl-C stops a call of the .oct build, the one Octave loads from the
%   toolbox folder, within a few milliseconds, on one thread or many: no
%   output is assigned, and Octave reports the interrupt as it does for its
%   own functions. A .mex build (MATLAB, or Octave with the .mex alone) has
%   no interrupt check and runs the call to its end.
%
%   Errors (identifiers). Each message says what the call received and what
%   to do, e.g. "Keys must be a real int64 or uint64 array; got a 1x3 int32
%   array. Use int64(keys)."
%     qindexNum:notEnoughInputs   fewer than two inputs
%     qindexNum:tooManyInputs     more than three inputs
%     qindexNum:badOption         a third input other than 'quiet'
%     qindexNum:tooManyOutputs    more than two outputs requested
%     qindexNum:keysNotInt64      keys are not a full real int64, uint64 or
%                                 double array (int32, char, logical, single,
%                                 cell, sparse, complex, ...)
%     qindexNum:queriesNotInt64   queries are not such an array
%     qindexNum:tooManyKeys       2^32 or more key elements
%     qindexNum:outOfMemory       the key table cannot get memory
%     qindexNum:noPlugin          no plug-in built for this host in this
%                                 folder (run qindex_build there)
%
%   Example
%     ordinals = qindexNum(int64([5 0 7 5 7 7]), int64([7 0 5 9]))
%     % Warn: duplicate key 5
%     % Warn: duplicate key 7
%     % Warn: duplicate key 7
%     % ordinals = [2; NaN; 1; NaN]
%
%   See also QGROUPNUM, QINDEXTEXT, QINDEXTEXTREF, ISMEMBER.

function varargout = qindexNum(varargin) %#ok<STOUT,INUSD>
% Runs only where no compiled qindexNum stands beside this file.
qindexNoPlugin('qindexNum');

%!test
%! [out, r] = evalc ('qindexNum (int64 ([5 0 7 5 7 7]), int64 ([7 0 5 9]))');
%! assert (r, [2; NaN; 1; NaN]);
%! assert (out, sprintf ('Warn: duplicate key 5\nWarn: duplicate key 7\nWarn: duplicate key 7\n'));

%!test
%! % The opening example: ordinals count distinct keys, and a double query
%! % is another 8-byte pattern than the int64 key of the same value.
%! ids = int64 ([1001 1002 1002 1003]);
%! [out, ord] = evalc ('qindexNum (ids, int64 ([1003 1002]))');
%! assert (ord, [3; 2]);
%! assert (out, sprintf ('Warn: duplicate key 1002\n'));
%! [out, ord] = evalc ('qindexNum (ids, double (ids))');
%! assert (ord, NaN (4, 1));

%!test
%! % Signed and unsigned keys are one 8-byte pattern; uint64 keys print unsigned.
%! [out, r] = evalc ('qindexNum ([intmax(''uint64''), uint64(3), intmax(''uint64'')], int64 ([-1 3 4]))');
%! assert (r, [1; 2; NaN]);
%! assert (out, sprintf ('Warn: duplicate key 18446744073709551615\n'));

%!test
%! % A matrix of queries answers as a column in column-major order.
%! assert (qindexNum (int64 (10:10:60), int64 ([60 40 20; 50 30 77])), [6; 5; 4; 3; 2; NaN]);

%!test
%! % A zero key takes no ordinal, so ordinal and position differ.
%! [out, ord, pos] = evalc ('qindexNum (int64 ([0 7 5 7]), int64 ([7 5 0 9]))');
%! assert (ord, [1; 2; NaN; NaN]);
%! assert (pos, [2; 3; NaN; NaN]);
%! assert (out, sprintf ('Warn: duplicate key 7\n'));
%! assert (evalc ('qindexNum (int64 ([0 7 5 7]), int64 ([7 5 0 9]), ''quiet'');'), '');

%!test
%! % Double keys print as the values they hold.
%! out = evalc ('qindexNum ([2.5 -0 2.5 -0], 1);');
%! assert (out, sprintf ('Warn: duplicate key 2.5\nWarn: duplicate key -0\n'));

%!error id=qindexNum:badOption qindexNum (int64 (1), int64 (1), 'loud')
%!error id=qindexNum:notEnoughInputs qindexNum (int64 (1))
%!error id=qindexNum:tooManyOutputs [a, b, c] = qindexNum (int64 (1), int64 (1))
%!error id=qindexNum:keysNotInt64 qindexNum (int32 ([1 2]), int64 (1))
%!error id=qindexNum:queriesNotInt64 qindexNum (int64 (1), {1})
