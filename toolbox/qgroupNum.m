%QGROUPNUM  Faster unique and grouping of int64/uint64 values: groups numbered by first appearance.
%   DISTINCTVALUES = QGROUPNUM(VALUES, CAPACITY) divides the elements of
%   VALUES into groups of equal values, in one call and in time proportional
%   to the element count and CAPACITY, and returns the value of each group.
%   Groups are numbered 1, 2, ... in order of first appearance.
%   [DISTINCTVALUES, FIRSTPOSITIONS, GROUPNUMBERS, GROUPCOUNTS, GROUPEDPOSITIONS]
%       = QGROUPNUM(VALUES, CAPACITY)
%   also returns where each group first appears, the group of every element,
%   the size of every group and the positions of the elements group by
%   group. Fewer than five outputs may be requested; the ones asked for are
%   the first in this order. QGROUPNUM(VALUES) takes CAPACITY = numel(VALUES),
%   which always suffices.
%
%   With d = nnz(GROUPCOUNTS) groups, GROUPNUMBERS is what MATLAB's
%   [~, ~, j] = unique(VALUES, 'stable') gives as j, FIRSTPOSITIONS(1:d) its
%   second output and DISTINCTVALUES(1:d) its first (as uint64); sums per
%   group, accumarray style, are accumarray(double(GROUPNUMBERS), WEIGHTS(:)).
%
%   Inputs
%     VALUES    int64 or uint64 array of any shape, read in column-major order;
%               two elements are in the same group when all 64 bits are equal,
%               and 0 is a value like any other. A double array is grouped by
%               the bit patterns of its elements (so 0 and -0 are two groups).
%     CAPACITY  real numeric scalar above -1 and below 2^64, truncated toward
%               zero (3.9 gives 3): the most groups the call may find, and the
%               row count of outputs 1, 2 and 4. numel(VALUES), the default,
%               always suffices; a smaller bound gives shorter outputs.
%
%   Outputs, all uint64 columns
%     DISTINCTVALUES    CAPACITY rows: row k is group k's value, its bits read
%                       as unsigned (int64 -1 comes back as 2^64 - 1)
%     FIRSTPOSITIONS    CAPACITY rows: where group k first appears (1-based)
%     GROUPNUMBERS      one row per element: the group of every element
%     GROUPCOUNTS       CAPACITY rows: the size of group k
%     GROUPEDPOSITIONS  one row per element: the positions of group 1's
%                       elements, ascending, then group 2's, and so on
%   Rows after the last group are 0. The number of groups is
%   nnz(GROUPCOUNTS); DISTINCTVALUES cannot tell it, since 0 is a value.
%
%   Console lines
%     none: QGROUPNUM prints nothing.
%
%   Ctrl-C stops a call of the .oct build, the one Octave loads from the
%   toolbox folder, within a few milliseconds, on one thread or many: no
%   output is assigned, and Octave reports the interrupt as it does for its
%   own functions. A .mex build (MATLAB, or Octave with the .mex alone) has
%   no interrupt check and runs the call to its end.
%
%   Errors (identifiers). Each message says what the call received and what
%   to do, e.g. "Values must be a real int64 or uint64 array; got a 1x2
%   int32 array. Use int64(values)."
%     qgroupNum:notEnoughInputs    no input
%     qgroupNum:tooManyInputs      more than two inputs
%     qgroupNum:tooManyOutputs     more than five outputs requested
%     qgroupNum:valuesNotInt64     values are not a full real int64, uint64
%                                  (or double) array
%     qgroupNum:capacityNotScalar  capacity is not a real numeric scalar
%     qgroupNum:badCapacity        capacity is NaN, -1 or less, infinite, or
%                                  2^64 or more
%     qgroupNum:capacityTooLarge   the blocks for CAPACITY groups cannot be
%                                  sized
%     qgroupNum:capacityTooSmall   values hold more distinct values than
%                                  capacity
%     qgroupNum:tooManyGroups      both the number of values and capacity
%                                  are 2^32 or more
%     qgroupNum:outOfMemory        the key table cannot get memory
%     qgroupNum:noPlugin           no plug-in built for this host in this
%                                  folder (run qindex_build there)
%
%   Example
%     [distinctValues, firstPositions, groupNumbers, groupCounts, groupedPositions] = ...
%         qgroupNum(int64([5 7 5 9 7 5]), 6)
%     % distinctValues   = [5; 7; 9; 0; 0; 0]
%     % firstPositions   = [1; 2; 4; 0; 0; 0]
%     % groupNumbers     = [1; 2; 1; 3; 2; 1]
%     % groupCounts      = [3; 2; 1; 0; 0; 0]
%     % groupedPositions = [1; 3; 6; 2; 5; 4]
%     d = nnz(groupCounts)   % 3 groups
%
%   See also QINDEXNUM, UNIQUE, ACCUMARRAY.

function varargout = qgroupNum(varargin) %#ok<STOUT,INUSD>
% Runs only where no compiled qgroupNum stands beside this file.
qindexNoPlugin('qgroupNum');

%!test
%! % Capacity left out: numel (values), which always suffices.
%! [d, f, g, c] = qgroupNum (int64 ([5 7 5]));
%! assert ({d, f, g, c}, {uint64([5; 7; 0]), uint64([1; 2; 0]), uint64([1; 2; 1]), uint64([2; 1; 0])});

%!test
%! [out, d, f, g, c, p] = evalc ('qgroupNum (int64 ([5 7 5 9 7 5]), 6)');
%! assert (out, '');
%! assert (d, uint64 ([5; 7; 9; 0; 0; 0]));
%! assert (f, uint64 ([1; 2; 4; 0; 0; 0]));
%! assert (g, uint64 ([1; 2; 1; 3; 2; 1]));
%! assert (c, uint64 ([3; 2; 1; 0; 0; 0]));
%! assert (p, uint64 ([1; 3; 6; 2; 5; 4]));
%! assert (nnz (c), 3);

%!test
%! % Zero is a value, -1 comes back as 2^64 - 1, and 3.9 is a capacity of 3.
%! [d, f, g, c] = qgroupNum (int64 ([0 -1 0]), 3.9);
%! assert (d, [uint64(0); intmax('uint64'); uint64(0)]);
%! assert (f, uint64 ([1; 2; 0]));
%! assert (g, uint64 ([1; 2; 1]));
%! assert (c, uint64 ([2; 1; 0]));

%!error id=qgroupNum:notEnoughInputs qgroupNum ()
%!error id=qgroupNum:valuesNotInt64 qgroupNum (int32 ([1 2]), 2)
%!error id=qgroupNum:badCapacity qgroupNum (int64 (1), NaN)
%!error id=qgroupNum:capacityTooSmall qgroupNum (int64 ([1 2 3]), 2)
