## [tf, loc] = memberModel (a, s[, "rows"])
## MATLAB's [tf, loc] = ismember (a, s[, 'rows']) through GNU Octave's own:
## Octave's gives the highest index among repeated elements of s, so it
## looks up in the reversed set; an integer class against double is brought
## to the integer class by exact value first (a double that is not integral
## or lies outside the class's range equals nothing); answers have a's shape.
function [tf, loc] = memberModel (a, s, varargin)
  ## A char row against texts is one text.
  if (iscell (a) && ischar (s))
    s = {s};
  endif
  keep = true (rows (s), 1);
  if (isempty (varargin))
    keep = true (numel (s), 1);
  endif
  if (isinteger (a) && isa (s, "double"))
    ## A double equals an integer only when integral and in range.
    c = class (a);
    ok = s == fix (s) & s >= double (intmin (c)) & s < double (intmax (c)) + 1;
    if (isempty (varargin))
      keep = ok(:);
    else
      keep = all (ok, 2);
    endif
    s = cast (s, c);
  elseif (isa (a, "double") && isinteger (s))
    c = class (s);
    ok = a == fix (a) & a >= double (intmin (c)) & a < double (intmax (c)) + 1;
    [tf, loc] = memberModel (cast (a, c), s, varargin{:});
    if (isempty (varargin))
      tf = tf & ok;
    else
      tf = tf & all (ok, 2);
    endif
    loc(! tf) = 0;
    return;
  endif
  if (isempty (varargin))
    where = find (keep);
    s = s(:)(where);
    [tf, r] = ismember (a, flipud (s));
  else
    where = find (keep);
    s = s(where, :);
    [tf, r] = ismember (a, flipud (s), "rows");
    if (isempty (a))
      tf = false (rows (a), 1);
      r = zeros (rows (a), 1);
    endif
  endif
  loc = zeros (size (r));
  loc(tf) = where(numel (where) + 1 - r(tf));
  ## MATLAB's answers have a's shape, for empty inputs too.
  if (isempty (varargin) && numel (tf) == numel (a))
    tf = reshape (tf, size (a));
    loc = reshape (loc, size (a));
  endif
endfunction
