## cases = readCases (name)
## The case table NAME (numcases.txt, textcases.txt, textwidthcases.txt or
## groupingcases.txt) of tests/cases, which the C++ tests read too, as a cell
## of structs, one per case: name, and a field per keyword of the case
## (tests/cases/casetext.h says how a table reads):
##   keys, queries  an array of the class named first (int64, uint64, double),
##                  or a cell of elements: a text, [] for unset, 7 for number;
##   values and the columns distinct, first, numbers, counts, grouped
##                  uint64 columns of the words;
##   answers        a double column, NaN for a miss;
##   rows, capacity a number; toosmall true when present;
##   console        every line, each ended by a newline ("" when none);
##   a, s           (membercases.txt) a row of the class named first: texts for
##                  cell, one text for char, numbers for the others;
##   tf, loc        a row of numbers; arows, srows a number; byrows true when
##                  present.
##   input          (uniquecases.txt) a row of the class named first (double,
##                  int32), or a row cell of texts for text; with width, a
##                  matrix of that many columns, its elements row after row;
##   sortedia, sortedic, stableia, stableic  double columns.
function cases = readCases (name)
  file = fullfile (fileparts (mfilename ("fullpath")), "..", "..", "cases", name);
  text = fileread (file);
  cases = {};
  for line = strsplit (text, "\n")
    line = strtrim (line{1});
    ## Skip comments and the two lines that wrap the table for C++.
    if (isempty (line) || line(1) == "#" || strcmp (line, 'R"cases(') || strcmp (line, ')cases"'))
      continue;
    endif
    [keyword, tokens, quoted] = tokenize (line);
    if (strcmp (keyword, "case"))
      cases{end + 1} = struct ("name", tokens{1}, "console", "");
      continue;
    endif
    c = cases{end};
    switch (keyword)
      case {"keys", "queries"}
        if (! isempty (tokens) && ! quoted(1) && any (strcmp (tokens{1}, {"int64", "uint64", "double"})))
          c.(keyword) = wordsOf (tokens(2:end), tokens{1});
        else
          c.(keyword) = elementsOf (tokens, quoted);
        endif
      case {"values", "distinct", "first", "numbers", "counts", "grouped"}
        c.(keyword) = wordsOf (tokens, "uint64")(:);
      case "answers"
        c.answers = zeros (numel (tokens), 1);
        for k = 1:numel (tokens)
          c.answers(k) = str2double (tokens{k});
        endfor
      case "input"
        if (strcmp (tokens{1}, "text"))
          c.input = tokens(2:end);
        else
          c.input = cast (str2double (tokens(2:end)), tokens{1});
        endif
      case {"sortedia", "sortedic", "stableia", "stableic"}
        c.(keyword) = reshape (str2double (tokens), [], 1);
      case "width"
        c.width = str2double (tokens{1});
        c.input = reshape (c.input, c.width, [])';
      case {"rows", "capacity"}
        c.(keyword) = str2double (tokens{1});
      case "toosmall"
        c.toosmall = true;
      case "line"
        c.console = [c.console tokens{1} "\n"];
      case {"a", "s"}
        c.(keyword) = memberSide (tokens(2:end), quoted(2:end), tokens{1});
      case {"tf", "loc"}
        c.(keyword) = str2double (tokens);
      case {"arows", "srows"}
        c.(keyword) = str2double (tokens{1});
      case "byrows"
        c.byrows = true;
      otherwise
        error ("readCases:keyword", "%s: unknown keyword %s in %s", name, keyword, c.name);
    endswitch
    cases{end} = c;
  endfor
endfunction

## The keyword and tokens of a line; quoted(k) when token k was a quoted text,
## in which \" is a quote, \\ a backslash and \xHH the byte HH.
function [keyword, tokens, quoted] = tokenize (line)
  [keyword, rest] = strtok (line, " ");
  tokens = {};
  quoted = false (1, 0);
  i = 1;
  while (true)
    while (i <= numel (rest) && rest(i) == " ")
      i++;
    endwhile
    if (i > numel (rest))
      break;
    endif
    if (rest(i) != '"')
      j = i;
      while (j <= numel (rest) && rest(j) != " ")
        j++;
      endwhile
      tokens{end + 1} = rest(i:j - 1);
      quoted(end + 1) = false;
      i = j;
      continue;
    endif
    token = "";
    i++;
    while (rest(i) != '"')
      if (rest(i) == '\' && rest(i + 1) == "x")
        token(end + 1) = char (hex2dec (rest(i + 2:i + 3)));
        i += 4;
      elseif (rest(i) == '\')
        token(end + 1) = rest(i + 1);
        i += 2;
      else
        token(end + 1) = rest(i);
        i++;
      endif
    endwhile
    tokens{end + 1} = token;
    quoted(end + 1) = true;
    i++;
  endwhile
endfunction

## A row of words of the class: 0x and 16 hex digits for the exact bits, or a
## number in decimal, read as the class says.
function out = wordsOf (tokens, klass)
  words = zeros (1, numel (tokens), "uint64");
  for k = 1:numel (tokens)
    t = tokens{k};
    if (numel (t) == 18 && strncmp (t, "0x", 2))
      words(k) = bitor (bitshift (uint64 (hex2dec (t(3:10))), 32), uint64 (hex2dec (t(11:18))));
    elseif (strcmp (klass, "double"))
      words(k) = typecast (str2double (t), "uint64");
    elseif (strcmp (klass, "int64"))
      words(k) = typecast (int64 (str2double (t)), "uint64");
    else
      words(k) = uint64 (str2double (t));
    endif
  endfor
  out = typecast (words, klass);
endfunction

## A row cell of elements: texts, [] for unset, 7 for number.
function elements = elementsOf (tokens, quoted)
  elements = cell (1, numel (tokens));
  for k = 1:numel (tokens)
    if (quoted(k))
      elements{k} = tokens{k};
    elseif (strcmp (tokens{k}, "number"))
      elements{k} = 7;
    elseif (! strcmp (tokens{k}, "unset"))
      error ("readCases:element", "an element neither text, unset nor number: %s", tokens{k});
    endif
  endfor
endfunction

## A side of a membership case: a row of the class, from its tokens.
function side = memberSide (tokens, quoted, klass)
  switch (klass)
    case "cell"
      side = elementsOf (tokens, quoted);
    case "char"
      side = "";
      if (! isempty (tokens))
        side = tokens{1};
      endif
    case {"int64", "uint64"}
      side = wordsOf (tokens, klass);
    case "logical"
      side = logical (str2double (tokens));
    otherwise
      side = cast (str2double (tokens), klass);
  endswitch
  ## An empty side is 0x0, as [] is.
  if (isempty (tokens))
    side = reshape (side, 0, 0);
  endif
endfunction
