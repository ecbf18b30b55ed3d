## id = errorId (f, ...)
## The identifier of the error that calling f (a name or a handle) on the
## other arguments raises, or "" when the call answers.
function id = errorId (f, varargin)
  id = "";
  try
    feval (f, varargin{:});
  catch err
    id = err.identifier;
  end_try_catch
endfunction
