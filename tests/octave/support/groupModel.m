## [outputs, console] = groupModel (values, capacity)
## The grouping told plainly, for a capacity of at least the groups (left
## out, numel (values)): values
## compared as bit patterns, whatever the class, groups numbered by first
## appearance. outputs holds all five columns (a call that asks for fewer
## gets the first ones): each group's word, first position and size, in
## capacity rows with 0 past the groups; each value's group; the positions
## sorted stably by group. The grouping prints nothing, so console is "".
function [outputs, console] = groupModel (values, capacity)
  if (nargin < 2)
    capacity = numel (values);
  endif
  w = typecast (values(:), "uint64");
  [words, first, j] = unique (w, "first");
  ## unique numbers the groups in the order of their words; renumber them
  ## by first appearance.
  [first, order] = sort (first(:));
  number = zeros (size (order));
  number(order) = 1:numel (order);
  g = number(j(:));
  k = numel (order);
  c = fix (double (capacity));
  d = zeros (c, 1, "uint64");
  f = zeros (c, 1, "uint64");
  n = zeros (c, 1, "uint64");
  d(1:k) = words(order);
  f(1:k) = first;
  n(1:k) = accumarray (g, 1, [k, 1]);
  [~, p] = sort (g);
  outputs = {d, f, uint64(g), n, uint64(p)};
  console = "";
endfunction
