// bench_drawing, run by hand: the CPU time of drawing every page of a file
// in mode 0 (open, walk, tokenize), each run beside the peer mutool run of
// the same file in the same process, interleaved (Drawer, then Mutool, for
// each file). Files from the corpus ($PLOTMERE_CORPUS_DIR or
// ../shared/corpus); cad_big.pdf from $PLOTMERE_BENCH_DIR when it is there
// (make_bench_pdfs.py).
//
//     bench_drawing --benchmark_repetitions=3
//
// On a quiet machine (2026-12-17 15:03-15:13 UTC, main 47a683e,
// RelWithDebInfo, g++ 12, mutool 1.21.1; the 8-core machine freshly booted
// with nothing else running: uptime load 0.6-1.5, this benchmark and its
// mutool child included). CPU ms, medians of two rounds run with
// --benchmark_enable_random_interleaving (3 and 5 repetitions):
//
//   row                     ours            peer                          ratio
//   GeoTopo                 211 / 241       -F stext 343 / 324            0.62 / 0.74
//                                           -F txt   265 / 222            0.80 / 1.09
//   text_1000               869 / 890       -F stext 2,246 / 2,112        0.39 / 0.42
//                                           -F txt   870 / 844            1.00 / 1.05
//   cad_big                 2,032 / 1,954   -F bbox  677 / 692            3.00 / 2.82
//   images (mode 0)         1,364 / 1,397   -F pnm -r 150  1,141 / 1,101  1.19 / 1.27
//   pages_1000 trivial      416             -F bbox  651                  0.64
//   pages_1000 content info 143             -F bbox  651                  0.219
//   pages_1000 raster (20)  470             Render alone 268              1.75
//   GeoTopo raster (20)     306 / 452       Render alone 272 / 307        1.12 / 1.47
//   100 images, 30 deg      53.9            direct path 31.2              1.73
//
//   Growth (ns an item; bytes an item, content + draw)
//   glyphs    1,000: 379 ns 266 B   10,000: 279 ns 237 B   50,000: 286 ns 239 B  (1.36x)
//   segments 10,000:  88 ns 120 B  100,000:  90 ns 104 B   10^6:   94 ns  94 B  (1.08x)
//
// A third round (15:32, load 0.0-0.6, 7 repetitions interleaved, medians):
// GeoTopo 256 against stext 330 (0.78) and txt 222 (1.16); images 1,377
// against 1,113 (1.24); content information 155 against bbox 637 (0.244).
//
// Against the goals, by CPU on this quiet machine: text at most 1.0x
// stext and 1.5x txt: met on both files in both rounds. cad_big at most
// 1.5x bbox: NOT met (2.8-3.0x; by instructions 2.41x). Growth within
// 1.5x and memory (300 B a glyph, 150 B a segment): met. Images at most
// 1.2x mutool: NOT met (1.19 / 1.27 / 1.24 in the three rounds).
// Content information at most 0.2x bbox: NOT met (0.219x / 0.244x). Simplified
// drawer at most 1.0x bbox: met (0.64x). Monitor path at most 2x the
// direct path: met (1.73x). Raster mode against Render alone: 1.12-1.75x
// (the page's tokenization of the collected text is in it; see the
// 09:40 figures below). cad_big's gap is partly memory: a fresh 4 KiB
// page costs about 13 us of system time on this machine (a touch loop
// over 400 MB; 6.8 us with transparent huge pages), and the drawer's run
// took 64,303 minor faults and 0.54 s of system time (peak 220 MB)
// against -F bbox's 8,420 and 0.07 s (40 MB), as /usr/bin/time reports
// one run each.
//
// On the same machine later (2026-12-17 17:29-17:34 UTC, main 3013861: the
// fonts held across pages, the cad_big line passes, the keyed pictures and
// the content information's keyword filter in; uptime load 0.7-1.2, nothing
// else running). CPU ms. Two rounds of three repetitions interleaved, then
// a round of seven, and then pairs: ours alone in a fresh process
// (bench_drawing --benchmark_filter='^ROW$'), then the peer's row the same
// way, one pair after the other:
//
//   row                     rounds (medians)          peer medians           ratio
//   cad_big                 2,856 / 2,131             bbox 966 / 703         2.96 / 3.03
//     pairs                 2,207 2,146 2,581 2,240   709 1,059 729 678      3.11 2.03 3.54 3.30
//   images (mode 0)         1,780 / 1,279 / 1,395     pnm 1,510 / 1,159 / 1,182   1.18 / 1.10 / 1.18
//     pairs                 1,523 1,490 1,433 1,782 1,458 1,512
//                                                     1,204 1,136 1,140 1,531 1,439 1,142
//                                                                            1.26 1.31 1.26 1.16 1.01 1.32
//   content info            203 / 109 / 150           bbox 923 / 677 / 666   0.220 / 0.162 / 0.226
//     pairs                 168 153 208 155 162 156 212 206
//                                                     864 727 659 720 911 658 651 642
//                                                     0.19 0.21 0.32 0.22 0.18 0.24 0.33 0.32 (median 0.23)
//   pages_1000 raster (20)  580 / 480                 Render alone 365 / 239 1.59 / 2.01
//   GeoTopo raster (20)     422 / 371                 Render alone 361 / 260 1.17 / 1.43
//
// The machine ran in two speeds, a third apart (the peer's bbox runs of
// pages_1000: 651-666 or 938-973 ms), switching between repetitions, so a
// median of each row can pair a fast run with a slow one; the pairs above
// keep the two runs of a ratio close in time. In a fresh process the
// content information takes 150-210 ms against 106-115 ms in a process
// that ran it before: a fresh process's first touches and set-up are a
// third of it. Against the goals: cad_big at most 1.5x bbox: NOT met (about
// 3x); images at most 1.2x: NOT met by the pairs (median 1.26x; 1.10-1.18x
// by the medians of rounds); content information at most 0.2x: NOT met by
// the pairs (median 0.23x; 0.16x in the round of warm processes).
//
// The content information without fresh memory, and the monitor's own row
// (2026-12-17 17:40-18:30 UTC; RelWithDebInfo at main 3013861 and this
// change, the shared 8-core machine at load average 29-64 (uptime), so the
// figures to read are instructions and page faults; pages_1000.pdf from
// make_bench_pdfs.py; mutool 1.21.1).
//
// Content information (row Timed/pages_1000_content_info). A fresh process
// paid far more than one that had run the row before, with the same
// instructions: the raw walk left each page's decoded content stream loaded
// in the document (up to its 500 streams), so that every page's bytes went
// into memory touched for the first time (perf record -e page-faults:
// FlateDecode's copy into the stream's string 42 % of the process's faults).
// Now the walk drops the page streams it loaded, as the content parse does,
// and the next page's blocks are the last page's.
//
//                           main 3013861     now            mutool -F bbox
//   minor faults (process)  3,668            1,526          905-912
//   peak RSS                24.7 MB          16.4 MB
//   instructions            894.9 M          893.4 M        6,893.8 M (0.130x; main 0.130x)
//   CPU, own process each   389-845 (453)    247-334 (270)  955-1,444 (1,357)
//     (5 triples, load 36-41)
//   CPU, in one process     412-520, then    233-258, then
//     (3 runs of 3 repetitions, load 29-35: the first, then the later ones)
//                           219-284          150-177
//
// (Faults by /usr/bin/time -v, the bench process alone takes 724 and
// 12.4 MB; mutool's by perf stat. Instructions by callgrind with
// --toggle-collect=*ContentInfoFile* (the row), mutool over its whole
// process, same session. CPU medians in brackets.) By the five
// triples the ratio is 0.215x median (0.199-0.259) against main's 0.39x in
// the same runs: goal at most 0.2x, about met at this load; read it again on
// a quiet machine. What the fresh process still pays once: the installed
// fonts' listing through fontconfig when the document's font cache takes the
// process-wide collector at open (69 M of the row's 893 M, and the font
// registry's listing 36 M), which the open must do as it stands; the file's
// windows and the streams' reads (pread copies, 17 % of the faults left),
// the CMYK profile read twice for the colour converter (13 %).
//
// Raster mode (rows Timed/*_raster, whole: the walk with the drawer as the
// renderer's monitor and then the page's tokenization of the collected
// text; new rows Timed/*_raster_monitor: the same walk, its CPU time up to
// where the collected glyphs go to the tokenization; Timed/*_render: the
// renderer alone). First 20 pages. Instructions by callgrind of each row
// alone (--toggle-collect on the row's function; the monitor rows less
// CompletePageTokenizationProcess inclusive):
//
//                          raster (whole)   raster, monitor   Render alone   monitor / Render
//   pages_1000  instr.     4,582.6 M        2,612.2 M         2,509.3 M      1.04x
//               faults     -                12,373-12,390     12,006-12,021  (own process each)
//               CPU        668-938          382-521 (472)     444-513 (479)  0.99x at load 34-36
//   GeoTopo     instr.     3,705.5 M        2,929.2 M         3,012.9 M      0.97x
//               CPU        461-514          488-626 (541)     518-703 (529)  1.02x at load 34-36
//
// (Renderer::Render itself, inclusive: with the drawer as monitor 2,147.6 M
// against 2,052.1 M alone on pages_1000, 2,507.1 M against 2,598.2 M on
// GeoTopo, where the monitor's answers leave some operators unpainted.
// CPU: 3 repetitions interleaved in one process; the process's first row,
// a Render at 1,251 ms with the first-use costs, left out.) Goal at most
// 1.1x the renderer's own Render (the monitor's cost): met, 1.04x and 0.97x by
// instructions. The whole raster row is 1.8x and 1.2x by instructions: the
// rest is the tokenization (1,970 M and 776 M), not the monitor.
//
// The parsed content made smaller (2026-12-17 18:07-18:33 UTC;
// RelWithDebInfo, main 3013861 and this change, the shared 8-core machine
// at load average 32-50 (uptime), so the CPU times say little). Memory by
// /usr/bin/time -v of one process drawing cad_big once
// (--benchmark_filter='^Drawer/cad_big'), two runs each, beside
// mutool 1.21.1 draw -F bbox -o /dev/null in the same session; instructions
// by valgrind --tool=callgrind over the same whole process, one run each:
//
//                        main 3013861      now               mutool -F bbox
//   minor page faults    60,198 / 60,202   43,918 / 43,903   8,415 / 8,418
//   peak RSS (KB)        219,796 / 219,652 154,680 / 154,712 39,740 / 39,952
//   system time          1.23 / 1.01 s     0.91 / 0.84 s     0.18 / 0.31 s
//   instructions         12,312 M          12,281 M          5,813 M (2.11x)
//     content parse      1,790 M           1,753 M
//
// (vexel_drawing_dump of cad_big: 61,830 -> 45,546 faults, peak 222,568 ->
// 158,240 KB.) The faults: 27 % fewer, still 5.2x mutool's; the
// instructions hardly move (a matrix split once a matrix instead of once
// an operator). Goal, cad_big at most 1.5x bbox: NOT met (2.11x by
// instructions). What changed, with the same glyphs, tokens, lines,
// rectangles and shapes on all 344 corpus files and cad_big.pdf (849
// pages, vexel_drawing_dump of main's build and of this change, 0
// differences): the operator list is a deque in its arena (8 bytes an
// operator; the list's nodes were 24, and cad_big has 2 million), and a
// painting operator points at a matrix record that the reader shares among
// all operators under the same matrix (a stroke was 112 bytes, now 40).
// Where the faults are now (perf record -e page-faults, every 4th fault):
// the path operators themselves 29 % (m and l, 32 bytes each), the decoded
// stream's copy out of the filters' scratch 16 % and the inflate into that
// scratch 13 % (27 MB each; the scratch shrinks after every large stream),
// the strokes 11 %, the tokenizer's tokens 7 %, and the raw stream read
// twice, 5 % each (the page's look at its Contents at the document's open
// reads the stream's data too).
//
// The page's stream read once and inflated into its own string
// (2026-12-17 20:15-21:10 UTC; RelWithDebInfo, main b9add76 and this change,
// the shared 8-core machine at load average 29-38 (uptime), so the CPU times
// say little). Memory by /usr/bin/time -v of one process drawing cad_big once
// (--benchmark_filter='^Drawer/cad_big/'), beside mutool 1.21.1 draw -F bbox
// -o /dev/null in the same session; instructions by valgrind
// --tool=callgrind over the same whole process, one run each:
//
//                        main b9add76      now               mutool -F bbox
//   minor page faults    43,932 / 43,903   38,812 / 38,804   8,419 / 8,419
//   peak RSS (KB)        154,764           133,952 / 134,176 40,112 / 40,228
//   system time          0.84 s            0.67 / 0.74 s     0.16 / 0.12 s
//   instructions         11,252 M          11,275 M          5,813 M (1.94x)
//
// (Faults by perf record -e page-faults -c 1 of the same run: the decoded
// stream's copy out of the filters' scratch, 6.9 k, and the inflate into
// that scratch, 6.2 k, are gone; the zeroing of the string the inflate now
// writes into takes 8.2 k of them back: it is zeroed as it doubles, to
// 33.5 MB for 27.3 MB of content. The page's look at its Contents no longer
// reads the 8.5 MB stream: 2.1 k.) The instructions grow by 23 M (0.2 %),
// the string's zeroing (25 M) against the copy it replaces. Goal, cad_big at
// most 1.5x bbox: NOT met (1.94x by instructions). What changed, with the
// same glyphs, tokens, lines, rectangles and shapes on all 344 corpus files
// and cad_big.pdf (848 pages, vexel_drawing_dump of main's build and of
// this change, 0 differences, the error texts too): the page dictionary's
// test of its Contents reads the stream's dictionary and finds its data's
// end as a full read does (the same errors), without copying the data (not
// in an encrypted document); a Flate stream of unknown size whose encoded
// data is 128 KB or more inflates into a string of its own, its room
// reserved at eight times the input (touched only as written), grown past
// that as a string grows, and sent the scratch buffer's way (with that
// way's limits and errors) past the scratch buffer's ceiling. Where the
// faults are now: the operators' records as the reader makes them 36 %
// (m and l most), the strokes 14 %, the inflated stream 21 %, the raw
// stream's one read 5 %, malloc's fresh blocks 11 %, the lines' records 5 %. The parse of the content is 1,753 M instructions of the
// 11,275 M (its tokenizer 498 M, the numbers 307 M, the typed operators
// 508 M); the line passes of the strokes (AddVGHL, AddVGVL) 4,245 M and
// the page's tokenization 1,545 M are the largest.
//
// CPU, three fresh-process triples at load average 23-28 (21:25-21:27 UTC;
// main's row, this change's row, then the peer's row, each alone in its
// process): main 5,436 / 4,301 / 6,116 ms, now 4,997 / 5,669 / 3,844 ms,
// -F bbox 2,012 / 1,903 / 1,869 ms; at this load the spread of each row is
// wider than any difference, so no ratio is read from them.
//
// The glyphs' walks, the operators without operands and the points of the
// paths of lines made cheaper (2026-12-17 23:20 - 2026-12-18 00:05 UTC;
// RelWithDebInfo, main b2b47b4 and this change, the shared 8-core machine
// at load average 33-45 (uptime), so no CPU ratio is read). Instructions by
// valgrind --tool=callgrind over the whole process drawing cad_big once
// (--benchmark_filter='^Drawer/cad_big/'), beside mutool 1.21.1 draw -F
// bbox -o /dev/null in the same session, one run each; memory by
// /usr/bin/time -v of the same processes, two runs each:
//
//                          main b2b47b4      now               mutool -F bbox
//   instructions           10,873 M          9,904 M           5,813 M
//     ratio to -F bbox     1.87x             1.70x
//     content parse        1,753 M           1,558 M
//     page tokenization    1,546 M           1,176 M
//     PreparePath          1,229 M           1,074 M
//     AddLines, passes out   677 M             429 M
//     AddVGHL + AddVGVL    3,939 M           3,939 M
//   minor page faults      39,010 / 39,012   39,004 / 39,005   8,421 / 8,418
//   peak RSS (KB)          134,544 / 134,532 134,268 / 134,504 40,212 / 40,132
//   user + sys (load 40)   3.14 / 3.25 s     3.20 / 2.58 s     1.23 / 1.10 s
//
// Goal, cad_big at most 1.5x bbox: NOT met (1.70x by instructions; the
// line passes, not in this change, are 40 % of what is left). The faults
// and the peak do not move. What changed, with the same glyphs, tokens,
// lines, rectangles, shapes and error texts on all 344 corpus files and
// cad_big.pdf (vexel_drawing_dump of main's build and of each of the four
// steps, 0 differences): the anchor index's walk is a loop with the older
// halves pending on a stack instead of a call per run (cad_big's scattered
// labels make each glyph test thousands of runs); the overlap scan of a
// rotated glyph takes the angle's cosine and sine once instead of once a
// matching character; the quick content read types an operator without
// operands (q, Q, h, S, f, n, W, BT, ET ...) directly instead of through
// the keyword's copy, the inline-image decoder and the checked
// constructor, and reads a run of regular bytes in its loop; a path
// without curves gives its points straight off its vertices for the
// line passes and the shapes, where it was flattened into a copy twice
// and walked again.
//
// Fresh memory of the drawer on cad_big (2026-12-18 00:21-01:00 UTC;
// RelWithDebInfo, main b2b47b4 and this branch, the shared 8-core machine at
// load average 27-31 (uptime), so no CPU figure is read). Minor faults and
// peak by /usr/bin/time -v of one process drawing cad_big once
// (--benchmark_filter='^Drawer/cad_big/'), beside mutool 1.21.1 draw -F
// bbox -o /dev/null in the same session; instructions by valgrind
// --tool=callgrind over the whole process:
//
//                          main b2b47b4    Flate steps     + one-word matrix   mutool -F bbox
//   minor page faults      39,015          37,476 / 37,462 36,491 / 36,493    8,419 / 8,416
//   peak RSS (KB)          134,548         128,220 / 128,800 124,680 / 124,744 40,056 / 39,904
//   instructions                                           9,883 M (1.70x)     5,813 M
//
// (Instructions of this branch before the two steps: 9,904 M in the earlier
// session, the figures above; the steps leave them as they were.)
//
// Faults by phase before (perf record -e page-faults, -c 1 and -c 4 with
// dwarf call graphs): the content's parse 82 % (the typed operators 56 %:
// l 19 %, S 13 %, m 11 %, c 3 %; the inflate 21 %, the raw stream's read
// 5 %), the operator walk 6 %, the page's completion 9 % (the text tokens'
// reserved glyph rooms 6 %). The inflated content is already dropped when
// its operators are parsed (the document unloads the page's stream), so
// nothing held it. What changed, with the same glyphs, tokens, lines,
// rectangles, shapes and error texts on all 344 corpus files and
// cad_big.pdf (vexel_drawing_dump of main's build against each step, 690
// outputs each, 0 differences): a Flate stream of unknown size grows its
// own string inside the reserved room a megabyte at a time instead of
// doubling (the string zeroes what it grows over: 33.5 MB were touched for
// 27.3 MB of content), the doubling sizes still deciding when it leaves
// for the scratch buffer's way; and a painting operator keeps its matrix
// record and whether it owns it in one word (a stroke 32 bytes, was 40).
// Goal, cad_big at most 1.5x bbox by CPU: NOT met; faults still 4.3x the
// peer's. What is left is the records themselves (m and l 32 bytes, 8 more
// for the list's pointer, about 2 million of them), which only a parse that
// keeps paths packed would cut.
//
// The line passes on cad_big (2026-12-18 02:20-03:20 UTC; RelWithDebInfo,
// main 0411d67 and this branch, the shared 8-core machine at load average
// 26-30 (uptime), so no CPU ratio is read). Instructions by valgrind
// --tool=callgrind over the whole process drawing cad_big once
// (--benchmark_filter='^Drawer/cad_big/'), beside mutool 1.21.1 draw -F
// bbox -o /dev/null in the same session, one run each; memory by
// /usr/bin/time -v, two runs each:
//
//                          0411d67 (+ vertex rule)   now               mutool -F bbox
//   instructions           9,394 M                   9,350 M           5,813 M
//     ratio to -F bbox     1.62x                     1.61x
//     AddVGHL + AddVGVL    3,450 M                   3,406 M
//     a fill's cut           569 M                     505 M
//   minor page faults                                36,578 / 36,584   8,494 / 8,493
//   peak RSS (KB)                                    124,416 / 124,512 39,892 / 40,112
//   user + sys (load 27)                             3.65 / 3.75 s     1.89 / 1.85 s
//
// (The bench binary left in main's build folder gave 10,873 M: it is
// older than 0411d67, so the column before is this branch's first step,
// which moves no instruction.) Goal, cad_big at most 1.5x bbox: NOT met
// (1.61x by instructions). Where the passes go now: a segment's walk
// along the rows about it 1,380 M (of it the index walk 470 M and the
// touched lines' upkeep 220 M), the merges 680 M, most of it the
// compaction after them (1,285 of them, each renumbering the page's used
// buckets; the cuts' own 756 add 150 M). A word of cells for each eight
// rows, read before the buckets, was tried and dropped: on cad_big nearly
// every walk meets a row whose cells match (9,495 M with it). What changed, with the same
// glyphs, tokens, lines, rectangles, shapes and error texts on all 344
// corpus files and cad_big.pdf (vexel_drawing_dump against main's, 690
// outputs, 0 differences) and the same DXF and DWG bytes and exit codes of
// the conversions (1,362 files, 358 exit codes, against main's): a fill's
// cut of the page's pieces reads first the pieces' cells by row, kept by
// the index as pieces are added and grow, and scans the pieces only when
// one may lie in the fill.
//
// The merges' compaction, the index's floor and the text tokens' rooms on
// cad_big (2026-12-18 05:20-06:35 UTC; RelWithDebInfo, main 854dd8e and
// this branch, the shared 8-core machine at load average 29-46 (uptime),
// so no CPU ratio is read). Instructions by valgrind --tool=callgrind
// over the whole process drawing cad_big once
// (--benchmark_filter='^Drawer/cad_big/'), beside mutool 1.21.1 draw -F
// bbox -o /dev/null in the same session, one run each; memory by
// /usr/bin/time -v, two runs each:
//
//                          main 854dd8e      compaction, floor  + token rooms      mutool -F bbox
//   instructions           9,356 M           9,071 M            9,068 M            5,813 M
//     ratio to -F bbox     1.61x             1.56x              1.56x
//     AddVGHL + AddVGVL    3,405 M           3,121 M
//     the merges' Compact    500 M             290 M
//       of it the index's    418 M             156 M
//   minor page faults      30,091 / 30,007   29,958 / 29,903    28,083 / 28,109    8,418 / 8,419
//   peak RSS (KB)          125,532 / 125,076 125,256 / 125,040  125,464 / 125,728  40,164 / 40,156
//   user + sys (load 35)   3.75 / 3.07 s     3.34 / 3.88 s      2.60 / 3.97 s      1.64 / 2.16 s
//
// Goal, cad_big at most 1.5x bbox: NOT met (1.56x by instructions); the
// faults fall 6 %, the peak does not move (it is the content's operator
// records). A merge drops a line or two (cad_big: 1,381 lines in 2,041
// compactions), and each renumbered every used bucket of the page (14
// million entries): a bucket now names its line by an id that stays when
// the list is compacted, so a compaction moves only the slots after the
// first dropped one and takes the dropped ones out of their buckets (the
// walks read the slot through one more load, 4 M). The index's keys and
// cells take an inline floor instead of the library's (no rounding
// instruction in the build's target; 25 M and the calls). A text token
// reserves room for 16 characters, not 50 (with a glyph's geometry each,
// 2.9 KB of fresh memory a token; 96 % of cad_big's 4,231 tokens are
// within 16). The same glyphs, tokens, lines, rectangles, shapes and
// error texts on all 344 corpus files and cad_big.pdf (vexel_drawing_dump
// against main's, 690 outputs, 0 differences, at each step) and the same
// DXF and DWG bytes and exit codes of the conversions against main's
// (1,362 files, 358 exit codes, at each step).
//
// The tokenizer's anchor walks on cad_big (2026-12-18 08:10-09:15 UTC;
// RelWithDebInfo, main a39a915 and this branch, the shared 8-core machine at
// load average 17-34 (uptime), so no CPU ratio is read). Instructions by
// valgrind --tool=callgrind over the whole process drawing cad_big once
// (--benchmark_filter='^Drawer/cad_big/'), beside mutool 1.21.1 draw -F
// bbox -o /dev/null in the same session, one run each; memory by
// /usr/bin/time -v, two runs each (main's column by main 854dd8e's binary,
// whose outputs are a39a915's):
//
//                          main a39a915      band walks         + rotated test     mutool -F bbox
//   instructions           9,067 M           8,418 M            8,399 M            5,813 M
//     ratio to -F bbox     1.56x             1.45x              1.44x
//     EarlySteps           1,138 M             490 M              470 M
//       ScanOverlaps         844 M             426 M              406 M
//       of it ScanRotated    291 M             291 M              271 M
//   minor page faults      8,052 / 7,918                        7,968 / 7,996      8,415 / 8,419
//   peak RSS (KB)          126,476 / 126,004                    126,368 / 126,400  39,956 / 40,220
//   user + sys (load 30)   2.81 / 3.08 s                        2.91 / 2.03 s      1.17 / 1.46 s
//
// (The faults are a third of the last stop's 28 k on both sides of main's
// binary and ours this session; mutool's did not move.) Goal, cad_big at
// most 1.5x bbox: met by instructions (1.44x), not yet read in CPU on a
// quiet machine. cad_big's 16,308 glyphs are labels scattered over the
// page, and every run of the anchor index's tree holds tokens above and
// below a glyph, so the overlap scan and the interleaving test read nearly
// every token for each glyph (52 k and 18 k instructions a glyph). The
// index also keeps its tokens in rows of 16 units by vertical extent, and a
// walk whose skip rejects every token outside a band reads that band's rows
// newest first (the same visits in the same order; back to the tree for a
// wide band, rows that hold a quarter of the tokens, or the rest of a walk
// whose visit moved a token). The rotated glyphs' scan tests a token's
// height before the call for its angle. The same glyphs, tokens, lines,
// rectangles, shapes and error texts on all 344 corpus files and
// cad_big.pdf (vexel_drawing_dump against the baseline, 690 outputs, 0
// differences, at each step) and the same DXF and DWG bytes and exit codes
// of the conversions (1,362 files, 358 exit codes, at each step).
//
// The lines' merge walk with its bucket test inlined (2026-12-18 09:25-09:32
// UTC; RelWithDebInfo, the shared 8-core machine at load average 5-13
// (uptime)). Instructions by valgrind --tool=callgrind over the whole
// process drawing cad_big once (--benchmark_filter='^Drawer/cad_big/'),
// beside mutool 1.21.1 draw -F bbox -o /dev/null in the same minutes, one
// run each; memory by /usr/bin/time -v, two runs each:
//
//                          rotated test      bucket test inlined   mutool -F bbox
//   instructions           8,398 M           8,236 M               5,813 M
//     ratio to -F bbox     1.44x             1.42x
//     MergeSegment         1,353 M           1,192 M
//   minor page faults                        7,832 / 8,060         8,416 / 8,419
//   peak RSS (KB)                            125,508 / 126,328     39,476 / 40,252
//   user + sys (load 8)                      1.58+0.94 / 1.78+0.41 s  1.46+0.15 / 1.68+0.15 s
//
// Each of cad_big's 2.2 M segments walks the seven unit buckets within 3
// units of it, and the bucket's test (its cells against the segment's, then
// its first start) was a call of its own: 15.5 M calls of about 31
// instructions. Inlined into the key loop, the same buckets are read in the
// same order. Goal, cad_big at most 1.5x bbox: met by instructions (1.42x);
// not read in CPU here (the load moved). The same glyphs, tokens, lines,
// rectangles, shapes and error texts on all 344 corpus files and cad_big.pdf
// (vexel_drawing_dump against the baseline, 690 outputs, 0 differences)
// and the same DXF and DWG bytes and exit codes of the conversions (1,362
// files, 358 exit codes).
//
// The content information's raw walk made cheaper (2026-12-17 16:05-16:25
// UTC; RelWithDebInfo, the shared 8-core machine at load average 27-39
// (uptime); pages_1000.pdf from make_bench_pdfs.py). Instructions by
// valgrind --tool=callgrind of the Timed row's function alone
// (--toggle-collect=*ContentInfoFile*: the document's open and every
// page's GetContentInfo, the bench's start-up left out), ContentInfoFile
// built by itself against the engine libraries of main 47a683e and of
// this change (bench_drawing's other libraries were not built in that
// session); mutool 1.21.1 -F bbox over its whole process, same session:
//
//                         main 47a683e   now        mutool -F bbox   ratio (main)
//   instructions          1,210.6 M      899.2 M    6,893.8 M        0.130x (0.176x)
//   CPU (user + sys)      0.47-0.59 s    0.38-0.68 s  0.92-1.03 s    (whole processes with start-up, load 38-39)
//
// Goal at most 0.2x: met by instructions (0.130x; the lead's quiet CPU
// figure for main was 0.219x, so the cut of 26 % should bring it to about
// 0.16x). What changed, with the same content information (all bits, or
// the same error) on all 848 corpus pages of 344 files and the 1,000 of
// pages_1000 (vexel_engine_corpus_probe of main and of the change, 1,848
// pages, 0 differences): the quick pass is handed the analyser's filter of
// keyword first bytes and steps over every operator that can no longer
// change the byte without a call (painting and clipping once vector
// graphics are found, Tr and the text operators once text is; marked
// content, Do and inline images always), which took the keyword's
// copy, two classifications, two virtual calls and the recycling off
// nearly every operator (Classify 48 M, the keyword's assign 63 M, Consume,
// WantsOperands and Recycle 60 M before); and the runs of regular bytes are
// read inline through one table (SkimToken 324 M -> 213 M). What is left:
// zlib's inflate and Adler-32 348 M (39 %), the byte pass 339 M (SkimToken
// 213 M, Skim 74 M, SkipSpace 52 M), the copy of the decoded streams 21 M.
//
// The drawer's fonts held by the document for the next page (2026-12-17
// 15:41-16:30 UTC; RelWithDebInfo at main 47a683e and this change, the
// shared 8-core machine at load average 19-45 (uptime); instructions by
// valgrind --tool=callgrind over the whole process, one draw, start-up
// included (--benchmark_filter=^Drawer/<row>/); mutool 1.21.1 counted in
// the same session):
//
//   GeoTopo   instr.   main 2,280 M   now 2,242 M    -F stext 2,596 M (0.86x)    -F txt 1,431 M (1.57x)
//   text_1000 instr.                  now 11,936 M   -F stext 27,491 M (0.43x)   -F txt 11,717 M (1.02x)
//
// (No CPU times: at load 19-45 on 8 cores they say nothing.) Goals: text at
// most 1.0x stext, met on both; at most 1.5x txt, met on text_1000 (1.02x),
// NOT met on GeoTopo (1.57x by instructions, about 96 M above it). The
// "now" figures were counted on a build that also read escaped literal
// strings in the content parse's quick pass (GeoTopo's parse 8-10 M less),
// a step not kept here. What changed, with the same glyphs, tokens, lines,
// rectangles and shapes on all 344 corpus files (847 pages,
// vexel_drawing_dump before and after, 0 differences): the document holds
// the drawer's fonts of the pages drawn last instead of their library
// fonts, and a page takes an earlier page's font of the same dictionary
// (and the same KeepOrigFontNames) instead of making it again; the font's
// installed matches were 42 M on GeoTopo (FontEnum_GetMatch 38 M), and
// text_1000 made its two fonts on each of its 1,000 pages. Where GeoTopo's
// 2,242 M go now (inclusive): the operator walk 1.19 G, of it painting
// paths 0.55 G (IntersectPaths 0.16 G, the line passes 0.30 G) and forms
// 0.44 G; the tokenizer's AddChar 0.44 G (EarlySteps 0.30 G, the overlap
// scan 0.09 G, DecideJoin 0.12 G); the content parse 0.30 G; the library
// fonts' first builds 0.12 G (FontType1 0.10 G); the image renders 0.11 G;
// the document's open 0.11 G (the installed-font listing through
// fontconfig 0.07 G, once a process) and the engine's font registry 0.04 G.
//
// The line passes and the strokes' clip test (2026-12-17 16:07-16:34 UTC,
// load average 30-46, so no CPU times): bench_drawing's own cad_big row was
// not counted this time; the drawer's first pass inside the whole
// conversion of cad_big.pdf (callgrind, Draw::TokenizePage inclusive)
// 13,717 M on main 47a683e, 12,655 M after (1.08 x fewer), the second
// pass 5,032 to 4,169 M, the DXF byte for byte the same. Goal against
// -F bbox: not measured in this session.
//
// The content parse read straight into the typed operators (2026-12-17
// 12:40-13:00 UTC; RelWithDebInfo, the shared 8-core machine at load
// average 50-57 (uptime); instructions by valgrind --tool=callgrind over
// the whole process, one draw, start-up included; mutool 1.21.1 counted in
// the same session):
//
//   GeoTopo instr.   before 2,645 M   now 2,373 M   -F stext 2,596 M (0.91x)   -F txt 1,431 M (1.66x)
//           CPU                       354-904 ms    690-715 ms                 544-647 ms
//   cad_big instr.                    14,020 M                                 -F bbox 5,813 M (2.41x)
//           CPU                       2,250-5,265 ms                           1,490-1,510 ms
//
// (CPU: the drawer's repetitions in one process, the first with the
// process's first-use costs; mutool one process a run.) Goals: text at
// most 1.0x stext, met by instructions (0.91x) and in CPU time; at most
// 1.5x txt, NOT met by instructions (1.66x), met in CPU time at this load.
// cad_big at most 1.5x bbox: NOT met by instructions (2.41x; path
// preparation, the lines' merges and the overlap scan are most of it, the
// content parse 1,796 M), in CPU time 1.51x on the repeated draw.
//
// What changed, with the same glyphs, tokens, lines, rectangles and shapes
// on all 344 corpus files (vexel_drawing_dump before and after each step,
// 0 differences): the content parse's operands are read in one pass over
// the bytes, and operators whose operands are all plain numbers, names and
// strings are made directly in their classes; everything else goes through
// the object reader as before. GeoTopo's parse: 548 M -> 275 M (252,000
// operators: 2,170 -> 1,090 instructions an operator).
//
// The glyph list's pool against std::pmr::unsynchronized_pool_resource
// with std::pmr::list (same session, instructions): GeoTopo 2,373 M with
// the pool against 2,409 M with the standard one; three draws of the
// 50,000-glyph page (--toggle-collect=*DrawMeasured*) 745 M against 796 M.
// The standard one is slower, so the pool stays. (The heap figures of the
// Growth rows do not compare them: the standard resource asks operator new
// with an alignment, which the counter below does not see.)

