/* Code that the start never runs, kept together in a section of its own after the rest of the
   program's code.

   Linux and Wine do not load a program's code page by page: the first touch of a page maps the
   64 KB around it that are already in memory, and Windows reads image pages in clusters too.
   Code that runs only in a session, a download, a save or a failure, spread among the code
   of the start, so cost memory from the first second whether or not it ever ran. Gathered at
   the end of the code, the windows that hold only such code are never mapped at start.

   What belongs here:
   - our own functions that neither a start from a bare program folder nor one from an installed
     folder enters before its window shows and waits: cmake/cold-functions.ld, made by
     scripts/update-cold-functions.sh from the program's own starts (docs/benchmarks.md says
     how). Our code is compiled with each function in a section of its own (.text$NAME), so the
     list names functions, inline and template copies included, not files;
   - whole run-time objects of which nothing runs at start, measured with the start-up
     benchmark.
   A function named here that the start does run costs a 64 KB window of memory, nothing more;
   one that the list does not name (written since the list was made) stays with the rest. The
   program works the same with or without this script.

   Read by GNU ld as an addition to its default script (INSERT): the sections named here come
   here, every other section stays where the default puts it. */
SECTIONS
{
  .textc BLOCK(__section_alignment__) :
  {
    INCLUDE cold-functions.ld
    /* The run-time's exceptions as thrown, their messages, and its numbers' formatting (in
       wide text too). */
    *libstdc++.a:cow-string-inst.o(.text .text$* .text.*)
    *libstdc++.a:cow-stdexcept.o(.text .text$* .text.*)
    *libstdc++.a:stdexcept.o(.text .text$* .text.*)
    *libstdc++.a:eh_personality.o(.text .text$* .text.*)
    *libstdc++.a:random.o(.text .text$* .text.*)
    *libgcc_eh.a:unwind-dw2.o(.text .text$* .text.*)
    *libgcc_eh.a:unwind-seh.o(.text .text$* .text.*)
    *libmingwex.a:*-gdtoa.o(.text .text$* .text.*)
    *libmingwex.a:*-misc.o(.text .text$* .text.*)
    *libmingwex.a:*-dmisc.o(.text .text$* .text.*)
    *libmingwex.a:*-gmisc.o(.text .text$* .text.*)
    *libmingwex.a:*-mingw_pformatw.o(.text .text$* .text.*)
  }
}
INSERT AFTER .text;
