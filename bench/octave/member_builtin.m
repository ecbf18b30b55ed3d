## [tf, loc] = member_builtin (a, s, varargin)
## MATLAB's ismember through Octave's: Octave's gives the highest index among
## repeated elements of s, so it looks up in the reversed set, which makes
## the lowest one the highest.
function [tf, loc] = member_builtin (a, s, varargin)
  if (isempty (varargin))
    [tf, r] = ismember (a, s(end:-1:1));
    n = numel (s);
  else
    [tf, r] = ismember (a, s(end:-1:1, :), varargin{:});
    n = rows (s);
  endif
  loc = zeros (size (r));
  loc(tf) = n + 1 - r(tf);
endfunction
