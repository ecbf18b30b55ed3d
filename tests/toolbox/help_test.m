## The help files beside the built plug-ins:
##   octave-cli --no-history -q help_test.m TOOLBOXDIR SOURCEDIR VERSION NAME...
## help NAME prints NAME.m; it names every error identifier NAME's sources can
## raise; Contents.m carries the version and each function's H1 line.
args = argv ();
[toolbox, sourcedir, version] = deal (args{1:3});
names = args(4:end)';
addpath (toolbox);
addpath (fileparts (mfilename ("fullpath")));
check_toolbox (toolbox, names);

## Identifiers are written "NAME:reason" in a plug-in's own sources and
## QINDEX_FUNCTION ":reason" in the shared ones.
shared = "";
for file = [glob(fullfile (sourcedir, "common", "*.cpp")); glob(fullfile (sourcedir, "common", "*.h"))]'
  shared = [shared fileread(file{1})];
endfor
shared_reasons = regexp (shared, 'QINDEX_FUNCTION ":(\w+)"', "tokens");
for k = 1:numel (names)
  name = names{k};
  own = "";
  for file = [glob(fullfile (sourcedir, name, "*.cpp")); glob(fullfile (sourcedir, name, "*.h"))]'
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
printf ("help of %d functions checked\n", numel (names));
