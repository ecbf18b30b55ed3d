% qindex  Hash-table lookups and grouping for large arrays, as MEX plug-ins.
% Version 0.1.0
%
% Lookup of texts
%   qindexTextRef - Ordinals of query texts among key texts, keys held by reference.
%   qindexText    - Ordinals of query texts among key texts, keys in 16-byte fields.
%
% Lookup and grouping of 64-bit integers
%   qindexNum     - Ordinals of 64-bit integer queries among 64-bit integer keys.
%   qgroupNum     - Groups of equal 64-bit values, numbered by first appearance.
