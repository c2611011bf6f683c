// The exports beside the engine itself, run by hand:
//
//     cmake --build build --target bench_exports && build/lib/bench_exports
//
// (inputs: the front end's test fixtures in <build>/tarsk/fixtures, written
// by ctest -R tarsk_fixtures or testing/make_fixtures.py; cad_big.pdf and
// pages_1000.pdf in <build>/bench, written by
// ../shared/bench/make_bench_pdfs.py <build>/bench --only cad,pages).
//
//   ExportGetPagesNum      PlotmereGetPagesNum of an open document
//   EngineGetPageCount     the same count from the engine document, held
//   ExportOpenClose        PlotmereOpen + PlotmereClose of one.pdf
//   EngineOpen             Vexel::PDF::Document of one.pdf built directly
//   EngineOptionsOpen      LoadOptions + Vexel::PDF::Document, what the
//                          export does besides its table
//   ExportConvert/0 / EngineConvert/0   50 pages of pages_1000.pdf through
//                          PlotmereOpen + PlotmereSelectPageRange +
//                          PlotmereConvert, and through LoadOptions +
//                          PDF::Document + ConvertToDXF
//   ExportConvert/1 / EngineConvert/1   cad_big.pdf's one page, the same
//   MutoolDrawCadBig       mutool draw -F pnm -r 150 of cad_big.pdf, its
//                          child's CPU time: the peer of EngineConvert/1
//   EngineConvertThreads/0 / /1   100 pages of pages_1000.pdf with the
//                          pages drawn on the caller's thread or ahead
//   Java: java/bench ConvertBench (target bench_java_convert), getPagesNum
//                          10^6 times a round, and 50 pages of
//                          pages_1000.pdf through Plotmere.Document beside
//                          ExportConvert/0:
//       java -Djava.library.path=build/lib -cp build/java/plotmere.jar:build/java/bench-convert.jar com.zorvane.tarsk.ConvertBench pages build/tarsk/fixtures/fifty.pdf 5
//       (... ConvertBench convert build/bench/pages_1000.pdf SCRATCH 5)
//
// Peak memory is each conversion's process peak (VmHWM, counter peak_MB):
// run one benchmark a process (--benchmark_filter='^EngineConvert/0/').
// Instruction counts of one open and close:
//     valgrind --tool=callgrind --toggle-collect='*ExportOpenCloseOnce*' build/lib/bench_exports --benchmark_filter='^(ExportGetPagesNum|ExportOpenClose)/'
// (the first benchmark starts the library and reads the default options),
// divided by the calls callgrind counts.
//
// Figures (RelWithDebInfo, 2026-12-16 22:03 to 22:32 UTC; the shared
// 8-core machine under a load average of 26 to 34, so CPU times are rough
// and ratios are taken from instruction counts where they can be):
//   ExportGetPagesNum 65.8 ns, EngineGetPageCount 10.0 ns CPU (medians of
//   3 runs of 0.5 s, load 34; goal: the export at most 100 ns): met.
//   Java getPagesNum 134 to 140 ns CPU a call, the calling thread's clock,
//   5 rounds of 10^6 calls after 10^6 unmeasured (load 34; goal: at most
//   2 us): met.
//   Open and close of one.pdf, instructions a round (callgrind, 3 calls
//   each): ExportOpenClose 7,716,929, EngineOpen 7,709,613: 1.001 x (goal:
//   at most 1.02 x): met. Before the default options file was kept while
//   it stays the same file, each open read it again: 9,258,149 (1.20 x;
//   LoadOptions + Document 9,351,406), and CPU medians at load 34 of 3958
//   against 2961 us.
//   50 pages of pages_1000.pdf (--benchmark_min_time=3, 3 repetitions, one
//   benchmark a process, load 26 to 30): two pairs of the engine then the
//   export, means 1391 then 1368 ms (0.98 x) and 1325 then 1408 ms
//   (1.06 x), each with a cv of 6 to 7 %: within the noise; the 19:13 run
//   at load 21 to 24 gave 0.92 x (goal: at most 1.05 x). Peak memory:
//   export 26.1 to 26.6 MB, engine 26.3 to 26.5 MB over six processes:
//   within 1 % (goal: within 2 %): met.
//   Java's convert against the C export (load 27 to 30; two rounds, each
//   ConvertBench with 5 conversions after 3 unmeasured, then
//   ExportConvert/0): without the JVM's threads 1531, 1095, 1102, 1542,
//   1382, 1629, 1630, 1632, 1591, 1566 ms, median 1554 ms; the whole
//   process 1565 ms median; the C export 1594, 1441, 1417, 1547, 1455,
//   1674 ms, median 1501 ms: 1.04 x (goal: at most 1.05 x): met as
//   measured, within the noise. Once warmed up, the JVM's own threads take
//   8 to 14 ms of a round; the 1.14 x of 19:23 came from rounds without
//   warm-up (the first ones drifted down by 25 %).
//   cad_big.pdf, its one page (one iteration each, --benchmark_min_time=
//   0.01, one benchmark a process, one after the other from 22:03 to
//   22:32 UTC, load 26 to 33; the page drawer's line merge as it is on
//   this branch, which another line of work is speeding up):
//   ExportConvert/1 427.2 s CPU (913 s wall), EngineConvert/1 413.1 s CPU
//   (820 s wall): 1.03 x (goal: at most 1.05 x): met as measured, from a
//   single run each. Peak memory 451.2 against 451.8 MB: within 0.2 %.
//   2026-12-17 06:29-07:09 UTC, the machine under a load average of 64 to
//   85 (eight builds, a sanitizer run and callgrind runs beside it), so
//   CPU times are inflated and spread; ratios from instruction counts:
//     EngineConvertThreads, the two modes interleaved (off, on, off, on,
//       one conversion a process, four rounds each): at 06:29, load 64-65,
//       off 1673, 1650, 1601, 1614 ms, on 1722, 1687, 1683, 1711 ms
//       (medians 1632 and 1699: 1.04 x); at 07:08, load 84, off 1688,
//       2231, 2161, 2076 ms, on 2203, 2281, 1805, 2152 ms (medians 2118
//       and 2178: 1.03 x). Goal: CPU within 5 %: met by the medians of
//       both sets and by instructions (1.003 x, below), the single runs
//       spreading by up to 14 % at this load.
//     cad_big.pdf (EngineConvert/1 beside MutoolDrawCadBig, one run each,
//       06:59-07:00, load 78-82): 14093 ms against mutool's 4617 ms of
//       CPU (3.05 x; peak 392 MB). The build before this change and after
//       it alternately (07:00-07:04, load 83-85): 17621, 14440 ms before,
//       19893, 12698 ms after: the load hides the change. Instructions
//       (callgrind, plotmere-convert, all threads): mutool draw -F pnm -r
//       150 17,247 M; ours 34,795 M before (2.02 x mutool), 30,783 M
//       after (1.13 x fewer; 1.78 x mutool), the DXF byte for byte the
//       same. After: FlattenPath 1,220 M, the path preparation 8,444 M
//       (11,311 M), the line passes 8,833 M (9,977 M), malloc and free
//       about 4.0 G. Before, FlattenPath took 4,273 M (2.0 M calls from the
//       path preparation, 1.0 M from the line passes, each growing its
//       vertex list by doubling: 2.5 G of it), malloc and free about
//       6.9 G, MergeSegment 3.4 G, the tokenizer's overlap scan 4.0 G and
//       VerticalLineGapTest 1.9 G, the content stream's parse 4.4 G.
//     Goal: at most 1.0 x mutool: NOT met.
//   2026-12-17 09:39-10:27 UTC, the machine under a load average of 40 to
//   54 (helpers' builds and callgrind runs), so CPU times say little:
//   cad_big.pdf through plotmere-convert, CPU user+sys, interleaved
//   (10:18-10:21): main's build 14.34, 13.61 s; after 15.72, 13.73 s;
//   mutool 3.89, 3.87 s. Instructions (callgrind, all threads, the DXF
//   byte for byte the same): main 30,670 M; the tokenizer's gap test
//   through the drawer's line index and the segment match's widest
//   tolerance first 27,957 M; with the buckets of a page's keys in a
//   vector and drops renumbering from the first dropped line 27,635 M;
//   with one renumbering pass for long tails 27,110 M (1.13 x fewer);
//   mutool draw -F pnm -r 150 17,247 M in the same session: 1.57 x (was
//   1.78 x). Where they went: VerticalLineGapTest 1,257 M to none left
//   in the profile, MergeSegment 4,048 to 2,165 M, LineIndex::Keep 635 to
//   398 M, the merges' compaction 802 to 489 M. Left: PreparePath
//   8,445 M (with the clip's Clipper and atan2), the content parse
//   3,853 M, the overlap scan 1,727 M (its anchor walk 1,323 M), the
//   line passes' CutCovered 830 M and merges 1.2 G, the writer 2,167 M.
//     Goal: at most 1.0 x mutool: NOT met.
//   2026-12-17 12:09-13:13 UTC, the machine under a load average of 28
//   to 57 (helpers' builds, tests and callgrind runs), so CPU times say
//   little: cad_big.pdf through plotmere-convert, CPU user+sys,
//   interleaved (13:11-13:14, load 31-32): main's build 12.99, 11.00 s;
//   after 12.70, 12.64 s; mutool draw -F pnm -r 150 3.69, 4.06 s; peak
//   401 MB both builds, mutool 57 MB. Instructions (callgrind, all
//   threads, the DXF byte for byte the same): main 26,519 M (the drawer's
//   speed work merged since); closed rings' point-in-polygon answered by
//   ray crossings where that gives the angle sum's answer 25,222 M
//   (atan2 from it 9.29 M calls to 23 k, LocatePointInPolygon 2,051 to
//   825 M); the shape step reading the caller's points, and the clip's
//   measure, the stroke's clip ring, the flattened paths and the
//   writer's chain points keeping their buffers 24,304 M (1.09 x fewer);
//   mutool 17,247 M in the same session: 1.41 x (was 1.54 x against
//   main). Where they went: PreparePath 7,970 to 5,911 M (AddPath 4,655
//   to 2,752 M, malloc and free in it about 0.8 G), WriteChain 1,395 to
//   1,318 M. Left: AddLines 6,188 M (MergeSegment 2,165 M, CutCovered
//   734 M, the merges 722 M, the flattening for both passes), the
//   overlap scan 1,727 M, the content parse 3,853 M, the writer
//   2,089 M (InsertShape 1,737 M), AGG's curve angle test (atan2
//   400 M from recursive_bezier). Writer throughput: not taken, the
//   load never fell below 28.
//     Goal: at most 1.0 x mutool: NOT met.
//   2026-12-17 16:07-16:34 UTC, the machine under a load average of 30
//   to 46 (helpers' builds and callgrind runs), so no CPU times: cad_big.pdf
//   through plotmere-convert, instructions (callgrind, all threads, the DXF
//   byte for byte the same, and so the 1,176 DXF and DWG files of the
//   identity inputs and every corpus PDF): main 47a683e 22,247 M; after
//   20,106 M (1.11 x fewer); mutool draw -F pnm -r 150 17,247 M in the same
//   session: 1.17 x (main 1.29 x). Both line passes from one prepared point
//   list, the records' first-shape hook without an allocation, the match
//   and join windows as narrow as their tests, the strokes' clip test
//   answered deep inside a rectangle without the winding test, the merges'
//   buffers kept, the writer's shape list taken once a walk: AddLines
//   6,188 to 5,239 M (MergeSegment 2,165 to 1,929 M, the merges 722 to
//   657 M), PreparePath 5,911 to 4,953 M (AddPath 2,752 to 2,017 M,
//   LocatePointInPolygon 825 to 26 M), InsertShape 1,737 to 1,520 M,
//   malloc and free 1,720 to 1,375 M. Left: the tokenizer's anchor walk,
//   CutCovered 729 M (its scan of the page's pieces), the path preparation.
//     Goal: at most 1.0 x mutool: NOT met.
//   Line merge and threads (another line of work, the same day):
//   EngineConvert/1 (cad_big.pdf) beside MutoolDrawCadBig in the same
//   run, CPU time, one conversion each:
//     2026-12-17 04:20 UTC, load average 12 (after the stroke clip's
//       convexity was kept per clip, a segment's shared end tested once,
//       points well off a closed ring answered without the winding test,
//       the line merge picking only matching lines and reusing its keep
//       lists, and the flattened points reserved): 7259 ms against
//       mutool's 2544 ms (2.85 x; peak 390 MB); at 04:08, load 18, 7107
//       against 2549 ms (2.79 x). Through plotmere-convert, the library
//       before and after alternately (04:20-04:21, load 9 to 12): 7.15,
//       7.11, 7.09 s against 6.43, 6.15, 6.62 s of CPU (median 1.11 x);
//       callgrind (04:08-04:18, all threads): 41,704 M instructions
//       before, 37,531 M after without the reserved points (1.11 x),
//       36,300 M with them (04:21-04:29: 1.15 x);
//       atan2 2,821 M to 1,324 M, LocatePointInPolygon 1,190 M to
//       713 M, MergeSegment with what is inlined in it about 4,520 M to
//       3,430 M; malloc and free still 5,370 M (4,710 M with the reserved
//       points). The 410 DXFs and 410 DWGs of the identity inputs
//       (cad_big, the CAD plots, pages of pages_1000, plain and coloured)
//       byte for byte the same;
//     2026-12-17 03:40-03:42 UTC, load average 38 to 40: 8485 ms against
//       mutool's 3162 ms (2.7 x; peak 390 MB), after the font tracker
//       stopped raising for a font that is not installed. Through
//       plotmere-convert under perf (03:38, load 30): 8.77 s of CPU;
//       the page drawer's line merge (MergeSegment 13 %, LineIndex::Keep
//       5 %, CutCovered 3 %), atan2 and LocatePointInPolygon 10 %, the
//       tokenizer (VerticalLineGapTest, EarlySteps, DecideJoin,
//       ScanOverlaps) 13 %, malloc and free 8 %; the DXF writer's own
//       functions under 3 %;
//     22:09-22:10 UTC, load average 30 to 33: 15217 ms against mutool's
//       4950 ms (3.1 x), after the clip test's fast path and the pieces'
//       search below;
//     21:57-21:58 UTC, load average 30 to 32 (two callgrind runs beside
//       it), the line index alone: 24313 ms against 4280 ms (5.7 x).
//   Goal: at most 1.0 x mutool: NOT met. Through plotmere-convert
//   (/usr/bin/time, load 28 to 33): 379 s of CPU and 462 MB peak before
//   the line index was kept across the page's paths, 19.2 to 19.5 s and
//   399 MB with it, the 89.7 MB DXF byte for byte the same (and the DXF of
//   the corpus CAD plots and of pages 1-100 of pages_1000.pdf, plain and
//   coloured). perf with the index: MergeSegment 12 % (the lines within 3
//   units of each segment: many share a position on this plot), atan2 5 %
//   (the winding tests of the shape code), the tokenizer's
//   VerticalLineGapTest, ScanOverlaps and EarlySteps 11 %,
//   LineIndex::Keep 4 % (renumbering after lines are dropped), malloc and
//   free 8 %.
//   EngineConvertThreads (100 pages of pages_1000.pdf, 21:54-21:55 UTC,
//   load average 28, 3 repetitions): drawn ahead on the worker 2233 ms
//   (median; 2095, 2233, 2647), on the caller's thread 2038 ms (2024, 2038,
//   2041): 1.10 x, the threaded runs spreading by 12 %. Instructions
//   (callgrind, one conversion each, all threads, 22:01-22:08 UTC):
//   8256.7 M threaded against 8228.1 M (1.003 x). Goal: CPU within 5 %:
//   met by the instruction count; the CPU time at this load is too
//   spread to show it.
//   On a quiet machine (2026-12-17 15:04-15:14 UTC, main 47a683e; the
//   8-core machine freshly booted with nothing else running, uptime load
//   0.9-1.5, this benchmark and its mutool child included; repetitions
//   with --benchmark_enable_random_interleaving, CPU ms):
//     EngineConvert/1 (cad_big)   3,703 3,082 2,500 | 4,295 4,087 2,716 3,525 3,402
//     MutoolDrawCadBig            2,461 2,223 2,150 | 2,573 2,596 1,851 1,900 1,915
//     medians 3,080 against 2,223 (1.39 x) and 3,525 against 1,915 (1.84 x);
//     the fastest runs 2,500 against 1,851 (1.35 x).
//     ExportConvert/1 2,801, ExportConvert/0 (50 pages) 496, EngineConvert/0
//     497 (medians of 3): the export within 1 % of the engine.
//     EngineConvertThreads/0 (on the caller's thread) 844 869 855, /1
//     (drawn ahead on the worker) 1,046 947 971: 1.14 x by the medians.
//   Goals: cad_big at most 1.0 x mutool: NOT met (1.35-1.84 x); threading
//   on and off within 5 % of CPU: NOT met here (1.14 x; by instructions
//   1.003 x in the 22:01 figures above, so the difference is not work
//   done twice). Our runs spread far more than mutool's: one run under
//   /usr/bin/time took 3.34 s user and 0.92 s system with 109,783 minor
//   faults and a 401 MB peak, mutool 2.37 s and 0.13 s with 12,723 faults
//   and 58 MB. A fresh 4 KiB page costs about 13 us of system time on this
//   machine (a touch loop over 400 MB), so the memory the conversion
//   touches is a large part of the gap that instruction counts do not show.
//   2026-12-17 17:30-17:34 UTC, main 3013861 (the line passes and the
//   body's blocks in), the same quiet machine (uptime load 0.8-1.0),
//   repetitions interleaved, CPU ms:
//     EngineConvert/1 (cad_big)   4,328 4,096 3,441 2,768 2,258 (median 3,441)
//     MutoolDrawCadBig            2,025 2,674 2,823 1,978 2,735 (median 2,674)
//     1.29 x by the medians, 1.14 x by the fastest runs: NOT met.
//     EngineConvertThreads/0      894 867 863 863 990 (median 867)
//     EngineConvertThreads/1      1,028 1,005 970 1,012 1,015 (median 1,012)
//     1.17 x in one process; each alone in a fresh process under perf
//     stat: /1 1,015 and 1,018 ms against /0 952 and 1,019 (4.3 k against
//     6.5 k faults, about 250 context switches against 10): within 5 %
//     there, not in the repeated runs. NOT shown.
//   2026-12-17 16:09-16:20 UTC, load average 35 to 46 (helpers' builds),
//   EngineConvertThreads's work (100 pages of pages_1000.pdf through the
//   exports, MultithreadedConversion off or on in the options file), one
//   conversion a process, where the extra CPU of the threaded runs (14 %
//   at load 1 today) goes. Instructions (callgrind --separate-threads):
//   off 6,251.9 M; on 6,261.7 M (the worker 5,364.7 M, the caller 897.0 M):
//   1.002 x, so no page is drawn twice and nothing spins. Minor faults
//   (/usr/bin/time): off 6,597 and 7,297, on 4,187 and 4,174; voluntary
//   context switches off 1-2, on 87-93 (a wait a page); user / system CPU
//   at this load off 1.48/0.21, 1.50/0.23 s, on 1.54/0.18, 1.48/0.25 s.
//   Neither instructions nor faults nor the semaphore's wake-ups account
//   for it: what is left is the cost a cycle of the pages drawn on one
//   core and laid out and written on another (their tokens read from
//   another core's cache, their memory freed back into the worker's
//   arena), which this machine cannot count (no hardware counters in the
//   virtual machine: perf has no cycles or instructions). After the page
//   body's blocks took large pages (bench_writer): off 4,726, on 3,862
//   faults; the 100 DXFs of each mode byte for byte those of the build
//   before. Goal: CPU within 5 %: met by instructions, NOT shown by CPU
//   time (to be taken on a quiet machine).
//   2026-12-17 17:44-18:36 UTC, load average 30 to 65 (helpers' builds and
//   tests), so no CPU times: cad_big.pdf through plotmere-convert,
//   instructions (callgrind, all threads, one conversion each, the same
//   session): main 3013861 20,100 M; after 18,095 M (1.11 x fewer);
//   mutool draw -F pnm -r 150 17,247 M: 1.05 x mutool (main 1.17 x). The
//   DXF byte for byte the same, and so the 1,176 DXF and DWG files of the
//   identity inputs and every corpus PDF. Paths of lines only flattened
//   without AGG's curve converter (FlattenPath 1,089 to 646 M); the path
//   buffers kept per thread reached through one call a path, not a
//   thread_local look-up at each use (__tls_get_addr 858 to 189 M;
//   PreparePath 4,954 to 3,858 M, AddPath 2,018 to 1,697 M); the overlap
//   scan's walk skipping the runs of tokens too low for any overlap
//   (ScanOverlaps 1,727 to 1,019 M, AddChar 2,230 to 1,533 M). Left:
//   MergeSegment 1,929 M (the lines at one position visited for each
//   segment), InsertShape 1,520 M, EarlySteps 1,511 M, malloc and free
//   1,372 M, CutCovered 729 M. Memory (/usr/bin/time, one run each, load
//   65): 83,905 minor faults and 401 MB peak before, 83,926 and 401 MB
//   after (this change touches no more or less).
//     Goal: at most 1.0 x mutool: NOT met (1.05 x by instructions).
//   2026-12-17 20:14-21:16 UTC, load average 25 to 42 (eight engineers'
//   builds, tests and callgrind runs), so no CPU times: cad_big.pdf through
//   plotmere-convert, instructions (valgrind --tool=callgrind, all threads,
//   one conversion each, the same session): main b9add76 18,087 M; after
//   the line index below 17,837 M, and after the stroke clip's box 17,686 M
//   (401 M, 2.2 % fewer); mutool draw -F pnm -o /dev/null -r 150 17,247 M:
//   1.025 x mutool (main 1.049 x). The DXF byte for byte the same after
//   each step, and so the 1,176 DXF and DWG files of the identity inputs
//   (cad_big, the three CAD plots, pages 1-100 of pages_1000, plain and
//   coloured, DXF and DWG; every corpus PDF as DXF) and their exit codes.
//   A line index's bucket keeps its lines by start, with the longest
//   length it has held, so that a segment's match and a fill's cut walk
//   only the lines that reach their stretch of the row, not the row
//   (AddVGHL 2,609 to 2,312 M; MergeSegment 1,929 to 1,655 M, its walk
//   914 M of that: cad_big's 2.2 M segments are mostly under 3 units
//   long and match nothing, so the seven buckets' look-ups a segment, not
//   the lines visited, are now its cost). The clip shortcut's box (a
//   point well inside an upright clip needs no winding test) is made once
//   a path, not for every point tested, in the line passes and in the
//   stroke clip (AddPath 1,748 to 1,603 M; main 1,697 M). Dearer:
//   the merges keep the index's ends (Reshape) and Keep moves 16-byte
//   entries (merges 657 to 736 M, Keep 398 to 480 M). Tried and backed
//   out: the pieces by position as well (CutCovered 738 to 959 M: each
//   drop renumbers the page's pieces after it, as dear as the scan it
//   saves) and, measured only together with it, Keep renumbering just the
//   buckets that hold later slots (Keep 1,083 M with both).
//   Memory (/usr/bin/time, one run each, load 42): 67,636 minor faults and
//   337.0 MB peak before, 67,854 and 337.7 MB after the line index,
//   67,855 and 337.8 MB after the clip box (load 22); mutool 12,723 and
//   57.7 MB.
//     Goal: at most 1.0 x mutool: NOT met (1.025 x by instructions).
//   2026-12-17 23:26 to 2026-12-18 00:16 UTC, load average 33 to 48
//   (eight helpers' builds, tests and callgrind runs), so no CPU times:
//   cad_big.pdf through plotmere-convert, instructions (valgrind
//   --tool=callgrind, all threads, one conversion each, the same session):
//   main b2b47b4 17,615 M; after the line index's cells 17,336 M, after
//   Keep's used buckets 17,281 M, after the low fills' skip 17,127 M (488 M,
//   2.8 % fewer); mutool draw -F pnm -o /dev/null -r 150 17,247 M: 0.993 x
//   mutool by instructions (main 1.021 x). The DXF byte for byte the same
//   after each step, and so the 1,362 DXF and DWG files of the identity
//   inputs (cad_big, the three CAD plots, pages 1-100 of pages_1000 plain,
//   coloured, and coloured with chains, DXF and DWG; every corpus PDF as
//   DXF) and the 358 exit codes. The line passes (AddVGHL + AddVGVL) 3,984
//   to 3,495 M: a bucket keeps the cells (16 units, folded onto 32 bits) of
//   its row that its lines have covered, so that a walk along a stretch
//   skips the buckets that cannot hold a line reaching it without reading
//   their entries (ForEachAlong for MergeSegment 914 to 472 M; MergeSegment
//   1,655 to 1,383 M); Keep renumbers only the buckets that have held lines
//   since the index was attached, not the 4,096 empty ones below the page
//   (480 to 418 M); a fill too low across to hold a line two units inside
//   both its edges returns before its scan of the page's pieces (CutCovered
//   738 to 569 M). Tried and backed out: a bound on the slots each bucket
//   holds, so that Keep passes over the buckets with none after the first
//   dropped slot (17,131 M, Keep 418 to 430 M: the rows' lines are spread
//   over the page, so few buckets are passed over, and the bound costs).
//   Memory (/usr/bin/time -v, one run each, interleaved, load 44 to 47):
//   main 62,787 to 62,793 minor faults and 311 MB peak, after 62,794 to
//   62,802 and 311 MB (these steps touch no more or less); mutool 12,795 to
//   12,800 and 57 MB. Where the fresh memory is (perf record -e minor-faults
//   with DWARF call graphs, and heaptrack, on main's build): a third of the
//   faults (about 20,800) are the std::list<Shape> nodes of the second pass
//   (1.35 M shapes of 56 bytes, 79 MB at the peak, each node a malloc from
//   fresh memory: _int_malloc is 7.5 % of the process's CPU samples and
//   nearly all of it these nodes); 35 % the content operators parsed on the
//   first pass (the operator arena, 90 MB at the peak, held through the
//   second pass and the writing by the document's content cache); 13 % the
//   inflated content stream. At the peak (heaptrack 340 MB): the page body
//   90 MB (its 2 MB blocks take large pages, so few faults, but all of it
//   is held until the file is written), the operator arena 90 MB, the shape
//   nodes 79 MB, the COS scratch buffer 52 MB. One malloc arena
//   (glibc.malloc.arena_max=1) changes nothing (62,098 faults, 309 MB);
//   glibc.malloc.hugetlb=1 halves the faults (29,688) but raises the peak
//   to 399 MB.
//     Goal: at most 1.0 x mutool: met by instructions (0.993 x), NOT shown
//     by CPU time (the faults: 4.9 x mutool's).
//   2026-12-18 02:30 to 03:35 UTC, load average 20 to 37 (helpers' builds
//   and the lead's sanitizer run), so no CPU times: cad_big.pdf through
//   plotmere-convert, one conversion each. Instructions (callgrind, all
//   threads, the same session): /work/main/build's plotmere-convert
//   17,616 M (exactly b2b47b4's figure above: that library lacks the line
//   passes' later steps, so the gap below is not all this step's); this
//   branch, with the pooled shape list and the content released after the
//   second pass, 15,421 M; mutool draw -F pnm -o /dev/null -r 150
//   17,247 M: 0.894 x mutool by instructions. The allocator's functions
//   (malloc, free, _int_malloc, _int_free, malloc_consolidate,
//   unlink_chunk) 1,338 M before, 798 M after: the nodes' malloc and free
//   are gone (the pool's Take 21 M for 1.35 M nodes). Memory (/usr/bin/time
//   -v): main 62,801 and 62,802 minor faults, 310 and 311 MB peak (load
//   28); the pooled list 38,866 and 38,860, 296 MB (its 2 MiB blocks take
//   large pages, and a node is 56 bytes, not a 64-byte malloc chunk); with
//   the content's release as well 38,865 and 38,868, 297 MB (load 21 to
//   25): the same, since the peak is reached in the second pass, while
//   the operators are still read, not while the page is written; mutool
//   12,802, 12,798 and 12,797, 57 MB. The DXF byte for byte the same after
//   each step, and so the 1,362 DXF and DWG files and 358 exit codes of
//   the identity inputs (cad_big, the three CAD plots, pages 1-100 of
//   pages_1000 plain, coloured, and coloured with chains; every corpus PDF).
//     Goal: at most 1.0 x mutool: met by instructions (0.894 x), NOT shown
//     by CPU time (the faults: 3.0 x mutool's).
//   2026-12-18 05:22 to 06:40 UTC, load average 28 to 47 (helpers' builds
//   and tests, the lead's sanitizer run), so no CPU times: cad_big.pdf
//   through plotmere-convert, one conversion each. Where the fresh memory
//   went (perf record -e minor-faults -c 1 with DWARF call graphs, main
//   854dd8e, 32,466 faults): the content operators as they are parsed
//   (CreatePlain and the arena's Grow) 20,008, 62 % (80 MB); the text
//   tokens' reserved room (TextToken's constructor, 50 characters of
//   text, fonts, places and glyph geometries each) 2,864; the raw content
//   stream read from the file (8.4 MB) 2,271; the line passes' merge 1,757;
//   the second pass's lines 511; the COS scratch buffer almost nothing
//   (FilterOutput::Grow 188): its 50 MiB are taken at the module's start
//   and counted whole by heaptrack, but the 27 MB inflated content goes
//   into a string of its own (huge pages advised) and is unloaded as soon
//   as the page's operators exist, and nothing reads those bytes again.
//   After the change: a long operator list's chunks past its first 2 MiB
//   (40 heap chunks) are mapped on their own on huge pages' boundaries
//   with MADV_HUGEPAGE and unmapped with the list. Memory (/usr/bin/time
//   -v, interleaved, load 36): main 32,356 and 32,335 minor faults, 296 MB
//   peak, 1.45 and 1.43 s of system time; after 12,181 and 12,151 faults,
//   216 MB, 0.75 and 0.72 s; mutool draw -F pnm -o /dev/null -r 150 12,718
//   and 12,723 faults, 57 MB, 0.24 and 0.31 s (load 38). The peak fell by
//   the arena's size: it is reached while the page is written, after the
//   content's release, and the freed heap chunks used to stay resident
//   beside the page body's fresh blocks (VmRSS sampled every 0.1 s: main
//   rises to 294 MB at the end, this build to 193 MB). Instructions
//   (callgrind, all threads, the same session): main 15,382 M; after
//   15,381 M (the same work); mutool 17,247 M: 0.892 x mutool. The DXF
//   byte for byte the same, and so the 1,362 DXF and DWG files and 358
//   exit codes of the identity inputs. Left: the text tokens' room (11 MB on this page, kept
//   until the page is written), the raw stream's read (below the size that
//   is advised huge pages), the line passes' merge.
//     Goal: at most 1.0 x mutool: met by instructions, and the faults now
//     0.96 x mutool's; the CPU time to be taken on a quiet machine.
//   2026-12-18 08:20 to 09:25 UTC, load average 8 to 27 (helpers' builds
//   and tests, the lead's sanitizer runs), so no CPU times: the content
//   parse of cad_big's page (ParseContentStreamTolerant, callgrind with
//   all threads, the drawer dump vexel_drawing_dump of cad_big.pdf, whose
//   total was 10,958 M before): 1,541 M, of it the typed operators 941 M
//   (CreatePlain 601 M, with ReadShortNumber 307 M and Classify 72 M;
//   Deliver 218 M), the tokenizer's own passes about 600 M (the runs of
//   regular bytes 190 M, SkipSpace 90 M as a call before each of 5.3
//   million tokens). Step 1: a number in the short form is read while its
//   end is found, eight bytes at a time, and comes with its value (the
//   same integer, then the same division, as ReadShortNumber), and the
//   keyword switch became a hashed table: 1,427 M (the number bytes read
//   once where they were read twice; Classify 72 to 62 M). Step 2:
//   SkipSpace inline: 1,400 M; the dump 10,817 M. bench_drawing
//   Drawer/cad_big 9,067 M before (the parse 1,541 M of it), 8,926 M after
//   (the parse 1,400 M): 1.54 x mutool's bbox. Whole conversion through
//   plotmere-convert, the same session: main 854dd8e 15,090 M, this
//   branch 14,948 M (-142 M, the parse's share), mutool draw -F pnm -o
//   /dev/null -r 150 17,247 M: 0.867 x mutool by instructions; mutool draw
//   -F bbox 5,813 M. Memory (/usr/bin/time -v, two runs each,
//   interleaved, load 13 to 15): this branch 10,118 and 10,114 minor
//   faults, 204 MB peak; main 10,121 and 10,129, 203 MB; mutool pnm 12,722
//   and 12,726, 56 MB; mutool bbox 8,414 and 8,415, 39 MB (these steps
//   touch no more or less). The DXF byte for byte the same after each step,
//   and so the 1,362 DXF and DWG files and 358 exit codes of the identity
//   inputs, and the drawer's dump of every corpus PDF and cad_big. Left:
//   the typed operators' making and handing on (about 630 M: the class
//   look-up, the one-element result list, the stamp's cross-cast), the
//   raw stream's read (below the size that is advised huge pages).
//     Goal: at most 1.0 x mutool: met by instructions (0.867 x) and by
//     faults (0.80 x); the CPU time to be taken on a quiet machine.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "tarsk/convert/LoadOptions.h"
#include "tarsk/include/plotmere/Plotmere.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/options/Options.h"
#include "vexel/writer/testing/MutoolPeer.h"

