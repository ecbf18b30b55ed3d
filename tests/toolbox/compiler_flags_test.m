## The compilers qindex_build asks for C++17 in MATLAB, in GNU Octave: its
## compiler_flags, taken out of qindex_build.m as it stands, against
## descriptions of the compilers MATLAB's mex -setup C++ selects, made as
## mex.getCompilerConfigurations ('C++', 'Selected') gives them:
##   octave-cli --no-history -q compiler_flags_test.m SOURCEDIR
args = argv ();
script = fullfile (args{1}, "toolbox", "qindex_build.m");

lines = strsplit (fileread (script), "\n");
first = find (strncmp (lines, "function flags = compiler_flags(", 32), 1);
if (isempty (first))
  error ("compiler_flags_test:notFound", "%s has no compiler_flags", script);
endif
## The function runs to the next one, or to the end of the file.
next = find (strncmp (lines(first + 1:end), "function ", 9), 1);
if (isempty (next))
  last = numel (lines);
else
  last = first + next - 1;
endif

work = tempname ();
mkdir (work);
unwind_protect
  fid = fopen (fullfile (work, "compiler_flags.m"), "w");
  fprintf (fid, "%s\n", lines{first:last});
  fclose (fid);
  addpath (work);

  msvc = {"COMPFLAGS=$COMPFLAGS /std:c++17"};
  posix = {"CXXFLAGS=$CXXFLAGS -std=c++17"};
  ## Name, ShortName, Manufacturer, the arguments expected.
  compilers = {
    "Microsoft Visual C++ 2022",  "MSVCPP170",    "Microsoft", msvc
    "Microsoft Visual C++ 2019",  "MSVCPP160",    "Microsoft", msvc
    "Microsoft Visual C++ 2017",  "MSVCPP150",    "Microsoft", msvc
    "MinGW64 Compiler (C++)",     "mingw64-g++",  "GNU",       posix
    "Xcode Clang++",              "Clang++",      "Apple",     posix
    "g++",                        "g++",          "GNU",       posix
  };
  for k = 1:rows (compilers)
    compiler = struct ("Name", compilers{k, 1}, "ShortName", compilers{k, 2},
                       "Manufacturer", compilers{k, 3}, "Language", "C++");
    flags = compiler_flags (compiler);
    if (! isequal (flags, compilers{k, 4}))
      error ("compiler_flags_test:wrongFlags", "%s gets %s, not %s", compilers{k, 1},
             strjoin (flags, " "), strjoin (compilers{k, 4}, " "));
    endif
  endfor

  ## No compiler selected: a host error that says what to do.
  try
    compiler_flags ([]);
    error ("compiler_flags_test:noError", "no compiler raised no error");
  catch failure
    assert (failure.identifier, "qindex_build:noCompiler");
  end_try_catch
  printf ("compiler_flags chose the flags of %d compilers\n", rows (compilers));
unwind_protect_cleanup
  rmpath (work);
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
end_unwind_protect
