## [c, ia, ic] = uniqueModel (a, stable, byrows)
## MATLAB's unique (a), unique (a, "stable"), or with byrows unique (a,
## "rows") and unique (a, "rows", "stable"), computed with Octave's own
## unique where it answers as MATLAB does and by hand where it does not:
## the first occurrence by unique (..., "first"); each NaN a value of its
## own, after the numbers in order of appearance (rows holding NaN placed as
## sortrows places them); ic for "stable" from the sorted answer; the shape
## rule (a row vector gives a row c, anything else a column, 0x1 for []).
function [c, ia, ic] = uniqueModel (a, stable, byrows)
  if (byrows)
    n = rows (a);
    x = a;
  else
    n = numel (a);
    x = a(:);
  endif
  if (isnumeric (x))
    nans = any (isnan (x), 2);
  else
    nans = false (n, 1);
  endif
  if (n == 0)
    ia = zeros (0, 1);
    ic = zeros (0, 1);
  elseif (byrows && any (nans))
    ## sortrows is stable and puts NaN above every number, as MATLAB's does;
    ## a row starts a group where it differs from the one before (a row
    ## holding NaN always does, as NaN != NaN).
    [s, p] = sortrows (x);
    starts = [true; any(s(2:end, :) != s(1:end - 1, :), 2)];
    ia = p(starts)(:);
    ic = zeros (n, 1);
    ic(p) = cumsum (starts);
  else
    keyed = find (! nans);
    if (byrows)
      [~, i, j] = unique (x(keyed, :), "rows", "first");
    else
      [~, i, j] = unique (x(keyed), "first");
    endif
    others = find (nans);
    ia = [keyed(i(:)); others];
    ic = zeros (n, 1);
    ic(keyed) = j(:);
    ic(others) = numel (i) + (1:numel (others));
  endif
  if (stable && n > 0)
    [ia, order] = sort (ia);
    place(order) = 1:numel (order);
    ic = reshape (place(ic), [], 1);
  endif
  ia = double (ia);
  ic = double (ic);
  if (byrows)
    c = a(ia, :);
  elseif (isrow (a))
    c = a(ia)(:)';
  else
    c = a(ia)(:);
  endif
endfunction