// The paths' intersections without Clipper, growth and memory (2026-12-17
// 10:15 UTC; RelWithDebInfo, the shared 8-core machine at load average
// 37-46 (uptime), so CPU times drift by tens of per cent; instructions by
// valgrind --tool=callgrind over the whole process, mutool 1.21.1):
//
//   GeoTopo instr.   before 3.19 G   now 2.64 G   -F stext 2.60 G (1.02x)   -F txt 1.43 G (1.85x)
//           CPU                      665 ms       684 ms (0.97x)            645 ms (1.03x)
//
// (2.72 G before the glyph list's pool.) Goals: at most 1.0x stext, NOT
// met by instructions (1.02x), met in CPU time at this load; at most 1.5x
// txt: NOT met by instructions (1.85x), met in CPU time (1.03x, the txt run
// under the same load).
//
// (before: main's code with this file's harness; the last note's 3.36 G
// came from an older harness.) What changed, with the same glyphs, tokens,
// lines, rectangles and shapes on all 344 corpus files (848 pages,
// vexel_drawing_dump before and after each step): IntersectPaths works out
// a rectangle in a rectangle, and a convex polygon well inside another,
// without Clipper (GeoTopo's shading bands in their hexagonal clip were
// 19,329 of its 19,520 intersections left); the drawer keeps its last fill
// area and clipped outline per thread for their second pass (every fill
// asked twice for each); the glyph list's nodes come from a pool. Clipper
// now runs 768 times on GeoTopo instead of 40,008.
//
// Growth (rows Growth/glyphs and Growth/segments, pages made at bench
// time): the page's draw (parse, walk, tokenizer) on a fresh document less
// that of the same page with one item, per item; instructions by callgrind
// (--toggle-collect=*DrawMeasured* and *DrawBaseline*, three draws each):
//
//   glyphs     1,000: 4,658   10,000: 5,055   50,000: 5,121 instr./glyph (1.10x)
//   segments  10,000: 3,043  100,000: 3,067  10^6:   3,088 instr./segment (1.01x)
//
// Goal: time per item within 1.5x: met by instructions. CPU time per item
// at this load: glyphs 1.25 / 0.57 / 1.59 us, segments 0.36 / 0.30 /
// 0.60 us; the one-item page itself takes 9.4 M (glyphs) and 5.0 M
// (segments) instructions (the document's colours and font).
//
// Memory (the same rows; the peak of the heap over what is live before
// the draw, the content already parsed and the font loaded; operator new
// only, so FreeType's and zlib's own mallocs are not in it):
//
//   glyphs     1,000: 249 B   10,000: 221 B   50,000: 226 B per glyph       (goal 300 B: met)
//   segments  10,000:  66 B  100,000:  56 B   10^6:    49 B per segment     (goal 150 B: met)
//
// The parsed content itself: 4-5 B a glyph (200 glyphs a Tj) and 56-59 B a
// segment (one l each).

