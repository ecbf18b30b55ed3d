## The help files beside the built plug-ins:
##   octave-cli --no-history -q help_test.m TOOLBOXDIR SOURCEDIR VERSION NAME...
## help NAME prints NAME.m; it names every error identifier NAME's sources can
## raise; Contents.m carries the version and each function's H1 line and says
## when to pick which; every identifier it lists is raised by some test;
## lookfor finds each function by the words users search
## for.
args = argv ();
[toolbox, sourcedir, version] = deal (args{1:3});
names = args(4:end)';
addpath (toolbox);
addpath (fileparts (mfilename ("fullpath")));
check_toolbox (toolbox, names);

## Identifiers are written "NAME:reason" in a plug-in's own sources and
## QINDEX_FUNCTION ":reason" in the shared ones.
shared = "";
for file = [glob(fullfile (sourcedir, "common", "*", "*.cpp")); glob(fullfile (sourcedir, "common", "*", "*.h"))]'
  shared = [shared fileread(file{1})];
endfor
## Each function's own sources are in the folder functions.txt gives it.
listed = regexp (fileread (fullfile (sourcedir, "functions.txt")), '^[ \t]*([^#\s]\S*)[ \t]+(\S+)', "tokens", "lineanchors");
folders = containers.Map (cellfun (@(r) r{1}, listed, "UniformOutput", false), ...
                          cellfun (@(r) r{2}, listed, "UniformOutput", false));
shared_reasons = regexp (shared, 'QINDEX_FUNCTION ":(\w+)"', "tokens");
for k = 1:numel (names)
  name = names{k};
  own = "";
  folder = folders(name);
  for file = [glob(fullfile (sourcedir, folder, "*.cpp")); glob(fullfile (sourcedir, folder, "*.h"))]'
    own = [own fileread(file{1})];
  endfor
  ids = regexp (own, ['"(' name ':\w+)"'], "tokens");
  ids = [cellfun(@(t) t{1}, ids, "UniformOutput", false), ...
         cellfun(@(t) [name ":" t{1}], shared_reasons, "UniformOutput", false)];
  if (numel (ids) < 4)
    error ("help_test:noIdentifiers", "found only %d identifiers in the sources of %s", numel (ids), name);
  endif
  text = evalc (["help " name]);
  for id = unique (ids)
    if (isempty (strfind (text, id{1})))
      error ("help_test:identifierMissing", "help %s does not name %s", name, id{1});
    endif
  endfor
endfor

## Every identifier the help lists is raised by some test: named whole
## ("NAME:reason", as %!error does), or as a text lookup's reason (id
## ("reason") in the tests both text lookups share), or as the reason a
## test puts after each function's name ([name ":reason"]). Of a help file
## only its %! tests count, since its help text lists every identifier.
tests = "";
for pattern = {{"tests", "*", "*.m"}, {"tests", "*", "*", "*.m"}, {"tests", "*", "*.cpp"}, ...
               {"tests", "*", "*.h"}}
  for file = glob (fullfile (sourcedir, pattern{1}{:}))'
    tests = [tests fileread(file{1})];
  endfor
endfor
for file = glob (fullfile (sourcedir, "toolbox", "*.m"))'
  tests = [tests strjoin(regexp (fileread (file{1}), '^%!.*$', "match", "lineanchors"), "\n")];
endfor
## The limits of 2^32 keys or groups (tooManyKeys, tooManyGroups) are
## reached only by an array of 2^32 elements, 32 GB of int64 words or cell
## pointers, which no test makes; every other identifier must be raised.
untestable = {"tooManyKeys", "tooManyGroups"};
for k = 1:numel (names)
  name = names{k};
  listed = unique (cellfun (@(t) t{1}, regexp (evalc (["help " name]), [name ':(\w+)'], "tokens"), ...
                            "UniformOutput", false));
  for reason = listed
    r = reason{1};
    if (any (strcmp (r, untestable)))
      continue;
    endif
    if (isempty (strfind (tests, [name ":" r])) && isempty (regexp (tests, ['id ?\("' r '"\)'], "once"))
        && isempty (strfind (tests, ['":' r '"'])))
      error ("help_test:identifierUntested", "help %s lists %s:%s, which no test raises", name, name, r);
    endif
  endfor
endfor

contents = fileread (fullfile (toolbox, "Contents.m"));
if (isempty (regexp (contents, ['^% Version ' regexptranslate("escape", version) '$'], "lineanchors", "once")))
  error ("help_test:version", "Contents.m does not carry Version %s", version);
endif
for k = 1:numel (names)
  h1 = strsplit (fileread (fullfile (toolbox, [names{k} ".m"])), "\n"){1};
  summary = regexprep (h1, '^%\w+\s+', "");
  if (isempty (regexp (contents, ['^%\s+' names{k} '\s+- ' regexptranslate("escape", summary) '$'], ...
                       "lineanchors", "once")))
    error ("help_test:contents", "Contents.m does not list %s with its H1 line", names{k});
  endif
endfor

## Contents.m tells when to pick each function.
pick = regexp (contents, '^% Which function to pick\n((?:%  .*\n)+)', "tokens", "lineanchors", "once");
if (isempty (pick))
  error ("help_test:pick", "Contents.m has no section Which function to pick");
endif
for k = 1:numel (names)
  if (isempty (regexp (pick{1}, ['\<' names{k} '\>'], "once")))
    error ("help_test:pick", "Contents.m does not say when to pick %s", names{k});
  endif
endfor

## lookfor finds each function by the words a user searches for, and shows
## its H1 line as its first sentence.
searches = {"ismember", "qindexTextRef"
            "ismember", "qindexText"
            "ismember", "qindexNum"
            "ismember", "qismember"
            "group",    "qgroupNum"
            "grouping", "qgroupNum"
            "unique",   "qgroupNum"
            "unique",   "qunique"};
for k = 1:rows (searches)
  [word, name] = deal (searches{k, :});
  if (! any (strcmp (names, name)))
    error ("help_test:lookfor", "%s is searched for but not in the list of functions", name);
  endif
  [found, sentences] = lookfor (word);
  at = find (strcmp (found, name));
  if (numel (at) != 1)
    error ("help_test:lookfor", "lookfor %s finds %s %d times", word, name, numel (at));
  endif
  h1 = strsplit (fileread (fullfile (toolbox, [name ".m"])), "\n"){1}(2:end);
  if (! strcmp (strtrim (sentences{at}), h1))
    error ("help_test:lookfor", "lookfor %s shows for %s\n  %s\nnot its H1 line\n  %s", ...
           word, name, sentences{at}, h1);
  endif
endfor
printf ("help of %d functions checked, %d searches\n", numel (names), rows (searches));
