## write_table (lines, table_file)
## Prints the lines of a benchmark's Markdown table and writes them to
## table_file, making its folder when there is none.
function write_table (lines, table_file)
  table = strjoin (lines, "\n");
  printf ("\n%s\n", table);
  folder = fileparts (table_file);
  if (! isempty (folder) && ! exist (folder, "dir"))
    mkdir (folder);
  endif
  fid = fopen (table_file, "w");
  if (fid < 0)
    error ("bench:noTableFile", "cannot write %s", table_file);
  endif
  fprintf (fid, "%s\n", table);
  fclose (fid);
  printf ("\nTable written to %s\n", table_file);
endfunction