// The text side made cheaper (2026-12-17 07:15 UTC; RelWithDebInfo, the
// shared 8-core machine at load average 79-93 (uptime), drawer and mutool
// 1.21.1 in the same run; text_1000.pdf from make_bench_streams.py,
// cad_big.pdf from make_bench_pdfs.py). Instructions by valgrind
// --tool=callgrind over the whole process (the drawer's run alone through
// --benchmark_filter, start-up included), CPU time of one run:
//
//   file                 drawer before   drawer now   -F stext         -F txt           -F bbox
//   GeoTopo  instr.      3.73 G          3.36 G       2.60 G (1.29x)   1.43 G (2.35x)
//            CPU                         954 ms       852 ms (1.12x)   918 ms (1.04x)
//   text_1000 instr.     15.25 G         14.2 G       27.5 G (0.52x)   11.7 G (1.21x)
//            CPU                         2114 ms      3215 ms (0.66x)  1356 ms (1.56x)
//   cad_big  CPU         9795 ms                                                        2093 ms (4.7x)
//
// What changed, each with the same glyphs, tokens, lines, rectangles and
// shapes on all 344 corpus files (vexel_drawing_dump before and after):
// the engine document holds the last 64 library fonts drawn with, so the
// core's ten-font cache stops rebuilding them on each page (GeoTopo: 175
// Type 1 fonts built for its 43, now 53); each device colour family keeps
// its space and its last eight conversions; glyph names are read only for
// the two fonts fixed by name; the rectangular clip box is found once a
// string; the matrix product is inline.
//
// Goals: text at most 1.0x stext: met on text_1000, NOT on GeoTopo (1.29x
// by instructions); at most 1.5x txt: met on text_1000 by instructions
// (1.21x; 1.56x in CPU time at load 92), NOT on GeoTopo (2.35x). cad_big
// at most 1.5x bbox: NOT met (4.7x in CPU time). What GeoTopo's 3.36 G
// go to now: painting paths 1.31 G (Clipper's intersections 0.62 G, the
// line passes 0.62 G), the content parse 0.54 G, the tokenizer's AddChar
// 0.43 G, fonts 0.18 G (the 53 builds), the image renders 0.12 G, the
// document's open 0.11 G, the text handler 0.15 G, colours 0.07 G.
// Growth and memory per glyph and segment are still not measured here.

