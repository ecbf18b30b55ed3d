% qindex  Hash-table lookups and grouping for large arrays, as MEX plug-ins.
% Version 0.1.0
%
% Lookup of texts
%   qindexText    - Faster ismember for texts of at most 15 bytes: ordinals and positions of queries.
%   qindexTextRef - Faster ismember for texts of any length: ordinals and positions of queries.
%
% Lookup of 64-bit integers
%   qindexNum     - Faster ismember for int64/uint64 keys: ordinals and positions of queries.
%
% Grouping of 64-bit integers
%   qgroupNum     - Faster unique and grouping of int64/uint64 values: groups numbered by first appearance.
%
% Which function to pick
%   Text keys of at most 15 bytes (codes, tickers, short IDs): qindexText,
%     which copies each key into a compact 16-byte field. Longer keys still
%     count whole there, but take more memory.
%   Text keys of any length (names, paths, sentences): qindexTextRef, which
%     holds each key by reference. Both take cell arrays of texts, and in
%     MATLAB string arrays too.
%   int64 or uint64 IDs: qindexNum. Give keys and queries one class: a double
%     query never equals an int64 key.
%   unique- or accumarray-style grouping of int64 or uint64 values:
%     qgroupNum, with every group's value, first position, size and members.
%
% Ordinals and positions
%   The lookups answer each query with an ordinal, which counts the distinct
%   keys, and, as a second output, a position, which indexes the keys; both
%   are NaN for a miss. To index the keys, use the positions. A third input
%   'quiet' silences the console lines.
%
% Threads
%   Large inputs are split across threads: as many as OMP_NUM_THREADS gives
%   (which Octave's nproc honours), else one for every processor the session
%   may use; setenv('OMP_NUM_THREADS', '1') runs one thread. The answers and
%   console lines never depend on it.
