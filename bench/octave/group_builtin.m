## [d, f, g, c, p] = group_builtin (x)
## qgroupNum's five columns the way an Octave user gets them: unique with
## first occurrences, reordered to first appearance, accumarray for the sizes
## and a stable sort of the group numbers for the grouped positions.
function [d, f, g, c, p] = group_builtin (x)
  [u, i, j] = unique (x(:), "first");
  [f, order] = sort (i);
  rank(order) = 1:numel (order);
  g = rank(j)(:);
  d = u(order);
  c = accumarray (g, 1);
  [~, p] = sort (g);
endfunction