// Figures (2026-12-16 21:55 UTC, after colour converters kept their
// one-colour transforms; RelWithDebInfo, the shared 8-core machine at load
// average 28 (uptime), CPU time of one run, drawer and mutool 1.21.1 in the
// same run):
//
//   file                          drawer    mutool draw -F stext   -F txt   -F bbox
//   GeoTopo-komprimiert (117 p)   1704 ms              598 ms      578 ms
//   cad/usa.pdf                     21 ms                                   15 ms
//
// At that load CPU times drift, so the same GeoTopo runs were counted under
// valgrind --tool=callgrind (instructions, the whole process; the bench's
// start-up alone is 0.06 G):
//
//   drawer 4.59 G   mutool -F stext 2.60 G (1.77x)   mutool -F txt 1.43 G (3.21x)
//
// Goals: text at most 1.0x `-F stext` and 1.5x `-F txt`: NOT
// met, GeoTopo takes 1.77x stext and 3.2x txt in instructions (2.8x and
// 2.9x in CPU time); before the colour fix it took 14.7x and 21x. The top
// of the drawer's profile: atan2 (6 %), malloc and free (9 %), the point in
// polygon test (3 %), the tokenizer's overlap scan (2 %). Vectors at most
// 1.5x `-F bbox` on cad_big.pdf: not measured (no cad_big.pdf in the
// build's bench folder); usa.pdf takes 1.4x in CPU time, within the noise
// of a 15 ms run. text_1000.pdf was not in the build's bench folder then.
// Growth and memory per glyph and segment are not measured.