namespace {

using namespace Zorvane;
using Vexel::Testing::MutoolDrawCpuSeconds;

std::string Fixture(const std::string& name) { return std::string(TARSK_FIXTURES_DIR) + "/" + name; }
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The process's peak resident memory (VmHWM) in MB: one benchmark a
// process (--benchmark_filter) gives each its own peak.
double PeakResidentMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

struct Started {
    Started() { PlotmereInitialize(nullptr); }
};

void Start()
{
    static Started started;
}

void ExportGetPagesNum(benchmark::State& state)
{
    Start();
    std::uint32_t id = 0, count = 0;
    const std::u16string path = Wide(Fixture("fifty.pdf"));
    PlotmereOpen(path.c_str(), &id, nullptr, nullptr);
    for (auto _ : state) {
        PlotmereGetPagesNum(id, &count);
        benchmark::DoNotOptimize(count);
    }
    PlotmereClose(id);
}

void EngineGetPageCount(benchmark::State& state)
{
    Start();
    auto document = std::make_shared<Vexel::PDF::Document>(Vexel::Options(), Wide(Fixture("fifty.pdf")), "");
    for (auto _ : state) {
        std::shared_ptr<Vexel::Document> held = document;
        benchmark::DoNotOptimize(held->GetPageCount());
    }
}

// One round of each, apart, so that callgrind can count a round's
// instructions alone (--toggle-collect='*OpenCloseOnce*').
[[gnu::noinline]] bool ExportOpenCloseOnce(const std::u16string& path)
{
    std::uint32_t id = 0;
    const bool opened = PlotmereOpen(path.c_str(), &id, nullptr, nullptr) == 0;
    PlotmereClose(id);
    return opened;
}

[[gnu::noinline]] std::uint32_t EngineOpenCloseOnce(const Vexel::Options& options, const std::u16string& path)
{
    auto document = std::make_shared<Vexel::PDF::Document>(options, path, "");
    return document->GetPageCount();
}

[[gnu::noinline]] std::uint32_t EngineOptionsOpenCloseOnce(const std::u16string& path)
{
    const auto options = Tarsk::LoadOptions(u"");
    auto document = std::make_shared<Vexel::PDF::Document>(*options, path, "");
    return document->GetPageCount();
}

void ExportOpenClose(benchmark::State& state)
{
    Start();
    const std::u16string path = Wide(Fixture("one.pdf"));
    for (auto _ : state) {
        if (!ExportOpenCloseOnce(path))
            state.SkipWithError("open failed");
    }
}

void EngineOpen(benchmark::State& state)
{
    Start();
    const Vexel::Options options;
    const std::u16string path = Wide(Fixture("one.pdf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineOpenCloseOnce(options, path));
}

void EngineOptionsOpen(benchmark::State& state)
{
    Start();
    const std::u16string path = Wide(Fixture("one.pdf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineOptionsOpenCloseOnce(path));
}

std::string BenchInput(const char* name)
{
    const char* dir = std::getenv("PLOTMERE_BENCH_DIR");
    return (std::filesystem::path(dir && *dir ? dir : TARSK_BENCH_DIR) / name).string();
}

// The whole-conversion inputs: 50 pages of pages_1000.pdf, cad_big.pdf's
// one page.
struct ConvertInput {
    const char* file;
    std::uint32_t pages;
};
constexpr ConvertInput kConvertInputs[] = {{"pages_1000.pdf", 50}, {"cad_big.pdf", 1}};

void ExportConvert(benchmark::State& state)
{
    Start();
    const ConvertInput& input = kConvertInputs[state.range(0)];
    state.SetLabel(input.file);
    const std::u16string path = Wide(BenchInput(input.file));
    const std::string out = std::string(TARSK_BENCH_DIR) + "/exports-out";
    int n = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        std::uint32_t id = 0;
        if (PlotmereOpen(path.c_str(), &id, nullptr, nullptr) != 0) {
            state.SkipWithError("cannot open the input");
            return;
        }
        PlotmereSelectPageRange(id, 1, input.pages);
        const std::u16string name = Wide("p" + std::to_string(++n) + ".dxf");
        if (PlotmereConvert(id, Wide(out).c_str(), name.c_str(), 1) != 0)
            state.SkipWithError("conversion failed");
        PlotmereClose(id);
    }
    state.counters["peak_MB"] = PeakResidentMb();
}

void EngineConvert(benchmark::State& state)
{
    Start();
    const ConvertInput& input = kConvertInputs[state.range(0)];
    state.SetLabel(input.file);
    const std::string out = std::string(TARSK_BENCH_DIR) + "/engine-out";
    int n = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        const auto options = Tarsk::LoadOptions(u"");
        auto document = std::make_shared<Vexel::PDF::Document>(*options, Wide(BenchInput(input.file)), "");
        for (std::uint32_t page = 1; page <= input.pages; ++page) {
            const auto size = document->GetPage(page)->GetUnrotatedSize();
            document->SetRegions(page, {Vexel::Region{0, 0, size.width, size.height}});
        }
        document->ConvertToDXF(Wide(out), Wide("p" + std::to_string(++n) + ".dxf"));
    }
    state.counters["peak_MB"] = PeakResidentMb();
}

// 100 pages of pages_1000.pdf through the engine with the pages drawn
// ahead on the worker (1) or on the caller's thread (0).
void EngineConvertThreads(benchmark::State& state)
{
    Start();
    // Per process: the two modes may run at once (under callgrind).
    const std::string out = std::string(TARSK_BENCH_DIR) + "/threads-out-" + std::to_string(::getpid());
    int n = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Vexel::Options options = *Tarsk::LoadOptions(u"");
        options.SetMultithreadedConversion(state.range(0) != 0);
        auto document = std::make_shared<Vexel::PDF::Document>(options, Wide(BenchInput("pages_1000.pdf")), "");
        for (std::uint32_t page = 1; page <= 100; ++page) {
            const auto size = document->GetPage(page)->GetUnrotatedSize();
            document->SetRegions(page, {Vexel::Region{0, 0, size.width, size.height}});
        }
        document->ConvertToDXF(Wide(out), Wide("t" + std::to_string(++n) + ".dxf"));
    }
    std::filesystem::remove_all(out);
}

// The peer of cad_big's conversion: mutool drawing its page at 150 dpi to
// nowhere, the child's CPU time.
void MutoolDrawCadBig(benchmark::State& state)
{
    const std::string pdf = BenchInput("cad_big.pdf");
    for (auto _ : state) {
        const double cpu = MutoolDrawCpuSeconds(pdf, "");
        if (cpu < 0) {
            state.SkipWithError("mutool draw did not run");
            return;
        }
        state.SetIterationTime(cpu);
    }
}

BENCHMARK(ExportGetPagesNum)->MeasureProcessCPUTime();
BENCHMARK(EngineGetPageCount)->MeasureProcessCPUTime();
BENCHMARK(ExportOpenClose)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineOpen)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineOptionsOpen)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// Interleaved, each input through the export and then the engine.
BENCHMARK(ExportConvert)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineConvert)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ExportConvert)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineConvert)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MutoolDrawCadBig)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineConvertThreads)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Quiet run of the merged tree (2026-12-17 22:06-22:07 UTC, tdec 54868b2,
// nothing else running, uptime load 0.9-1.0). EngineConvert/1 (process CPU)
// and MutoolDrawCadBig (its child's CPU), each in its own process, six
// pairs in turn, ms: ours 3,230 3,204 3,148 3,107 3,970 3,085; mutool 2,181
// 2,083 2,131 2,126 2,100 2,169: median 3,176 against 2,128, 1.49x. Goal
// at most 1.0x: NOT met. Main 3013861's binary beside this tree's in the
// same minutes, alternating: 3,800 3,506 4,534 against 3,523 3,537 3,295,
// so this window ran both slower than the 19:12 UTC one (2,651 / 1,932).
//
// The merged tree on the quiet machine, 2026-12-18 01:15 UTC (nothing
// else running, uptime load 1.28 falling to 1.17 with the runs' own
// process), six fresh-process pairs, EngineConvert/1 CPU against
// MutoolDrawCadBig, ms: 3,114 / 1,922, 2,567 / 1,897, 2,586 / 1,909,
// 2,580 / 2,524, 2,985 / 2,700, 2,658 / 1,954: pair ratios 1.02-1.62,
// median 1.36x. By instructions 17,127 M against 17,247 M (0.993x); the
// gap by CPU is memory touched afresh (62.8 k faults against 12.8 k).
// Goal at most 1.0x: NOT met by CPU.
//
// The merged tree of 2026-12-18 (the shape list's pooled nodes, the page's
// content released after its second pass, huge-page advice for large
// blocks) on the quiet machine, 04:09-04:19 UTC, uptime load 2.3 falling to
// 0.8. EngineConvert/1 against MutoolDrawCadBig, fresh-process pairs, ms:
// 3,208 / 2,154, 2,605 / 2,114, 2,571 / 2,056, 2,588 / 1,947, 2,610 /
// 1,929, 3,140 / 2,211 (load 2.3-1.9), then 2,279 / 1,929, 2,252 / 1,964,
// 2,325 / 2,808, 2,787 / 2,569, 2,277 / 1,953, 2,202 / 1,918 (load
// 0.8): pair ratios 0.83-1.49, median of the twelve 1.25x (1.34x and 1.15x
// for each six). Ours alone, alternating with main 0411d67 at load 0.8:
// 2,581 / 2,911, 2,450 / 2,447, 2,111 / 2,999, 2,126 / 2,973 ms (medians
// 2,288 against 2,942: 22 % less CPU). Instructions 15,421 M against
// 17,247 M (0.894x); minor faults 38.9 k against 12.8 k, peak 297 against
// 57 MB. Goal at most 1.0x: NOT met by CPU.
//
// The merged tree of 2026-12-18 (the operator arena's mapped chunks; minor
// faults 12.2 k against mutool's 12.7 k, peak 216 MB) on the quiet machine,
// 07:19-07:20 UTC, uptime load 0.7-0.9, nothing else running, pairs
// alternating with main 854dd8e. EngineConvert/1 against MutoolDrawCadBig,
// CPU ms: merged 2,126 / 2,441, 2,402 / 2,697, 2,593 / 1,916,
// 2,148 / 1,922, 2,208 / 1,906, 2,557 / 1,923: pair ratios 0.87-1.35,
// median 1.14x; main 2,420 / 2,438, 2,409 / 1,893, 2,435 / 1,922,
// 2,937 / 2,655, 2,408 / 1,916, 2,712 / 2,015: median 1.26x (ours alone:
// medians 2,305 against 2,422 ms). Instructions 15,381 M against 17,247 M
// (0.892x). Goal at most 1.0x: NOT met by CPU.
//
// The merged tree of 2026-12-18 (the content tokenizer's one-pass numbers,
// the anchor walks by rows, the font listing kept per process) on the
// quiet machine, 09:46-10:00 UTC, uptime load 0.6-1.0, nothing else
// running. EngineConvert/1 (cad_big) against MutoolDrawCadBig, fresh
// processes, CPU ms: first six pairs alternating with main a39a915 1,631 /
// 1,839, 1,732 / 1,840, 1,740 / 1,853, 1,767 / 1,891, 1,751 / 1,822,
// 1,783 / 1,837 (main 1,756 / 1,837, 1,866 / 1,819, 1,766 / 1,823, 1,833 /
// 1,892, 1,810 / 1,861, 1,867 / 2,515); six more of ours alone 2,267 /
// 2,434, 2,273 / 1,869, 2,248 / 2,491, 1,898 / 2,480, 1,735 / 1,857, 1,757
// / 1,880. Pair ratios 0.77-1.22, 11 of 12 under 1.0, median 0.935x (main
// 0.97x). Instructions 14,948 M against 17,247 M (0.867x). Goal at most
// 1.0x: met. EngineConvertThreads (100 pages of pages_1000), fresh-process
// pairs off / on, CPU ms: 981 / 886, 979 / 901, 831 / 929, 945 / 943, 975 /
// 1,006: medians 975 against 929 (on 0.95x off), pair ratios 0.90-1.12.
// Goal CPU within 5 %: met by the medians.
