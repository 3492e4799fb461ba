/* Code that the start never runs, kept together in a section of its own after the rest of the
   program's code.

   Linux and Wine do not load a program's code page by page: the first touch of a page maps the
   64 KB around it that are already in memory, and Windows reads image pages in clusters too.
   Code that runs only in a session, a download, a save or a failure, spread among the code
   of the start, so cost memory from the first second whether or not it ever ran. Gathered at
   the end of the code, the windows that hold only such code are never mapped at start (about
   90 KB of the 32-bit program's 350 KB of code).

   What belongs here: whole source files and run-time objects of which nothing runs before the
   window shows and waits, measured with the start-up benchmark (docs/benchmarks.md says how).
   A file named here that the start does run costs nothing but that memory back; the program
   works the same with or without this script. Only the plain code sections of our own files
   move: the shared copies of inline and template functions stay where the linker keeps them,
   since the start may use them from elsewhere.

   Read by GNU ld as an addition to its default script (INSERT), so every other section stays
   where the default puts it. */
SECTIONS
{
  .textc BLOCK(__section_alignment__) :
  {
    /* The directory's download, its check and its save. */
    *DirectoryDownload.cpp.obj(.text)
    *Fetch.cpp.obj(.text)
    *ProxyDiscovery.cpp.obj(.text)
    *DownloadError.cpp.obj(.text)
    *DownloadProgress.cpp.obj(.text)
    *BodyText.cpp.obj(.text)
    *Charset.cpp.obj(.text)
    *SignatureCheck.cpp.obj(.text)
    *Crypt32.cpp.obj(.text)
    *Crypt32Text.cpp.obj(.text)
    *CodePageText.cpp.obj(.text)
    /* The session: its connection, its signs, its icon, its end key and its clock. */
    *Connection.cpp.obj(.text)
    *AddressRule.cpp.obj(.text)
    *TcpTable.cpp.obj(.text)
    *CommandLines.cpp.obj(.text)
    *SessionSigns.cpp.obj(.text)
    *SessionIcon.cpp.obj(.text)
    *EndKeyHook.cpp.obj(.text)
    *Clock.cpp.obj(.text)
    *HeldLines.cpp.obj(.text)
    *MediaPlayer.cpp.obj(.text)
    /* Asked for by a screen reader or another program only. */
    *Accessible.cpp.obj(.text)
    *Contrast.cpp.obj(.text)
    *Failure.cpp.obj(.text)
    /* The run-time's exceptions as thrown, their messages, and its numbers' formatting. */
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
  }
}
INSERT AFTER .text;