// The simplified drawer and the content information (2026-12-17 04:14 UTC,
// load average 13.5-14.0 before and after (uptime), pages_1000.pdf from
// make_bench_pdfs.py, CPU time of a run with the document's open, three
// runs each, mutool 1.21.1 in the same run):
//
//   simplified drawer (text and vectors)   740 / 716 / 693 ms
//   content information, every page        147 / 146 / 148 ms
//   mutool draw -F bbox                    810 / 833 / 833 ms
//
// By instructions (valgrind --tool=callgrind, the whole process, the same
// session): the simplified drawer 6.13 G, the content information 1.30 G,
// mutool -F bbox 6.89 G. Goals: the simplified drawer at most 1.0x
// -F bbox: met, 0.89x by instructions and 0.83-0.91x in CPU time. The
// content information at most 0.2x: met, 0.19x by instructions and
// 0.18x in CPU time.
//
// Before (03:33 UTC, load 17-20): the drawer 7.71 G (1.12x), 994 / 950 /
// 942 ms beside mutool's 853 / 842 / 939 ms, 37 % of it in Clipper's one
// intersection a stroke. A side of no area (a stroked line) now answers
// without Clipper (6.91 G), and the polygons are built without a copy
// into buffers and one Clipper kept per thread (6.13 G). What is left:
// the content's parse 36 %, the intersections 21 % (Clipper's Execute
// 10 %).

// Images with less fresh memory (2026-12-17 20:14-21:26 UTC; RelWithDebInfo,
// main b9add76 and this change built side by side, the shared 8-core
// machine at load average 24-43 (uptime), so the figures to read are page
// faults and instructions; images.pdf from make_bench_pdfs.py; mutool
// 1.21.1). One process a run: bench_drawing --benchmark_filter=
// '^Drawer/images/' and mutool draw -q -r 150 -F pnm -o /dev/null, in turn.
//
//                          main b9add76       now                mutool -F pnm -r 150
//   minor faults           73,425-73,450      43,496-43,506      55,317-55,324
//   peak RSS               194.3-194.5 MB     142.0-142.5 MB     186.2 MB
//   instructions           7,505.7 M (1.007x) 7,335.6 M (0.984x) 7,451.5 M
//
//   CPU, task-clock (ms), five triples in turn at load 24-30:
//     now      3,404  4,849  3,137  3,105  3,488
//     mutool   6,317  5,835  4,014  5,887  5,157
//     main     7,509  6,665  5,649  6,033  5,511
//     now / mutool 0.54 0.83 0.78 0.53 0.68 (median 0.68x);
//     main / mutool 1.19 1.14 1.41 1.02 1.07 (median 1.14x)
//
// (Faults and CPU by perf stat -e page-faults,task-clock over the whole
// process, the bench's start-up alone 724 faults; peak by /usr/bin/time -v.
// Instructions by valgrind --tool=callgrind, OMP_NUM_THREADS=1, the whole
// process less the bench's start-up of 56.1 M; mutool over its process.)
// Where main's faults went (perf record -e page-faults): the bitmaps' zero
// fill 28 %, the image cache's bands of keys 23 % (the fax page: two bands
// of 3000 rows of 9,933 keys, 30 MB each), the copy of DeviceRGB samples
// into their RGB band 21 % (SamplesIntToInt: 36, 20 and 6.75 MB), the
// decoded streams 21 %. What changed, with every token the same
// (vexel_drawing_dump, bitmap pixels by MD5: images.pdf's 4 pages and 5
// bitmaps, and all 344 corpus files, 848 pages, 3,435 bitmaps, 0
// differences, before and after each step): wherever the renderer draws
// an image outside a pattern cell, its image cache reads 8-bit device
// samples of the target's own family in place (they are their
// conversion), and bands of keys hold at most 4 MB and overlap by 32
// rows, so that a filter window never straddles two (7,561.8 -> 7,480.7 M over the process; without the
// overlap the seams' windows went pixel by pixel, +149 M); the drawer's
// image bitmap is no longer zero-filled before the renderer clears it to
// the paper (89 M). Now the bitmaps' first touch (in the renderer's clear)
// is 48 % of the faults, the decoded streams 33 % (DCTDecode 21 %,
// FlateDecode 11 %), the bands of keys 9 %. Goal at most 1.2x mutool:
// met at this load in every triple (0.53-0.83x; main 1.02-1.41x in the
// same runs), by instructions 0.98x, faults 0.79x mutool's; to be read
// again on a quiet machine.

// Images (2026-12-17 06:55 UTC, load average 70-72 (uptime), images.pdf
// from make_bench_pdfs.py, 4 pages, mode 0 with the default options, three
// runs each, mutool 1.21.1 in the same run):
//
//   drawer                             9951 / 7601 / 8146 ms
//   mutool draw -F pnm -r 150          3435 / 3670 / 3587 ms
//
// Goal at most 1.2x: NOT met, 2.2-2.8x in CPU time (no callgrind count at
// this load). perf (cpu-clock): 28 % memmove and 6 % memset in the
// colour conversion's image copies (DAL::Colors::Image, SamplesIntToInt),
// 22 % the renderer's resampling (ResampleAt), 6 % the drawer's clearing
// of its bitmap (RenderImage), 9 % page faults of those copies.
//
// By instructions (10:05 UTC, main 826b16f, load 43-48; callgrind, the
// drawer's row alone less the bench's start-up): the drawer 18,776 M
// against mutool -F pnm -r 150 7,451 M (2.52x; goal 1.2x NOT met). Of the
// drawer's: the renderer's filtered spans 13.50 G (SpanGenerators.h, 72 %),
// the colour conversion of the samples 1.54 G (DAL::Colors::Image, the
// repacking 0.50 G of it), the image streams' decoding when the drawer
// first locks the image 1.68 G. The copies the perf profile shows are
// costly in time (memory traffic and page faults), not in instructions.

// Images again (2026-12-17 12:35-13:05 UTC, load average 46-55 (uptime);
// callgrind, OMP_NUM_THREADS=1, the drawer's row alone less the bench's
// start-up of 56.0 M; mutool 1.21.1 -F pnm -r 150 in the same session):
//
//                         main 8a75c13    now          mutool       ratio (main)
//   instructions          9,378 M         8,574 M      7,451 M      1.15x (1.26x)
//   CPU, one run each     6,639 ms        5,716 ms     4,237 / 3,796 ms beside each
//
// Goal at most 1.2x: met by instructions (1.15x); by CPU 1.51x at this
// load (main 1.57x). What changed: one-component pictures whose colours are
// one-byte keys (the CCITT fax, the gray DCT page) are filtered as keys
// from a cache of one byte a pixel (rendering/images). The renderer's
// filtered spans are now 5.8 G with what they call (keyed 3.36 G, RGB
// 2.10 G, the soft mask's gray 0.34 G; main: 6.27 G in the RGB one);
// beside them the Paeth predictor 0.38 G, inflate 0.30 G, JPEG 0.35 G,
// clearing 0.31 G and blending 0.75 G.

// Raster mode and the monitor path (2026-12-17 09:40 UTC, RelWithDebInfo
// at main 826b16f, the shared 8-core machine at load average 39-47
// (uptime); pages_1000.pdf from make_bench_pdfs.py; CPU time, median of
// three runs; instructions by valgrind --tool=callgrind, the row alone
// through --benchmark_filter, less the bench's own start-up of 65.6 M):
//
//   first 20 pages        raster mode    Render alone   ratio
//   pages_1000  CPU       596 ms         296 ms         2.01x
//               instr.    4,657 M        2,537 M        1.84x
//   GeoTopo     CPU       417 ms         346 ms         1.20x
//               instr.    3,902 M        3,072 M        1.27x
//
// The monitor's own cost is small: Renderer::Render with the drawer as
// its monitor (which collects the text on the way) against Render alone,
// inclusive instructions, 2,185 M against 2,048 M on pages_1000 (1.07x)
// and 2,660 M against 2,616 M on GeoTopo (1.02x); RasterPage, the bitmap
// included, against the peer row less its document's open: 1.03x and
// 0.99x. The rest of raster mode is the page's tokenization of that text
// (CompletePageTokenizationProcess: 1,977 M on pages_1000, of which the
// glyph gaps 1.08 G, nearly all the occupancy grid's column gaps, and the
// line order 0.73 G; 779 M on GeoTopo),
// which the renderer alone does not do. Goal at most 1.1x "the monitor's
// cost": met for the monitor (1.02-1.07x); NOT met for the whole of
// raster mode (1.27-1.84x by instructions).
//
//   100 images over 10^4 operators   direct path   monitor path (30 deg)
//               CPU                  45.2 ms       71.7 ms (1.59x)
//               instr.               529 M         861 M (1.63x)
//
// Goal at most 2x the direct path: met (each turned image renders the
// page's operators with a monitor that lets only its own one paint).
//
// The content information and the simplified drawer again in the same
// session (callgrind, whole process): the content information 1,288 M
// against mutool -F bbox 6,894 M (0.19x, met); CPU 273 ms against
// 1,295 ms (0.21x at load 39). The simplified drawer 6,002 M against
// 6,894 M (0.87x, met by instructions); CPU 1,348 ms against 1,295 ms
// (1.04x at load 39, where CPU times drift by more than that).

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/dal/document/Content.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/Renderer.h"
#include "quelm/Numbers.h"
#include "quelm/Text.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/drawing/TrivialDrawer.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "folian/dal/document/Core.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/ConversionSwitches.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

std::int64_t LiveHeapBytes();
std::int64_t PeakHeapBytes();
// Counting starts here (it costs the other rows' figures nothing before).
void ResetPeakHeap();

namespace {

using namespace Zorvane;
using namespace Zorvane::Vexel;

std::string Corpus(const std::string& name)
{
    if (const char* dir = std::getenv("PLOTMERE_CORPUS_DIR"); dir && *dir)
        return std::string(dir) + "/" + name;
    return std::string(PLOTMERE_SOURCE_DIR) + "/../shared/corpus/" + name;
}

std::string Bench(const std::string& name)
{
    if (const char* dir = std::getenv("PLOTMERE_BENCH_DIR"); dir && *dir)
        return std::string(dir) + "/" + name;
    return std::string(PLOTMERE_BINARY_DIR) + "/bench/" + name;
}

double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void DrawFile(const std::string& path)
{
    Options options;
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    PDF::Document document(options, wide, "");
    const auto fonts = std::make_shared<FontTrackers>();
    for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n) {
        PDF::Draw draw(&document, document.GetPDFPage(n));
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        switches.Set(ConversionSwitches::kDrawingOutput, true);
        benchmark::DoNotOptimize(draw.TokenizePage(options, fonts, &switches, nullptr));
    }
}

// The simplified drawer over every page, text and vector graphics wanted,
// into a sink that only counts.
struct CountingSink : TrivialDrawer::Sink {
    std::size_t glyphs = 0, segments = 0;
    void AddText(const TrivialSegment&, const std::vector<TrivialGlyph>& g) override { glyphs += g.size(); }
    void AddTrivialVG(const std::vector<TrivialSegment>& s, std::uint32_t, double) override
    {
        segments += s.size();
    }
};

void TrivialFile(const std::string& path)
{
    Options options;
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    PDF::Document document(options, wide, "");
    CountingSink sink;
    for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n)
        document.GetPDFPage(n)->CreateTrivialDrawer(true, true, &sink)->Draw(nullptr);
    benchmark::DoNotOptimize(sink.glyphs + sink.segments);
}

// Every page's content information on a fresh document.
void ContentInfoFile(const std::string& path)
{
    Options options;
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    PDF::Document document(options, wide, "");
    for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n)
        benchmark::DoNotOptimize(document.GetPDFPage(n)->GetContentInfo());
}

// The first kRasterPages pages in raster mode (the renderer with the
// drawer as its monitor, which collects the text) ...
constexpr std::uint32_t kRasterPages = 20;

// ... and raster mode's render alone: the same walk, its CPU time up to
// where the collected glyphs go to the page's tokenization (which the
// renderer alone does not do), so the row shows what the monitor costs.
double untimedMs = 0;

class RenderThenStop final : public PDF::Draw {
public:
    using PDF::Draw::Draw;
    double collectedAt = 0;

protected:
    void OnGlyphsCollected(const PageCharList&) override { collectedAt = ProcessCpuMs(); }
};

void RasterPage(Draw& draw, const Options& options, const std::shared_ptr<FontTrackers>& fonts)
{
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    Bitmap out;
    DrawPageFlags flags;
    draw.DrawThePage(out, kDrawModeRaster, &options, fonts, &switches, &flags, nullptr);
    benchmark::DoNotOptimize(out.GetPixels().data());
}

void RasterPages(const std::string& path, bool renderOnly)
{
    Options options;
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    PDF::Document document(options, wide, "");
    const auto fonts = std::make_shared<FontTrackers>();
    const std::uint32_t pages = std::min(document.GetPageCount(), kRasterPages);
    for (std::uint32_t n = 1; n <= pages; ++n) {
        if (!renderOnly) {
            RasterPage(*document.GetPDFPage(n)->CreateDraw(), options, fonts);
            continue;
        }
        double collectedAt = 0;
        {
            // The drawer goes with its tokens, in the untimed part.
            RenderThenStop draw(&document, document.GetPDFPage(n));
            RasterPage(draw, options, fonts);
            collectedAt = draw.collectedAt;
        }
        if (collectedAt > 0)
            untimedMs += ProcessCpuMs() - collectedAt;
    }
}

void RasterFile(const std::string& path) { RasterPages(path, false); }
void RasterMonitorFile(const std::string& path) { RasterPages(path, true); }

// ... and the same pages through the renderer alone, as raster mode calls
// it (bitmap, resolution, options, rotation) but without a monitor.
void RenderFile(const std::string& path)
{
    namespace Rendering = Folian::DAL::Rendering;
    Options options;
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    PDF::Document document(options, wide, "");
    const auto& core = document.GetCore();
    const int model = static_cast<int>(options.GetOutputColorModelSpace());
    const double scale = Quelm::SPP::FromSPI(Quelm::SPI(options.GetImageSPI())).Value();
    const bool pageSwitch = ConversionSwitches::FromOptions(options).IsSet(ConversionSwitches::kPageRotation);
    const std::uint32_t pages = std::min(document.GetPageCount(), kRasterPages);
    for (std::uint32_t n = 1; n <= pages; ++n) {
        const auto page = document.GetPDFPage(n);
        Bitmap out = PDF::FittedBitmap(scale, page->GetWidth(pageSwitch), page->GetHeight(pageSwitch), model);
        Rendering::Renderer::RenderOptions renderOptions;
        renderOptions.applyClipping = options.GetUseClippingPath() ? 1 : 0;
        renderOptions.option5 = 1;
        renderOptions.textOption = 0;
        const auto& box = page->GetPageBox();
        const double pageBox[4] = {box.x1, box.y1, box.x2, box.y2};
        double area[4] = {box.x1, box.y1, box.x2, box.y2};
        Rendering::Renderer renderer(out.GetPixels().data(), out.GetWidth(), out.GetHeight(),
                                     PDF::Document::GetColorSpaceFolian(model), {}, false,
                                     -static_cast<std::int32_t>(out.GetStride()), pageBox);
        const std::int16_t rotation = static_cast<std::int16_t>(page->GetRotation(pageSwitch));
        const Folian::DAL::Core::AutoContentRelease guard(core);
        const auto content = core->GetContent(page->GetPageADP());
        renderer.Render(core, area, &rotation, 2, content->operators, page->GetResourcesADP(), &renderOptions,
                        nullptr, nullptr);
        benchmark::DoNotOptimize(out.GetPixels().data());
    }
}

// A page of 10^4 operators: 100 blocks of 48 filled rectangles (96
// operators) and one image drawn by q cm Do Q, turned by 30 degrees
// (the monitor path) or upright (the direct path). Written once into the
// system's temporary folder.
std::string MonitorPage(bool turned)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / (turned ? "bench_monitor_turned.pdf" : "bench_monitor_upright.pdf"))
            .string();
    std::string samples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            samples += {static_cast<char>(x * 16), static_cast<char>(y * 16), static_cast<char>(128)};
    std::string content;
    char line[160];
    for (int block = 0; block < 100; ++block) {
        for (int r = 0; r < 48; ++r) {
            std::snprintf(line, sizeof line, "%d %d 4 4 re f\n", 20 + (block % 10) * 57 + (r % 8) * 6,
                          40 + (block / 10) * 72 + (r / 8) * 6);
            content += line;
        }
        const double x = 30 + (block % 10) * 57, y = 60 + (block / 10) * 72;
        if (turned)
            std::snprintf(line, sizeof line, "q 34.64 20 -20 34.64 %g %g cm /Im Do Q\n", x, y);
        else
            std::snprintf(line, sizeof line, "q 40 0 0 40 %g %g cm /Im Do Q\n", x, y);
        content += line;
    }
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Length " + std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream",
    };
    std::string file = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

void Timed(benchmark::State& state, const std::string& path, void (*run)(const std::string&))
{
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no " + path).c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        untimedMs = 0;
        const double start = ProcessCpuMs();
        try {
            run(path);
        } catch (...) {
            state.SkipWithError("the walk failed");
            return;
        }
        cpu += ProcessCpuMs() - start - untimedMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}

void Drawer(benchmark::State& state, const std::string& path) { Timed(state, path, &DrawFile); }

// Pages made at bench time for the growth and memory rows: one page of n
// glyphs (Helvetica at 4 pt, lines of 200 glyphs of words and spaces) or
// of one stroked path of n segments (a square wave snaking in rows of
// 1000 segments). The page grows with its content.
std::string OnePagePdf(const std::string& content, double width, double height, const std::string& name)
{
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto obj = [&](const std::string& body) {
        offsets.push_back(text.size());
        text += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
        "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
    obj("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    obj("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::size_t xref = text.size();
    text += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char row[32];
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
        text += row;
    }
    text += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("plotmere_bench_" + std::to_string(getpid()) + "_" + name + ".pdf"))
                                 .string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string GlyphPage(std::size_t glyphs)
{
    static const char* const kWords[] = {"plot", "mere", "drawing", "line", "of", "text", "page", "glyph"};
    constexpr std::size_t kPerLine = 200;
    const std::size_t lines = (glyphs + kPerLine - 1) / kPerLine;
    const double height = 20.0 + 5.0 * double(lines);
    std::string content = "BT /F1 4 Tf\n";
    std::size_t made = 0, word = 0;
    for (std::size_t l = 0; l < lines; ++l) {
        content += "1 0 0 1 10 " + std::to_string(height - 10.0 - 5.0 * double(l)) + " Tm (";
        std::size_t inLine = 0;
        while (inLine < kPerLine && made < glyphs) {
            const char* w = kWords[word++ % 8];
            for (; *w && inLine < kPerLine && made < glyphs; ++w, ++inLine, ++made)
                content += *w;
            if (inLine < kPerLine && made < glyphs) {
                content += ' ';
                ++inLine;
                ++made;
            }
        }
        content += ") Tj\n";
    }
    content += "ET\n";
    return OnePagePdf(content, 480, height, "glyphs_" + std::to_string(glyphs));
}

std::string PathPage(std::size_t segments)
{
    constexpr std::size_t kPerRow = 1000;
    const std::size_t rows = (segments + kPerRow - 1) / kPerRow;
    const double height = 20.0 + 3.0 * double(rows);
    std::string content = "0.5 w\n";
    double x = 10, y = height - 10;
    content += std::to_string(x) + " " + std::to_string(y) + " m\n";
    std::size_t made = 0;
    for (std::size_t r = 0; r < rows && made < segments; ++r) {
        const double step = r % 2 ? -1.0 : 1.0;
        for (std::size_t k = 0; k + 1 < kPerRow && made < segments; ++k, ++made) {
            // Along, up, along, down.
            switch (k % 4) {
            case 0: case 2: x += step; break;
            case 1: y += 1; break;
            default: y -= 1; break;
            }
            content += std::to_string(x) + " " + std::to_string(y) + " l\n";
        }
        if (made < segments) {
            y -= 3;
            ++made;
            content += std::to_string(x) + " " + std::to_string(y) + " l\n";
        }
    }
    content += "S\n";
    return OnePagePdf(content, 20 + kPerRow / 2 + 10, height, "segments_" + std::to_string(segments));
}

// The CPU time of drawing page 1 of a document opened just before (not
// timed): the content's parse, the walk and the tokenizer. Two names, so
// that callgrind can count the pages apart (--toggle-collect=*DrawMeasured*
// and *DrawBaseline*).
double DrawFreshPage(const std::string& path, std::shared_ptr<Tokenizer> (*draw)(PDF::Draw&, const Options&))
{
    Options options;
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    PDF::Document document(options, wide, "");
    PDF::Draw drawer(&document, document.GetPDFPage(1));
    const double start = ProcessCpuMs();
    benchmark::DoNotOptimize(draw(drawer, options));
    return ProcessCpuMs() - start;
}

std::shared_ptr<Tokenizer> DrawPage(PDF::Draw& draw, const Options& options)
{
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    switches.Set(ConversionSwitches::kDrawingOutput, true);
    return draw.TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
}

[[gnu::noinline]] std::shared_ptr<Tokenizer> DrawMeasured(PDF::Draw& draw, const Options& options)
{
    return DrawPage(draw, options);
}

[[gnu::noinline]] std::shared_ptr<Tokenizer> DrawBaseline(PDF::Draw& draw, const Options& options)
{
    return DrawPage(draw, options);
}

// Time per item: the page's draw less that of the same page with one item
// (the document's colours and font, which every page pays once), over n,
// each iteration on a fresh document; and the heap the drawing of the page
// takes at its peak over what is live before it, with the page's content
// parsed and its font loaded by one draw before (operator new and delete of
// this program, by the allocator's sizes).
void Growth(benchmark::State& state, bool glyphs)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string path = glyphs ? GlyphPage(n) : PathPage(n);
    const std::string one = glyphs ? GlyphPage(1) : PathPage(1);
    // Once untimed: the process's first font load and first-use costs.
    DrawFile(path);
    double cpu = 0, fixed = 0;
    for (auto _ : state) {
        cpu += DrawFreshPage(path, &DrawMeasured);
        fixed += DrawFreshPage(one, &DrawBaseline);
    }
    cpu /= double(state.iterations());
    fixed /= double(state.iterations());
    std::int64_t contentBytes = 0, drawBytes = 0;
    ResetPeakHeap();
    {
        Options options;
        Quelm::WString wide;
        Quelm::U8ToU16(path, wide);
        PDF::Document document(options, wide, "");
        const auto fonts = std::make_shared<FontTrackers>();
        const auto page = document.GetPDFPage(1);
        const std::int64_t before = LiveHeapBytes();
        const auto content = document.GetCore()->GetContent(page->GetPageADP());
        contentBytes = LiveHeapBytes() - before;
        for (int round = 0; round < 2; ++round) {
            PDF::Draw draw(&document, page);
            ConversionSwitches switches = ConversionSwitches::FromOptions(options);
            switches.Set(ConversionSwitches::kDrawingOutput, true);
            const std::int64_t live = LiveHeapBytes();
            ResetPeakHeap();
            const auto tokenizer = draw.TokenizePage(options, fonts, &switches, nullptr);
            drawBytes = PeakHeapBytes() - live;
        }
    }
    std::filesystem::remove(path);
    std::filesystem::remove(one);
    state.counters["cpu_ms"] = benchmark::Counter(cpu);
    state.counters["one_item_ms"] = benchmark::Counter(fixed);
    state.counters["ns_per_item"] = benchmark::Counter((cpu - fixed) * 1e6 / double(n));
    state.counters["content_B_per_item"] = benchmark::Counter(double(contentBytes) / double(n));
    state.counters["draw_B_per_item"] = benchmark::Counter(double(drawBytes) / double(n));
}

// One mutool run as a child; its CPU time from wait4. The pnm format
// renders at 150 dpi.
void Mutool(benchmark::State& state, const std::string& path, const std::string& format)
{
    double cpu = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (format == "pnm")
                execlp("mutool", "mutool", "draw", "-q", "-r", "150", "-F", format.c_str(), "-o", "/dev/null",
                       path.c_str(), static_cast<char*>(nullptr));
            else
                execlp("mutool", "mutool", "draw", "-q", "-F", format.c_str(), "-o", "/dev/null", path.c_str(),
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage u{};
        if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("mutool failed");
            return;
        }
        cpu += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}

const std::string kGeoTopo = Corpus("pypdf-samples/GeoTopo-komprimiert.pdf");
const std::string kUsa = Corpus("cad/usa.pdf");
const std::string kCadBig = Bench("cad_big.pdf");
const std::string kPages = Bench("pages_1000.pdf");
const std::string kText1000 = Bench("text_1000.pdf");
const std::string kImages = Bench("images.pdf");

BENCHMARK_CAPTURE(Drawer, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Mutool, GeoTopo_stext, kGeoTopo, std::string("stext"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Mutool, GeoTopo_txt, kGeoTopo, std::string("txt"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Drawer, text_1000, kText1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Mutool, text_1000_stext, kText1000, std::string("stext"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Mutool, text_1000_txt, kText1000, std::string("txt"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Drawer, usa, kUsa)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Mutool, usa_bbox, kUsa, std::string("bbox"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Drawer, cad_big, kCadBig)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Mutool, cad_big_bbox, kCadBig, std::string("bbox"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Timed, pages_1000_trivial, kPages, &TrivialFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Timed, pages_1000_content_info, kPages, &ContentInfoFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Mutool, pages_1000_bbox, kPages, std::string("bbox"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Timed, pages_1000_raster, kPages, &RasterFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Timed, pages_1000_raster_monitor, kPages, &RasterMonitorFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Timed, pages_1000_render, kPages, &RenderFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Timed, GeoTopo_raster, kGeoTopo, &RasterFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Timed, GeoTopo_raster_monitor, kGeoTopo, &RasterMonitorFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Timed, GeoTopo_render, kGeoTopo, &RenderFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Drawer, monitor_direct, MonitorPage(false))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Drawer, monitor_turned, MonitorPage(true))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Drawer, images, kImages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Mutool, images_pnm_150, kImages, std::string("pnm"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Growth, glyphs, true)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Growth, segments, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

// The live heap of this program and its peak since the last reset, once
// the first Growth row turned counting on (blocks from before it are not
// taken off when freed: the figures are differences over one row).
namespace {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};
} // namespace

std::int64_t LiveHeapBytes() { return liveBytes.load(std::memory_order_relaxed); }
std::int64_t PeakHeapBytes() { return peakBytes.load(std::memory_order_relaxed); }
void ResetPeakHeap()
{
    counting.store(true, std::memory_order_relaxed);
    peakBytes.store(liveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    if (!counting.load(std::memory_order_relaxed))
        return p;
    const std::int64_t live =
        liveBytes.fetch_add(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed) +
        std::int64_t(malloc_usable_size(p));
    std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

// GCC takes the free of a pointer from operator new for a mismatch; here
// operator new is the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    if (counting.load(std::memory_order_relaxed))
        liveBytes.fetch_sub(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
#pragma GCC diagnostic pop

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

int main(int argc, char** argv)
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    if (Initialize({libDir}, u"").HasErrors())
        return 3;
    InstallDrawerFactories();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UnInitialize();
    return 0;
}

// Quiet run of the tree with the images' spared memory, the single read of
// the page's stream and its own inflate string (2026-12-17 22:05-22:07 UTC,
// tdec 54868b2, the 8-core machine with nothing else running, uptime load
// 1.7 falling to 1.0). Fresh-process pairs: our row alone in a process,
// then the peer's row in another, by each row's cpu_ms, CPU ms:
//   Drawer/images against Mutool/images_pnm_150, 12 pairs:
//     ours  1,446 1,581 1,586 1,519 1,564 1,566 1,456 1,450 1,516 1,205 1,178 1,180
//     peer  1,343 1,371 1,337 1,743 1,718 1,250 1,262 1,409 1,288 1,552 1,395 1,339
//     pair ratios 0.78-1.25, median 1.05x (medians of the rows 1,483 /
//     1,366: 1.09x). Goal at most 1.2x: met (the last quiet run, before
//     these changes: median 1.23x).
//   Drawer/cad_big against Mutool/cad_big_bbox, 6 pairs:
//     ours  2,355 1,913 1,903 1,883 1,905 2,700; peer 758 763 745 768 752 763
//     pair ratios 2.45-3.54, median 2.54x. Goal at most 1.5x: NOT met.
// The images pair taken again at 22:42 UTC (tdec bfa6f73, nothing else
// running, uptime load 0.61 at the start, 1.09 at the end: the runs' own
// one process), 12 pairs: ours 1,229 1,384 1,330 1,513 1,541 1,415 1,164
// 1,523 1,490 1,490 1,440 1,151; peer 1,306 1,607 1,604 1,669 1,695 1,729
// 1,366 1,671 1,677 1,277 1,687 1,330: pair ratios 0.82-1.17, median
// 0.88x. Goal at most 1.2x: met.
//
// The merged tree's cad_big on the quiet machine, 2026-12-18 01:15 UTC
// (nothing else running, uptime load 1.67 falling to 1.52 with the runs'
// own process), fresh-process pairs, Drawer/cad_big against
// Mutool/cad_big_bbox, CPU ms: ours 1,550 1,540 1,561 1,536 2,089 1,540;
// peer 673 677 659 668 678 672: pair ratios 2.27-3.08, median 2.30x.
// Main b2b47b4's binary in the same minutes: 1,652 1,664 1,805 against 667
// 674 651, median 2.48x. Instructions 9,883 M against 5,813 M (1.70x).
// Goal at most 1.5x: NOT met.
//
// The merged tree of 2026-12-18 (line passes' fill cut, the shape list's
// pooled nodes) on the quiet machine, 04:07-04:09 UTC, uptime load 3.0
// falling to 2.4 (the lead's sanitizer run paused, nothing else running).
// Drawer/cad_big against Mutool/cad_big_bbox, fresh-process pairs, CPU ms:
// 1,902 / 997, 1,626 / 689, 2,030 / 990, 2,040 / 682, 2,070 / 726,
// 1,476 / 681: pair ratios 1.91-2.99, median 2.26x (the peer itself moved
// 680-997 ms). Main 0411d67 in the same minutes: 2,185 / 696, 1,573 / 687,
// 1,605 / 689, median 2.33x. Instructions 9,350 M against 5,813 M (1.61x).
// Goal at most 1.5x: NOT met.
//
// The merged tree of 2026-12-18 (stable line ids in the index, the inline
// floor, 16-character token rooms, the operator arena's mapped chunks) on
// the quiet machine, 07:19-07:20 UTC, uptime load 0.55-0.65, nothing else
// running. Drawer/cad_big against Mutool/cad_big_bbox, fresh-process pairs,
// CPU ms: 1,622 / 944, 1,278 / 927, 1,531 / 908, 1,319 / 702, 1,453 / 920,
// 1,492 / 917: pair ratios 1.38-1.88, median 1.66x (2.26x the stop
// before). Instructions 9,068 M against 5,813 M (1.56x). Goal at most
// 1.5x: NOT met.
//
// The merged tree of 2026-12-18 (the anchor walks by rows, the merge
// walk's bucket test inlined, the content tokenizer's one-pass numbers) on
// the quiet machine, 09:46 UTC, uptime load 0.94-0.95, nothing else
// running. Drawer/cad_big against Mutool/cad_big_bbox, fresh-process pairs,
// CPU ms: 1,180 / 673, 1,162 / 661, 1,099 / 664, 1,087 / 664, 1,191 / 652,
// 1,043 / 698: pair ratios 1.50-1.83, median 1.70x. Instructions about
// 8,095 M against 5,813 M (1.39x). Ours runs fewer instructions a second than the
// peer and pays more system time: /usr/bin/time at load 0.1-0.3, ours
// 1.31-1.35 s user and 0.22-0.31 s system, bbox 0.84-0.86 and 0.08-0.10
// (perf: 9 % of our run zeroing fresh large pages, 53 of them, 106 MB, the
// operator records; the peer touches 34 MB). Goal at most 1.5x: NOT met.
