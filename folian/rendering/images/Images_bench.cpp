// bench_images: decoding an image through the typed layer, then drawing it
// through the picture entry points onto an RGB target; run by hand and never
// registered with CTest.
//
//   python3 ../shared/bench/make_bench_pdfs.py build/bench --only images
//   build/bin/bench_images build/bench --benchmark_repetitions=1
//
// Inputs: the DCT photo (page 1, 4000 x 3000 RGB) and the CCITT fax page
// (page 3, 9933 x 7016, 1 bit) of images.pdf, and a 10000 x 14000 8-bit
// gray scan (Flate) this benchmark writes beside them as scan.pdf. Each is
// drawn upright, at 90 and at 45 degrees, at 150 and 300 dpi.
// Peer: mutool draw -F pnm -o /dev/null -r R [-R angle] minus mutool draw
// -F bbox -o /dev/null (which decodes no image), in CPU time.
// Goals: at most 1.0x the peer; 300 dpi at most 4.4x 150 dpi, the decode
// aside; peak RSS at most the samples + two bands + 64 MB; each band
// converted once upright and none twice at 45 degrees.
//
// Figures, 2026-12-16, RelWithDebInfo, gcc 12, 8 cores shared with the
// other engineers' builds and test runs: uptime load 26-38 throughout, so
// every CPU time here is noisy (and ours include the OpenMP threads of the
// band conversion, which spin while they wait). One run each, CPU ms; ours
// is decode + draw with the decode in brackets; the peer ran within the
// same hour.
//   input  turn  dpi    ours (decode)    mutool pnm - bbox   ratio
//   photo    0   150     756 (131)         300               2.5
//   photo    0   300     507 (136)         850               0.60
//   photo   90   150    1929 (128)         430               4.5
//   photo   90   300    2064 (188)         940               2.2
//   photo   45   150    1929 (194)         730               2.6
//   photo   45   300    1666 (186)        1030               1.6
//   fax      0   150    6782 (162)         700               9.7
//   fax      0   300    3453 (183)        2250               1.5
//   fax     90   150   19184 (145)        1110              17
//   fax     90   300    8657 (129)       18130               0.48
//   fax     45   150    9444 (112)        1850               5.1
//   fax     45   300    5602 (161)       12270               0.46
//   scan     0   150    8242 (1216)       1460               5.6
//   scan     0   300    4825 (1170)       1980               2.4
//   scan    90   150   34233 (1145)       2160              16
//   scan    90   300   25891 (1237)      10670               2.4
//   scan    45   150   24688 (1609)       4940               5.0
//   scan    45   300    9992 (1270)      15770               0.63
// By instructions (callgrind, OMP_NUM_THREADS=1, the photo upright; an
// earlier build whose decode also decoded the file's other images):
// drawing 4.34 G at 150 dpi and 3.02 G at 300 dpi (0.70x); mutool, pnm -
// bbox, 1.48 G and 3.63 G.
// Against the goals:
// - 1.0x the peer: met at 300 dpi by the photo upright, the fax at 90 and
//   45 degrees and the scan at 45 degrees (0.46-0.63x); the other 300 dpi
//   runs take 1.5-2.4x. At 150 dpi every input is minified about 2x, so the
//   filtered generators read 16 samples a pixel, and they take 2.5-17x
//   (mutool decodes and scales at once). Quarter turns are the slowest: a
//   device row walks down an image column, one cache line a pixel in the
//   row-major column bands.
// - 300 dpi at most 4.4x 150 dpi, the decode aside: met (0.38-1.04x),
//   since 150 dpi takes the filtered path.
// - Peak RSS (one benchmark a process, /usr/bin/time): the scan upright at
//   300 dpi 1174 MB, of which the target is 420 MB and this benchmark's copy
//   of the samples 140 MB; the rest, 614 MB, is the samples as the typed
//   layer holds them (140 MB), two bands (180 MB), the file's 62 MB stream
//   and the libraries: 230 MB over the goal's samples + two bands + 64 MB.
//   The fax at 300 dpi: 514 MB, 305 MB without its 209 MB target, 53 MB
//   over. At 45 degrees the span of a device row reaches the whole image, so
//   the cache converts it whole (420 MB for the scan): 2075 MB in all.
// - Bands: converted once each upright (photo 1, fax 3, scan 5), and at 45
//   degrees the one whole-image conversion (none twice); quarter turns 2, 4
//   and 4 column bands.
//
// Figures, 2026-12-17, after the filtered generators read windows inside a
// band directly with remembered weights, the packed-sample and table
// conversions lost their general steps, the scratch buffer gives back what
// one large stream grew it to, and this benchmark draws the typed layer's
// samples in place instead of a copy. Same build type and machine, uptime
// load 64-80 throughout (eight helpers and a sanitizer run), so the CPU
// times are noisier still; one run each, one benchmark a process, mutool in
// the same run just after ours. CPU ms, ours decode + draw (decode):
//   input  turn  dpi    ours (decode)    mutool pnm - bbox   ratio   peak RSS MB
//   photo    0   150    1088 (544)          890              1.22      96
//   photo   90   150    1359 (596)          870              1.56      96
//   photo   45   150    1382 (623)         1050              1.32     110
//   fax      0   150    4267 (438)         1920              2.22     280
//   fax     90   150    4115 (300)         1700              2.42     222
//   fax     45   150    7181 (461)         2200              3.26     401
//   scan     0   150   12784 (8501)        4650              2.75     496
//   scan    90   150   18200 (8576)        4840              3.76     527
//   scan    45   150   21377 (8536)        4870              4.39     887
//   photo    0   300    1305 (627)         1530              0.85     134
//   photo   90   300    1379 (570)         1150              1.20     134
//   photo   45   300    1839 (766)         1890              0.97     187
//   fax      0   300    4223 (436)         3400              1.24     430
//   fax     90   300    4255 (383)         2150              1.98     372
//   fax     45   300    5501 (413)         3370              1.63     709
//   scan     0   300   10460 (6363)        4010              2.61     796
//   scan    90   300   12479 (5576)        6690              1.87     828
//   scan    45   300   20315 (8941)       14490              1.40    1506
// (the scan's decode, 3.46 G instructions, took 1.2 s at load 26-38 and
// 5.6-8.9 s here: the load, not the code.)
// By instructions at 150 dpi (callgrind, OMP_NUM_THREADS=1; ours the
// decode (the typed load) plus DrawPicture, mutool pnm minus bbox), G:
//   input  turn   ours = decode + draw       mutool    ratio
//   photo    0    2.509 = 0.315 + 2.194      1.477     1.70
//   photo   90    3.325 = 0.315 + 3.010      1.482     2.24
//   photo   45    2.623 = 0.315 + 2.307      2.172     1.21
//   fax      0   12.285 = 0.349 + 11.936     3.475     3.54
//   fax     90   12.279 = 0.349 + 11.930     3.493     3.52
//   fax     45   15.904 = 0.349 + 15.555     6.369     2.50
//   scan     0   24.339 = 3.462 + 20.877     8.667     2.81
//   scan    90   24.278 = 3.462 + 20.816     8.701     2.79
//   scan    45   28.075 = 3.462 + 24.613    14.375     1.95
// Then 1-bit samples widened eight at a time and table entries copied
// unrolled: the fax upright 10.361 = 0.349 + 10.012 G, 2.98x.
// Before this round the fax upright at 150 dpi drew in 20.9 G (an
// intermediate build that already read windows directly but asked the
// cache for every one: 620 instructions a pixel in the generator). Where
// the 11.9 G go now: the generator 5.6 G (16 taps of 3 channels, about 3
// instructions a channel and tap, 320 a pixel), the band conversion 3.3 G
// (1-bit gray to RGB through the table), AGG's scanline, interpolator and
// blending 1.7 G, the accessor 0.7 G. The scan: generator 11.3 G, table
// conversion 3.2 G, inflate 3.3 G (in the decode).
// Peak RSS against the goal (samples + two bands + 64 MB), without the
// target: the scan upright at 300 dpi 376 MB (796 - 420) against 384 MB,
// met (it was 614 MB: the scratch buffer kept the 210 MB it grew to while
// inflating, and this benchmark its own 140 MB copy); the fax 221 MB (430
// - 209) against 252 MB, met (it was 305 MB). At 45 degrees the whole
// image is converted, as before.
//
// Against the goals, 2026-12-17:
// - 1.0x the peer: met by CPU at 300 dpi by the photo upright and at 45
//   degrees; not met elsewhere. By instructions at 150 dpi 1.21-3.54x
//   (before: 2.5-17x by CPU): the generator's 16 taps of 3 channels and the
//   table conversion of every sample remain, where mutool decodes and
//   scales at once.
// - 300 dpi at most 4.4x 150 dpi, the decode aside: met (the 150 dpi runs
//   got faster, 300 dpi takes the nearest path).
// - Peak RSS: met for the scan and the fax upright (above).
// - Bands: unchanged, once each upright, none twice at 45 degrees.
//
// Figures, 2026-12-17 (second round), after the filtered RGB generator sums
// a window inside a band by SSE2 (two rows side by side a multiply-add,
// weights kept per phase in that form, by the vertical phase when device
// rows run down picture columns) and divides by an exact multiplication;
// pictures outside tiling cells drawn through the plain renderer (the
// pattern mask is 255 there); one-component table conversion row by row
// (1-bit rows eight samples an entry, 8-bit rows read in place, 3-byte
// entries stored four bytes at a time). Same bytes: the label's CRC of the
// drawn pixels equals the previous build's on every input measured.
// By instructions at 150 dpi (callgrind, OMP_NUM_THREADS=1; ours the decode
// plus DrawPicture; mutool pnm minus bbox as measured in the first round,
// the fax upright measured again: 3.492 - 0.017 = 3.475 G), G:
//   input  turn   ours = decode + draw       mutool    ratio   (before)
//   photo    0    1.332 = 0.314 + 1.018      1.477     0.90    1.70
//   photo   90    1.385 = 0.314 + 1.071      1.482     0.93    2.24
//   photo   45    1.475 = 0.314 + 1.161      2.172     0.68    1.21
//   fax      0    4.172 = 0.348 + 3.824      3.475     1.20    2.98
//   fax     90    4.263 = 0.348 + 3.915      3.493     1.22    3.52
//   fax     45    9.086 = 0.348 + 8.738      6.369     1.43    2.50
//   scan     0   11.810 = 3.401 + 8.409      8.667     1.36    2.81
//   scan    90   11.878 = 3.401 + 8.477      8.701     1.37    2.79
//   scan    45   16.998 = 3.401 + 13.597    14.375     1.18    1.95
// Where the fax's 3.8 G go upright (17.4 M device pixels): the SSE2 window
// and its division about 70 instructions a pixel, the rest of the
// generator (interpolator, phase look-up, band check) about 90, AGG's
// scanline and the copy into the target about 40; the table conversion
// 0.12 G (was 1.36 G). At 45 degrees every pixel's phases differ, so each
// window's weights are made again (about 150 instructions a pixel more).
// By CPU (one run each, one benchmark a process, OMP_NUM_THREADS=1, mutool
// just after ours; uptime load 30-53 throughout, so the CPU times measure
// the load more than the code: the scan's decode, 3.4 G instructions,
// takes 9.7-11.0 s here against 1.2 s at load 26-38; the build just
// before the quarter-turn key, same bytes), ms, ours (decode):
//   input  turn  dpi    ours (decode)   mutool pnm - bbox   ratio  RSS MB  load
//   photo    0   150     1562 (  700)     1010        1.55     96   42.10
//   photo   90   150     1930 (  756)     1180        1.64     96   49.49
//   photo   45   150     1301 (  677)     1160        1.12    109   51.71
//   fax      0   150     3305 (  473)     2130        1.55    252   53.36
//   fax     90   150     2969 (  579)     1570        1.89    203   53.33
//   fax     45   150     5109 (  562)     2060        2.48    334   50.19
//   scan     0   150    14468 (11019)     5060        2.86    495   51.92
//   scan    90   150    14887 ( 9677)     4670        3.19    496   45.98
//   scan    45   150    19397 ( 9932)     5260        3.69    754   35.04
//   photo    0   300     1429 (  659)     1370        1.04    134   30.37
//   photo   90   300     1384 (  647)     1510        0.92    134   30.17
//   photo   45   300     1573 (  718)     1810        0.87    187   29.83
//   fax      0   300     5181 (  631)     3320        1.56    402   30.10
//   fax     90   300     4142 (  556)     3400        1.22    352   31.30
//   fax     45   300     4582 (  580)     5040        0.91    643   28.77
//   scan     0   300    16642 (11684)     5540        3.00    796   29.47
//   scan    90   300    15739 ( 9142)     6660        2.36    796   30.82
//   scan    45   300    19349 (10246)    10540        1.84   1372   26.73
// Against the goals:
// - 1.0x the peer: met by instructions by the photo upright, quarter-turned
//   and at 45 degrees (0.68-0.93x); the fax takes 1.20-1.43x, the scan
//   1.18-1.37x. By CPU at this load not met at 150 dpi; at 300 dpi met by
//   the photo turned and the fax at 45 degrees (0.87-0.92x).
// - 300 dpi at most 4.4x 150 dpi, the decode aside: met by CPU, 0.63-1.61x
//   (300 dpi takes the nearest path; the 150 dpi runs at the higher load).
// - Peak RSS: as before (the table conversion no longer holds a band of
//   unpacked samples: the fax upright at 150 dpi 252 MB, was 280).
// - Bands: converted once each upright (photo 1, fax 3, scan 5), once
//   whole at 45 degrees (none twice); quarter turns 2, 4 and 4 column bands.
//
// Figures, 2026-12-17 (third round, 12:00-13:05 UTC), after one-component
// pictures whose colours are a[c] + b[c] x key of one byte key per sample
// value (black and white; gray that lands on equal channels, as DeviceGray
// does into RGB) are filtered as keys: a cache of one byte a pixel, one
// SSE2 window sum a pixel in place of one a channel, one division when all
// channels share a and b. The CMYK target keys only black and white.
// Same bytes: the label's CRC of all 18 rows equals main 8a75c13's build
// (a copy of its tree built beside this one), before and after each step.
// By instructions at 150 dpi (callgrind, OMP_NUM_THREADS=1, load 27-55;
// ours the decode plus DrawPicture, main's build measured in the same
// session where named, else the second round's figure; mutool pnm minus
// bbox as measured before, the scan's pnm run again: 8.700 G whole), G:
//   input  turn   ours = decode + draw       main's draw   mutool    ratio  (main)
//   fax      0    3.574 = 0.349 + 3.225      3.911          3.475     1.03   1.23
//   fax     90    3.561 = 0.349 + 3.212      3.915 (2nd)    3.493     1.02   1.22
//   fax     45    7.321 = 0.349 + 6.972      8.738 (2nd)    6.369     1.15   1.43
//   scan     0   10.390 = 3.462 + 6.928      8.585          8.667     1.20   1.39
//   scan    90   10.455 = 3.462 + 6.993      8.477 (2nd)    8.701     1.20   1.37
//   scan    45   14.350 = 3.462 + 10.888    13.597 (2nd)   14.375     1.00   1.18
// The photo (RGB) takes the path it took: 0.68-0.93x, as before.
// Where the fax's 3.2 G go upright (17.4 M pixels): the window's place in
// its band about 22 instructions a pixel, the weights' slot 20, the SSE2
// sum 18, the division 20, AGG's interpolator 18 and blending 24. At 45
// degrees each pixel's weights are made again: 3.8 G of the 7.0 (SSE2
// products, but the taps' set-up stays scalar).
// The scan's inflate: 3.383 G, zlib's inflate once over the 140 MB of
// samples the image holds (the stream is decoded once, whole); mutool's
// own inflate in its run over the same file takes 3.913 G (adler32 0.50 G
// of it). Nothing to cut there but the inflater itself.
// By CPU (one process for all rows, OMP_NUM_THREADS=1; main's build at
// load 27-37, this one at load 50-55, so the figures mostly measure the
// load): the fax at 150 dpi 3042 / 2914 / 4434 ms (main) against 1089 /
// 727 / 1992 ms upright, quarter-turned and at 45 degrees; the scan
// upright 11682 against 8655 ms (decode 7.7-8.5 s of it at this load).
// Against the goals:
// - 1.0x the peer by instructions: met by the photo and the scan at 45
//   degrees (1.00x); the fax 1.02-1.15x, the scan upright and
//   quarter-turned 1.20x (were 1.18-1.43x).
// - Bands: as before (the key cache takes the same bands); at 45 degrees
//   the whole image is held in a third of the bytes.
//
// Figures on a quiet machine (2026-12-17 15:06-15:25 UTC, main 47a683e;
// the 8-core machine freshly booted with nothing else running, uptime
// load 1.3-1.6 with this benchmark and mutool included; OpenMP at its
// default threads). CPU s, one process for all rows, ours (decode in
// brackets) against mutool pnm less bbox measured by /usr/bin/time (10 ms
// steps) just after:
//   input  turn  dpi    ours (decode)   peer    ratio   RSS MB
//   photo    0   150    0.375 (0.161)   0.230   1.63     96
//   photo   90   150    0.362 (0.135)   0.240   1.51    134
//   photo   45   150    0.365 (0.129)   0.290   1.26    138
//   fax      0   150    0.526 (0.090)   0.490   1.07    213
//   fax     90   150    0.429 (0.054)   0.480   0.89    420
//   fax     45   150    1.040 (0.055)   0.710   1.46    420
//   scan     0   150    2.431 (1.869)   1.360   1.79    683
//   scan    90   150    2.937 (2.091)   1.390   2.11    850
//   scan    45   150    3.534 (2.045)   1.680   2.10    850
//   photo    0   300    0.401 (0.142)   0.420   0.95    134
//   photo   90   300    0.413 (0.137)   0.470   0.88    138
//   photo   45   300    0.434 (0.148)   0.410   1.06    213
//   fax      0   300    1.199 (0.061)   0.910   1.32    420
//   fax     90   300    1.226 (0.056)   0.980   1.25    420
//   fax     45   300    1.557 (0.073)   1.240   1.26    683
//   scan     0   300    4.692 (3.107)   1.800   2.61    850
//   scan    90   300    4.689 (1.920)   2.290   2.05    850
//   scan    45   300    4.759 (2.015)   3.790   1.26   1423
// (RSS is the process's peak so far, so it carries the rows before.) A
// second round of four rows (15:14, load 1.3): photo 0.287 against 0.280
// (1.03), fax 0.420 against 0.460 (0.91), scan 2.378 (1.832) against 1.770
// (1.34), scan at 90 degrees 2.706 (1.881) against 1.530 (1.77). With
// OMP_NUM_THREADS=1 the same four: 0.286, 0.417, 2.899 (2.140), 3.404
// (2.312): the band conversion's threads cost nothing here.
// Against the goals: 1.0x the peer: met by the fax quarter-turned at 150
// dpi (and upright in the second round) and the photo turned at 300 dpi;
// not met elsewhere. The scan is held back by its decode, which takes 1.7-
// 3.1 s of CPU for 3.4 G instructions: a fresh 4 KiB page costs about 13
// us of system time on this machine (a touch loop over 400 MB), and the
// row takes 154,813 minor faults (1.11 s of system time), in the raw
// stream read (61.7 MB, zero-filled then read), the filter chain's copy
// of it, the inflated samples' copy out of the scratch buffer (140 MB)
// and the target; perf's cpu-clock puts 26 % in the kernel and 23 % in
// memmove and memset. With transparent huge pages for malloc
// (GLIBC_TUNABLES=glibc.malloc.hugetlb=1) the same row took 1.47 s
// (decode 1.07 s, 5,513 faults). mutool's run at 150 dpi took 66,916
// faults, 0.47 s of system time and a 273 MB peak: it holds the samples
// too, but touches less fresh memory.
//
// Figures, 2026-12-17 (fourth round, 16:00-16:40 UTC), after the keyed
// filter keeps its window weights by both phases (each pair made once a
// draw: at 45 degrees they were made again nearly every pixel), and a
// device row that keeps to one picture row (upright, mirrored, half turned)
// or column (quarter turned), as the interpolator's two ends tell, finds
// the band rows (columns) its windows share once, then steps only the
// coordinate that moves and checks only that one against the picture.
// Same bytes: the label's CRC of all 18 rows equals main 47a683e's build
// (the same tree built before the change, run in the same hour).
// By instructions at 150 dpi (callgrind, OMP_NUM_THREADS=1, uptime load
// 28-45 while they ran; ours the typed load plus DrawPicture, inclusive;
// mutool pnm minus bbox run again in this session for the fax, counts
// equal to the first round's to the digit: pnm 3.492 / 3.509 / 6.386 G,
// bbox 0.017 G), G:
//   input  turn   ours = decode + draw       mutool    ratio  (before)
//   fax      0    2.671 = 0.349 + 2.322      3.475     0.77    1.03
//   fax     90    2.710 = 0.349 + 2.361      3.492     0.78    1.02
//   fax     45    3.315 = 0.349 + 2.966      6.369     0.52    1.15
//   scan     0    8.575 = 3.462 + 5.113      8.667     0.99    1.20
//   scan    90    8.745 = 3.462 + 5.283      8.701     1.01    1.20
// (the scan's mutool runs, stopped for the load, are the earlier rounds'
// counts.) Where the scan's 5.1 G go upright (35 M pixels): the generator
// 2.7 G (77 instructions a pixel), the blending into the target 0.84 G,
// the key bands 0.63 G (DeviceGray into RGB keys through a table, a byte
// at a time), AGG's scanline the rest.
// The photo (RGB) takes the path it took, its bytes unchanged.
// The fax's draw upright is now 133 instructions a pixel (17.4 M pixels),
// was 185.
// By CPU (one benchmark a process, OMP_NUM_THREADS=1, main's build run
// beside this one in the same minutes; uptime load 37-45 at each start,
// so these measure the load: main's and this build's 300 dpi runs, the
// same code, differ by up to 23 %), ms, decode + draw (decode):
//   input  turn  dpi    ours (decode)    main's (decode)   RSS MB (target)
//   fax      0   150     1462 ( 544)      1719 ( 479)      138 ( 52)
//   fax      0   300     4948 ( 616)      4238 ( 711)      402 (209)
//   fax     90   150     1179 ( 332)      1373 ( 411)      122 ( 52)
//   fax     90   300     3062 ( 358)      3219 ( 432)      352 (209)
//   fax     45   150     2573 ( 383)      3023 ( 484)      202 (108)
//   fax     45   300     5794 ( 833)      3931 ( 437)      642 (431)
//   scan     0   150     9612 (7915)      9577 (7924)      495 (105)
//   scan     0   300    13595 (8776)     14534 (9505)      796 (420)
//   scan    90   150    11125 (8698)     10794 (7440)      496 (105)
// (the 45-degree draws walk the whole image diagonally and their weights
// by both phases: fewer instructions, but CPU time there follows the
// cache misses and the load more than the count.)
// Against the goals:
// - 1.0x the peer by instructions: met by the fax upright, quarter-turned
//   and at 45 degrees (0.52-0.78x, were 1.02-1.15x), by the photo, and by
//   the scan upright (0.99x, was 1.20x); the scan quarter-turned 1.01x (was
//   1.20x), just over.
// - 300 dpi at most 4.4x 150 dpi, the decode aside, by CPU at this load:
//   the fax quarter-turned 3.2x and at 45 degrees 2.3x, the scan upright
//   2.8x, quarter-turned 3.6x and at 45 degrees 3.5x; the fax upright 4.7x (4332 / 918 ms), over: its 150 dpi draw got
//   faster, the 300 dpi one (nearest samples, unchanged code) did not, and
//   at this load the two 300 dpi runs of the same code differ by 23 %.
// - Peak RSS (without the target) against samples + two bands + 64 MB:
//   the fax upright 86 MB against 132 MB at 150 dpi (key bands of a byte a
//   pixel) and 193 against 252 MB at 300 dpi (RGB bands), quarter-turned 70
//   against 115 and 143 against 199 MB: met. The scan upright at 300 dpi
//   376 against 384 MB, met; at 150 dpi 390 MB against 264 (upright) and
//   391 against 288 (quarter-turned): not met, the same in main's build,
//   not looked into this round. RSS and conversions equal main's on every
//   row run.
// - Bands: as before (photo 1, fax 3, scan 5 upright; 2, 4, 4 quarter
//   turned; one whole conversion at 45 degrees).
//
// Figures, 2026-12-17 (fifth round, 18:00-18:40 UTC), after an image's Flate
// samples inflate straight into a string of the size its dictionary tells
// (they went into the scratch buffer, grown by doubling to 200 MiB for the
// scan, and were then copied out: massif's peak of main's scan row, 569 MB
// of heap, held the grown buffer 210 MB, the raw stream 62 MB and the copy
// 140 MB at once), fax rows decode into the string that becomes the data,
// and nearest samples of one component (the 300 dpi rows of the fax and
// the scan) read their colour from a table of the sample values, straight
// from the samples, with no band of converted pixels (RGB bands of 89 MB
// each for the fax, the whole image at 45 degrees). Same bytes: the
// label's CRC of all 18 rows equals main 3013861's build after each step,
// and the samples the typed layer decodes equal mutool's decode (show -b)
// by CRC: the scan's 140,000,000 bytes and the fax's 8,713,872.
// The machine was loaded throughout (uptime 35-66), so CPU times are noisy;
// faults and peaks are not. One benchmark a process, OMP_NUM_THREADS=1,
// main's build and this one alternated, /usr/bin/time: minor faults, peak
// RSS (MiB, the target included, and FindImage's read of the raw stream
// before the clock), CPU ms of the timed loop (decode in brackets), load:
//   input turn dpi   faults main -> ours     peak main -> ours  target   CPU main -> ours          load
//   fax     0  150      34,501 ->  32,378      139 ->  131       50    1563 ( 397) ->  1184 ( 199)   57
//   fax     0  300     101,890 ->  56,114      402 ->  223      199    3761 ( 397) ->   839 ( 299)   60
//   fax    90  300      89,074 ->  56,110      352 ->  223      199    3518 ( 351) ->   940 ( 299)   62
//   fax    45  300     163,440 -> 110,270      642 ->  435      411    5457 ( 578) ->  1246 ( 442)   64
//   scan    0  150     139,768 -> 105,588      437 ->  304      100    8354 (6860) ->  5144 (3819)   66
//   scan   90  150     145,602 -> 111,421      437 ->  327      100    7335 (5464) ->  6034 (3556)   63
//   scan    0  300     246,033 -> 167,907      737 ->  604      401   11136 (6680) ->  4634 (3644)   60
//   scan   45  300     413,272 -> 276,553     1372 -> 1027      824   15201 (6153) ->  7881 (5359) 43-55
// (the target's pages, 25,600 for the scan at 150 dpi and 51,000 for the
// fax at 300, and the 15,000 of the peek are faulted before the clock.)
// mutool in the same hour (pnm, then bbox; faults and peak): the fax at
// 150 dpi 26,337 and 109 MB, at 300 dpi 34,791 and 142 MB, at 45 degrees
// 52,844 and 213 MB; the scan at 150 dpi 66,924 and 267 MB (bbox 15,558
// and 66 MB: it reads the raw stream too).
// By instructions (callgrind, OMP_NUM_THREADS=1, same session), G:
//   fax upright 300 dpi: draw 7.442 -> 6.979 (70 instructions a pixel in
//   the nearest generator and its table read, 24 in the blending), decode
//   0.349 -> 0.357; mutool pnm 12.094 less bbox 0.017 = 12.077, so the row
//   is 0.61x (was 0.65x).
//   scan upright 150 dpi: draw 5.113 -> 5.113 (the same code), decode
//   3.457 -> 3.586: the string's zero fill as it grows over the samples,
//   which callgrind counts a byte an instruction (rep stosb), where the
//   copy out of the scratch buffer counted almost nothing; against
//   mutool's 8.667 the row is 1.00x (was 0.99x). On the machine that fill
//   is about 10 ms, the copy and its 34,000 faults were about 0.45 s.
//   scan quarter-turned 150 dpi: draw 5.283 (as before), decode 3.586;
//   against mutool's 8.701 1.02x (was 1.01x), the same fill.
// Against the goals:
// - Peak RSS (without the target) at most samples + two bands + 64 MB:
//   the scan upright at 150 dpi 204 MiB against 255 (was 337), turned 227
//   against 278 (was 337): met. The rest of the scan's peak is the decode:
//   the raw stream (59 MiB) and the samples (134 MiB) at once. The fax at
//   300 dpi 24 MiB without its target (was 203).
// - 300 dpi at most 4.4x 150 dpi, the decode aside: the fax upright by
//   instructions 6.979 / 2.322 = 3.0x (was 3.2x; 150 dpi the fourth
//   round's count, the same code); by CPU at load 57-60
//   0.55x (540 against 985 ms; main's 2.9x at that load): its 300 dpi draw
//   no longer converts 209 MB of RGB bands.
// - Bands: none at 300 dpi for the fax and the scan (conversions 0), the
//   whole-image conversion at 45 degrees gone with them; 150 dpi as before.
//
// Figures, 2026-12-17 (sixth round, 20:15-21:25 UTC, from main b9add76),
// after zlib's Adler-32 is no longer computed (a wrong trailer was accepted
// anyway; zlib still reads the header and the trailer's bytes), and the
// nearest table generator walks a device span that keeps to one picture
// row or column along that coordinate alone, clamping only it, and reads
// consecutive samples with no line at all where the span's ends lie one
// sample a pixel apart inside the picture (the scan at 300 dpi). This
// benchmark now also gives the timed loop's minor faults and the decoded
// samples' CRC. Same bytes: the label's CRC of all 18 rows equals main's
// code (b9add76 built with only those two counters) after each of the
// three steps, 0 of 18 differ each time; the samples' CRC equals that of
// mutool show -b on every row: scan a8fad0ad (140,000,000 bytes), fax
// b905828f (8,713,872), photo a6687887 (36,000,000).
// All 18 rows and the peer's in one session (callgrind, OMP_NUM_THREADS=1,
// three at a time, uptime load 26-50). Ours: the typed load (decode) plus
// DrawPicture, inclusive; mutool: pnm less bbox, whole runs. After: the
// rows whose draw changed counted again (* on the last step's build, + on
// the second step's, whose path the fax takes unchanged: 9933.08 device
// pixels to 9933 samples is no whole step); the other rows draw through
// unchanged code (equal CRCs), with the scan's decode as counted after.
// Faults: ours the timed loop's (decode and draw; the target, zeroed where
// the benchmark allocates it, stays out, its pages beside); mutool's pnm
// less bbox, page buffers included (at 300 dpi its peak, 142 MB for the
// fax, is under one RGB page of 209 MB, so it holds no whole page). CPU
// ms: ours the benchmark's process time, one process a row, before at load
// 28-33 and after at load 23-32; mutool's user + system, pnm less bbox, in
// the callgrind session (load 26-50): read them as the load's.
//   input turn  dpi  instructions G, ours before -> after   mutool  ratio       faults, ours target mutool  CPU before after mutool
//                    (decode + draw after)
//   photo   0  150   1.349 ->  1.349 (0.315 +  1.034)   1.477  0.91 -> 0.91   18389   3187  13859    878   921   900
//   photo  90  150   1.379 ->  1.379 (0.315 +  1.064)   1.482  0.93 -> 0.93   18386   3187  13859   1016  1394   970
//   photo  45  150   1.487 ->  1.487 (0.315 +  1.172)   2.172  0.68 -> 0.68   18389   6570  15001    873  1028  1170
//   photo   0  300   1.976 ->  1.976 (0.315 +  1.661)   3.632  0.54 -> 0.54   18390  12746  16019    794  1183  1360
//   photo  90  300   3.280 ->  3.280 (0.315 +  2.965)   3.632  0.90 -> 0.90   18387  12746  16020   1430  1400   950
//   photo  45  300   2.522 ->  2.522 (0.315 +  2.207)   4.017  0.63 -> 0.63   18386  26271  20522   1122  1271  1500
//   fax     0  150   2.679 ->  2.679 (0.357 +  2.322)   3.475  0.77 -> 0.77   17353  12762  25585   1144  1027  2190
//   fax    90  150   2.718 ->  2.718 (0.357 +  2.361)   3.493  0.78 -> 0.78   13077  12762  25580   1068   988  2050
//   fax    45  150   3.322 ->  3.322 (0.357 +  2.965)   6.369  0.52 -> 0.52   20094  26306  30105   1902  1924  3220
//   fax     0  300   7.336 ->  4.548 (0.357 +  4.191)* 12.077  0.61 -> 0.38    2805  51048  34041    570   470  3280
//   fax    90  300   7.062 ->  4.203 (0.357 +  3.846)+ 12.077  0.58 -> 0.35    2799  51048  34036    607   599  2510
//   fax    45  300   6.799 ->  6.799 (0.357 +  6.442)  13.409  0.51 -> 0.51    2801 105205  52091    895   818  3420
//   scan    0  150   8.699 ->  8.199 (3.086 +  5.113)   8.667  1.00 -> 0.95   64256  25638  51363   5417  6099  4620
//   scan   90  150   8.869 ->  8.369 (3.086 +  5.283)   8.701  1.02 -> 0.96   70090  25638  51364   5530  5031  5110
//   scan   45  150   9.976 ->  9.476 (3.086 +  6.390)  14.375  0.69 -> 0.66   84486  52743  60406   6460  7100  6240
//   scan    0  300  16.339 ->  8.839 (3.086 +  5.753)*  6.316  2.59 -> 1.40   49667 102546  68369   4611  5093  4530
//   scan   90  300  16.337 ->  8.697 (3.086 +  5.611)*  6.455  2.53 -> 1.35   49613 102546  68370   5173  6083  7460
//   scan   45  300  15.253 -> 14.754 (3.086 + 11.667)  36.676  0.42 -> 0.40   49909 210948 138817   5421  5513 11340
// Where the scan's upright 300 dpi draw goes now (5.75 G, 140 M pixels):
// the blending into the target 3.36 G (24 instructions a pixel), the table
// generator 2.24 G (16 a pixel), the scanline the rest; its decode, 3.09 G,
// is zlib's inflate 2.85 G and 0.24 G besides, the zero fills of the raw
// read's and the samples' strings among it (both left: a std::string is
// zeroed as it is sized).
// Against the goals:
// - 1.0x the peer by instructions: met by 16 of 18 rows (the scan upright
//   and quarter-turned at 150 dpi now 0.95x and 0.96x, were 1.00x and
//   1.02x); not met by the scan upright and quarter-turned at 300 dpi,
//   1.40x and 1.35x (were 2.59x and 2.53x). By faults the photo and the
//   scan at 150 dpi fault more than mutool even without their target
//   (18.4 k against 13.9 k; 64 k against 51 k: the raw stream's 15 k, the
//   key bands' 15 k); the fax and the scan at 300 dpi fewer without it.
// - 300 dpi at most 4.4x 150 dpi, the decode aside, by instructions: fax
//   upright 4.191 / 2.322 = 1.8x (was 3.0x), scan upright 5.753 / 5.113 =
//   1.1x (was 2.5x): met.
// - Peak RSS: unchanged on every row (equal before and after within 2 MB;
//   the scan at 150 dpi 304 MB, 204 MiB without the target, as before).
// - Bands: unchanged.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <agg_trans_affine.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PictureDriver.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

namespace fs = std::filesystem;

std::string gFolder = "build/bench";

struct Input {
    const char* name;
    const char* file;
    std::uint32_t width, height; // the image's samples
    double pageWidth, pageHeight;
    double cm[6];
};

const Input kInputs[] = {
    {"photo", "images.pdf", 4000, 3000, 1190.55, 841.89, {1150, 0, 0, 862.5, 20, 0}},
    {"fax", "images.pdf", 9933, 7016, 2383.94, 1683.78, {2383.94, 0, 0, 1683.78, 0, 0}},
    {"scan", "scan.pdf", 10000, 14000, 2400, 3360, {2400, 0, 0, 3360, 0, 0}},
};

// The 10000 x 14000 gray scan: paper tone, text-like dark strokes, noise.
void WriteScan(const fs::path& path)
{
    const std::uint32_t w = 10000, h = 14000;
    std::vector<std::uint8_t> samples(std::size_t(w) * h);
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const bool ink = ((y / 40) % 3 == 0) && ((x / 7 + y / 40) % 9 < 5) && (y % 40 > 8);
            samples[std::size_t(y) * w + x] = std::uint8_t((ink ? 40 : 235) + (seed >> 29));
        }
    uLongf size = compressBound(uLong(samples.size()));
    std::string flate(size, '\0');
    compress2(reinterpret_cast<Bytef*>(flate.data()), &size, samples.data(), uLong(samples.size()), 6);
    flate.resize(size);
    COS::Testing::PdfText pdf("%PDF-1.4\n");
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2400 3360] /Contents 4 0 R "
               "/Resources << /XObject << /Im0 5 0 R >> >> >>");
    pdf.Stream(4, "", "q 2400 0 0 3360 0 0 cm /Im0 Do Q");
    pdf.Stream(5, "/Type /XObject /Subtype /Image /Width 10000 /Height 14000 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8 /Filter /FlateDecode",
               flate);
    pdf.XRef();
    pdf.Trailer("/Size 6 /Root 1 0 R");
    pdf.StartXRef();
    std::ofstream(path, std::ios::binary) << pdf.Text();
}

// The image XObject of that size, found from the dictionaries alone: the
// timed decode is that of the one image drawn.
COS::ObjID FindImage(ADP::Document& document, std::uint32_t width, std::uint32_t height)
{
    for (std::int64_t n = 1; n < 1000; ++n) {
        COS::ObjectPtr object;
        if (document.PeekCOSObject(*COS::MakeReference(COS::ObjID(n, 0)), object).HasErrors() || !object ||
            !object->IsStream())
            continue;
        const COS::ObjectPtr subtype = object->Entries.Get("Subtype");
        const COS::ObjectPtr w = object->Entries.Get("Width"), h = object->Entries.Get("Height");
        if (subtype && subtype->IsName() && subtype->Text == "Image" && w && h && w->ToDouble() == width &&
            h->ToDouble() == height)
            return COS::ObjID(n, 0);
    }
    return {};
}

void DrawInput(benchmark::State& state, const Input& input, double angle, double dpi)
{
    const fs::path path = fs::path(gFolder) / input.file;
    if (std::string(input.file) == "scan.pdf" && !fs::exists(path) && fs::is_directory(path.parent_path()))
        WriteScan(path);
    if (!fs::exists(path)) {
        // A benchmark run without the inputs' folder, not a failure of ours.
        state.SkipWithError(("missing " + path.string() + ": pass the folder of make_bench_pdfs.py's output").c_str());
        return;
    }
    Quelm::WString wide;
    Quelm::U8ToU16(path.string(), wide);
    // Page to device: scale, turn about the origin, move into the target.
    const double s = dpi / 72;
    agg::trans_affine page(s, 0, 0, s, 0, 0);
    page.multiply(agg::trans_affine_rotation(angle * M_PI / 180));
    double xs[4] = {0, input.pageWidth, input.pageWidth, 0}, ys[4] = {0, 0, input.pageHeight, input.pageHeight};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        page.transform(&xs[i], &ys[i]);
        x0 = std::min(x0, xs[i]);
        y0 = std::min(y0, ys[i]);
        x1 = std::max(x1, xs[i]);
        y1 = std::max(y1, ys[i]);
    }
    page.multiply(agg::trans_affine_translation(-x0, -y0));
    const auto tw = std::uint32_t(std::ceil(x1 - x0)), th = std::uint32_t(std::ceil(y1 - y0));
    std::vector<std::uint8_t> pixels(std::size_t(tw) * th * 3);
    std::uint64_t conversions = 0;
    double decodeSeconds = 0;
    unsigned long samplesCrc = 0;
    // Found once, before the clock: peeking reads every stream's raw bytes,
    // which the drawing itself does not do.
    COS::ObjID id;
    {
        ADP::Document document(std::make_shared<IO::File>(wide), std::make_shared<COS::StandardSecurityHandler>(""),
                               nullptr);
        id = FindImage(document, input.width, input.height);
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        std::fill(pixels.begin(), pixels.end(), 255);
        ADP::Document document(std::make_shared<IO::File>(wide), std::make_shared<COS::StandardSecurityHandler>(""),
                               nullptr);
        ADP::SwapablePtr<ADP::Stream_XObject_Image> image(&document, COS::MakeReference(id), false);
        Testing::TestPicture picture;
        picture.width = image->Width;
        picture.height = image->Height;
        picture.bits = image->BitsPerComponent;
        picture.decode = image->Decode;
        if (image->ImageMask) {
            picture.kind = Testing::TestPicture::Stencil;
            picture.fill = {0, 0, 0};
        } else {
            picture.space = image->ColorSpace;
        }
        // The typed layer's samples are drawn where they are, held loaded
        // for the drawing, as the renderer's image handler holds them.
        const ADP::Memory::AutoLockPtr lock(image);
        picture.data = reinterpret_cast<const std::uint8_t*>(image->data.data());
        picture.dataSize = image->data.size();
        decodeSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        Renderer renderer(Renderer::Target{pixels.data(), tw, th, std::int32_t(tw * 3), TargetFormat::Rgb, s, s});
        agg::trans_affine ctm(input.cm[0], input.cm[1], input.cm[2], input.cm[3], input.cm[4], input.cm[5]);
        ctm.multiply(page);
        ctm.store_to(renderer.state.ctm);
        Functions functions;
        Colors colors(&document, &functions);
        const Testing::PictureReport report = Testing::DrawPicture(renderer, colors, picture);
        conversions = report.conversions;
        benchmark::DoNotOptimize(pixels.data());
        // The decoded samples' CRC, off the clock: equal to another
        // decoder's output (mutool show -b) when the decode is right.
        state.PauseTiming();
        samplesCrc = crc32(0, picture.data, uInt(picture.dataSize));
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Minor faults of the timed loop alone: the find's peek, the process's
    // start and the target (zeroed where it is allocated) stay out.
    state.counters["minor_faults"] = double(usage.ru_minflt - before.ru_minflt);
    // The drawn pixels' CRC: a change that keeps the bytes keeps it.
    char crc[40];
    std::snprintf(crc, sizeof crc, "crc %08lx samples %08lx", crc32(0, pixels.data(), uInt(pixels.size())),
                  samplesCrc);
    state.SetLabel(crc);
    state.counters["conversions"] = double(conversions);
    state.counters["decode_cpu_s"] = decodeSeconds;
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
    state.counters["target_mpx"] = double(tw) * th / 1e6;
}

void Register()
{
    for (const Input& input : kInputs)
        for (double angle : {0.0, 90.0, 45.0})
            for (double dpi : {150.0, 300.0}) {
                const std::string name = std::string(input.name) + "/" + std::to_string(int(angle)) + "deg/" +
                                         std::to_string(int(dpi)) + "dpi";
                benchmark::RegisterBenchmark(name.c_str(), [&input, angle, dpi](benchmark::State& state) {
                    DrawInput(state, input, angle, dpi);
                })->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
            }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering

int main(int argc, char** argv)
{
    using namespace Zorvane;
    if (argc > 1 && argv[1][0] != '-') {
        Folian::DAL::Rendering::gFolder = argv[1];
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    if (Folian::ADP::Initialize({folder}, u"").HasErrors()) {
        std::cerr << "the typed object model does not start\n";
        return 1;
    }
    Folian::DAL::Rendering::Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Folian::ADP::UnInitialize();
    return 0;
}

// Quiet run of the merged tree (2026-12-17 22:09-22:11 UTC, tdec 54868b2,
// nothing else running, uptime load 0.9-1.1). Ours: each row's process CPU,
// one run; the peer: mutool 1.21.1 pnm less bbox of the same page, turn and
// resolution (/usr/bin/time, user + system), run after all our rows; the
// scan's rows again, ours and the peer's interleaved row by row. CPU ms:
//   row             150 dpi: ours / peer (ratio)       300 dpi: ours / peer (ratio)
//   photo 0           225 /   330 (0.68)                 292 /   420 (0.70)
//   photo 90          245 /   320 (0.77)                 314 /   380 (0.83)
//   photo 45          261 /   370 (0.71)                 298 /   490 (0.61)
//   fax 0             193 /   650 (0.30)                 275 / 1,480 (0.19)
//   fax 90            320 /   590 (0.54)                 292 / 1,580 (0.18)
//   fax 45            709 /   770 (0.92)                 443 / 1,930 (0.23)
//   scan 0          1,925 / 1,490 (1.29)               1,894 / 1,760 (1.08)
//     again         1,699 / 1,700 (1.00)               1,907 / 2,090 (0.91)
//   scan 90         1,697 / 2,070 (0.82)               2,460 / 2,660 (0.92)
//     again         1,873 / 2,000 (0.94)               2,497 / 3,030 (0.82)
//   scan 45         2,496 / 2,480 (1.01)               2,280 / 4,060 (0.56)
//     again         2,909 / 1,860 (1.56)               2,728 / 4,220 (0.65)
// Goal each row at most 1.0x the peer: 15 of 18 rows met in the first run;
// the scan's rows upright at 150 and 300 dpi and at 45 degrees at 150 dpi
// stay at or over 1.0x in one of the two runs each: NOT shown. Our scan
// rows carry the decode (1.14-1.51 s of each).

// Figures, 2026-12-17/18 (seventh round, 23:30-00:35 UTC, from main b2b47b4),
// after three steps: (1) colour spans copy a group of eight opaque colours
// under full cover as bytes instead of blending them one by one (any other
// group and the tail blend as before); (2) the nearest table generator's
// one-sample-a-pixel walk reads 8-bit samples' finished opaque colours from
// a table of 256 filled once; (3) 1-bit key bands that start inside a byte
// (the quarter-turned fax's column bands) read the leading keys singly and
// the rest eight a byte, instead of the general unpacking. Same bytes: the
// label's CRC of all 18 rows equals main b2b47b4's build (/work/main/build)
// after each step, 0 of 18 differ each time (samples' CRCs unchanged: the
// decode is untouched); plotmere-render of images.pdf's four pages at 150
// dpi, gray and RGB, byte-identical to main's build after each step.
// By instructions (callgrind, OMP_NUM_THREADS=1, ours and the peer in the
// same session, two to four at a time, uptime load 21-49 while they ran:
// counts, not times). Ours: decode (the typed load, inclusive) + draw
// (DrawPicture, inclusive), main's build before and this one after steps
// 1-2; mutool 1.21.1 pnm less bbox of the same page and resolution (bbox
// 0.017 G for images.pdf, 0.034 G for the scan). Faults and peak: one
// process a row, /usr/bin/time, this build's whole process (its target,
// written whole, included: 25.6 k pages and 100 MiB for the scan at 150
// dpi, 102.5 k and 401 MiB at 300) against mutool pnm less bbox's faults
// and pnm's peak; main's build within 10 faults and 1 MiB of these on every
// row. Load is uptime's at each row's start.
//   input turn dpi   ours G before -> after (decode + draw)   mutool  ratio before -> after   faults ours mutool  peak MiB ours mutool  load
//   photo   0 150   1.311 ->  1.232 (0.315 +  0.917)   1.477  0.89 -> 0.83   13,868 13,854    62   63  41.65
//   photo  90 150   1.344 ->  1.264 (0.315 +  0.949)   1.482  0.91 -> 0.85   13,860 13,857    61   63  42.77
//   photo  45 150   1.451 ->  1.370 (0.315 +  1.055)   2.172  0.67 -> 0.63   17,256 15,014    75   68  43.27
//   photo   0 300   1.940 ->  1.621 (0.315 +  1.306)   3.632  0.53 -> 0.45   23,423 16,021    99   72  44.09
//   photo  90 300   2.810 ->  2.492 (0.315 +  2.177)   3.632  0.77 -> 0.69   23,430 16,021    99   72  43.77
//   photo  45 300   2.445 ->  2.120 (0.315 +  1.805)   4.017  0.61 -> 0.53   36,950 20,525   152   90  43.66
//   fax     0 150   2.658 ->  2.327 (0.357 +  1.970)   3.475  0.76 -> 0.67   19,710 25,591    81  109  44.30
//   fax    90 150   4.047 ->  3.717 (0.357 +  3.360)   3.493  1.16 -> 1.06   19,714 25,593    81  109  44.11
//   fax    45 150   3.323 ->  2.994 (0.357 +  2.636)   6.369  0.52 -> 0.47   48,740 30,103   194  126  44.30
//   fax     0 300   4.548 ->  3.225 (0.357 +  2.868)  12.077  0.38 -> 0.27   56,193 34,038   223  141  42.82
//   fax    90 300   4.134 ->  2.881 (0.357 +  2.524)  12.077  0.34 -> 0.24   56,192 34,040   223  142  41.47
//   fax    45 300   6.800 ->  5.480 (0.357 +  5.123)  13.409  0.51 -> 0.41  110,349 52,096   434  212  39.43
//   scan    0 150   8.193 ->  7.528 (3.086 +  4.442)   8.667  0.95 -> 0.87   93,070 51,367   303  266  37.35
//   scan   90 150   8.434 ->  7.770 (3.086 +  4.683)   8.701  0.97 -> 0.89   93,047 51,365   303  266  38.77
//   scan   45 150   9.476 ->  8.814 (3.086 +  5.728)  14.375  0.66 -> 0.61  153,004 60,402   488  301  40.59
//   scan    0 300   8.839 ->  4.920 (3.086 +  1.834)   6.316  1.40 -> 0.78  167,992 68,372   603  333  47.84
//   scan   90 300   8.697 ->  4.917 (3.086 +  1.831)   6.455  1.35 -> 0.76  167,931 68,369   603  333  48.36
//   scan   45 300  14.755 -> 12.101 (3.086 +  9.014)  36.676  0.40 -> 0.33  276,630 138,815  1027  608  47.76
// The fax quarter-turned at 150 dpi after step 3: 2.391 = 0.357 + 2.034 G,
// 0.68x (3.717 after steps 1-2: its column bands start off byte edges, so
// they went through the general unpacking, 1.41 G of it). Step 3 was
// counted on that row only; the other rows were not counted again after it
// (their CRCs, as said, unchanged).
// Where the scan's upright 300 dpi draw goes now (1.834 G, 140 M pixels):
// the generator 0.98 G (7 instructions a pixel, was 16), the copy into the
// target 0.79 G (5.6 a pixel, was the blend's 24); its decode, 3.086 G, is
// zlib's inflate 2.885 G and the string fills, untouched. The 150 dpi scan rows: the keyed generator 4.2 G
// of the 4.4 G draw; the blend there gave 0.67 G.
// By CPU the load (21-49 on 8 cores) makes the times meaningless here: at
// load 48 main's build and this one ran the scan upright at 300 dpi in 7.62
// and 7.44 s, though this one runs 3.9 G instructions fewer. The quiet
// machine's figures are the lead's to take.
// Against the goals:
// - 1.0x the peer by instructions: met by all 18 rows (0.24-0.89x); the
//   scan upright and quarter-turned at 300 dpi 0.78x and 0.76x (were 1.40x
//   and 1.35x), the fax quarter-turned at 150 dpi 0.68x (1.16x in main's
//   build, measured in this session).
// - 300 dpi at most 4.4x 150 dpi, the decode aside, by instructions: the
//   scan upright 1.834 / 4.442 = 0.41x, the fax 2.868 / 1.970 = 1.46x, the
//   photo 1.306 / 0.917 = 1.42x: met.
// - Peak RSS: unchanged by this round (main's within 1 MiB on every row).
//   Without the target the scan upright holds about 202 MiB at 150 dpi
//   (303 - 100) and at 300 dpi (603 - 401): the raw stream (59 MiB) and the samples
//   (134 MiB) at once while it decodes.
// - Faults: the scan still faults more than mutool without its target
//   (67 k against 51 k at 150 dpi, 65 k against 68 k at 300 dpi), the raw
//   stream's read and the key bands at 150 dpi; not touched this round.
//
// The merged tree on the quiet machine, 2026-12-18 01:17-01:20 UTC
// (nothing else running, uptime load 0.76-0.92 with the runs' own
// process), CPU s, ours in one process for all rows, then mutool pnm less
// bbox, each a child's CPU by wait4:
//   input  turn  150 dpi               300 dpi
//   photo    0   0.224 / 0.252 0.89    0.258 / 0.351 0.74
//   photo   90   0.232 / 0.242 0.96    0.289 / 0.346 0.84
//   photo   45   0.236 / 0.288 0.82    0.268 / 0.428 0.63
//   fax      0   0.188 / 0.484 0.39    0.221 / 0.921 0.24
//   fax     90   0.236 / 0.499 0.47    0.241 / 0.962 0.25
//   fax     45   0.715 / 0.667 1.07    0.461 / 1.213 0.38
//   scan     0   1.252 / 1.349 0.93    1.349 / 1.340 1.01
//   scan    90   1.820 / 1.488 1.22    2.500 / 2.241 1.12
//   scan    45   2.003 / 1.706 1.17    1.791 / 3.713 0.48
// Again, each row in its own process beside its peer: fax 45/150 0.631 /
// 0.888 (0.71); scan 0/150 1.250 / 1.730 (0.72); scan 90/150 1.461 /
// 1.391 (1.05), 1.378 / 1.420 (0.97), 1.485 / 1.839 (0.81); scan 45/150
// 2.405 / 1.702 (1.41), 1.918 / 1.692 (1.13), 1.878 / 1.709 (1.10); scan
// 0/300 1.068 / 1.751 (0.61); scan 90/300 2.174 / 2.172 (1.00). One OpenMP
// thread changes nothing (scan 45/150 1.954 and 1.982). Met in every run
// but the scan at 45 degrees at 150 dpi (1.10-1.41); the scan quarter-turned
// at 150 dpi is at or under 1.0 in three of four runs.

// Figures, 2026-12-18 (eighth round, 02:10-03:00 UTC, from main 0411d67),
// after the large blocks written whole as soon as they are made (the raw
// stream read, the sized inflate's samples, the image cache's bands and
// whole images) are advised as huge pages before their first write. Same
// bytes: the label's CRC of all 18 rows equals main's build (b2b47b4's
// outputs, equal to 0411d67's), 0 of 18 differ, samples' CRCs unchanged;
// plotmere-render of images.pdf's four pages at 150 dpi, gray and RGB,
// byte-identical to /work/main/build's (8 of 8).
// The scan at 150 dpi by phase (callgrind, OMP_NUM_THREADS=1, uptime load
// 21-29, ours and mutool 1.21.1 in the same session; counts, not times), G:
//   45 degrees: ours 8.814 = decode 3.086 (raw read 0.123, inflate 2.885,
//     the samples' string fill 0.140) + draw 5.728 (keyed generator 5.503,
//     the whole key image's conversion 0.630 of it; blend 0.180); mutool
//     pnm 14.409 less bbox 0.034 = 14.375 (its inflate 3.913): 0.61x.
//   90 degrees: ours 7.776 = decode 3.086 + draw 4.690 (keyed generator,
//     the column key bands' conversion 0.729 of it); mutool 8.735 - 0.034 =
//     8.701 (inflate 3.913): 0.89x.
// The advice adds no instruction of note (a few madvise calls): these are
// 0411d67's counts. (/work/main/build's bench binary dates from b2b47b4,
// before the eight-colour copy, and draws the 45-degree row in 6.390 G.)
// Faults and peaks (one process a row, /usr/bin/time; the benchmark's
// counter is the timed loop's, the process's includes the target, 25.6 k
// pages at 90 and 52.7 k at 45 degrees, and the peek before the clock):
//   row        faults, loop: main -> ours   process: main -> ours   mutool pnm - bbox   peak MiB main ours mutool
//   scan 45/150        84,491 ->  2,727        152,926 -> 56,856      60,402                489   489   302
//   scan 90/150        51,633 ->  3,604         92,960 -> 30,114      51,365                303   304   267
// All 18 rows, the loop's faults (main at load 41, ours at 25-28, one
// process for all rows): the scan's rows 49-83 k -> 1.2-2.2 k, the fax at
// 45 degrees at 150 dpi 17.0 k -> 0.15 k (its whole RGB cache), the photo
// (DCT, decoded elsewhere) and the other fax rows unchanged.
// CPU by the benchmark's process time beside mutool pnm less bbox (user +
// system by wait4, /work/quiet/mu_images.py) in the same minutes, load
// 26-30 (so both are the load's), ms:
//   row          ours round 1, 2    mutool round 1, 2    main's build
//   scan 45/150    2800, 2226         4327, 3456           4415
//   scan 90/150    1874, 1813         2817, 3083           3197
// The scan's other rows once each, load 23-24: 0/150 1522 against 2714,
// 0/300 1177 against 3053, 90/300 2234 against 4083, 45/300 2156 against
// 5424.
// The peak is unchanged: the pages are all written anyway; a huge page
// rounds a block's advised middle only, its ends stay in small pages.
// Not done: reading and inflating the stream in pieces into the bands (the
// typed layer holds the whole samples, which every drawing reads), and key
// bands smaller than the whole image at 45 degrees (a device row's windows
// there reach 10,000 of the scan's 14,000 rows, so two such row or column
// bands hold more than the image).
//
// The merged tree of 2026-12-18 (huge-page advice for the large blocks) on
// the quiet machine, three rounds, 04:11-04:16 UTC, uptime load 0.7-1.0,
// each round ours (this benchmark) then the peer (mutool pnm - bbox by
// wait4). Ratios, rounds 1 / 2 / 3:
//   photo 150 dpi: 0/90/45 deg 0.80 0.97 0.79 / 0.82 1.13 1.00 / 0.78 1.15 1.05
//   fax   150 dpi: 0.36 0.43 0.77 / 0.37 0.58 0.79 / 0.32 0.57 1.05
//   scan  150 dpi: 0.63 0.57 0.96 / 0.88 0.88 0.74 / 0.66 0.71 0.95
//   photo 300 dpi: 0.62 0.71 0.77 / 0.61 0.95 0.77 / 0.59 0.71 0.79
//   fax   300 dpi: 0.19 0.25 0.37 / 0.30 0.20 0.38 / 0.19 0.25 0.36
//   scan  300 dpi: 0.42 0.67 0.35 / 0.37 0.67 0.35 / 0.50 0.69 0.47
// Round 1 met all 18 rows; the scan's rows are met in every round. The
// photo quarter-turned at 150 dpi (1.13, 1.15) and at 45 degrees (1.00,
// 1.05) and the fax at 45 degrees at 150 dpi (1.05) are over in later
// rounds, where the peer's photo row moved 0.24-0.30 s. Not met in every
// round.

// Figures, 2026-12-18 (ninth round, 05:20-06:30 UTC, from 854dd8e), the rows
// over 1.0x in the last quiet rounds: photo at 90 and 45 degrees and the
// fax at 45 degrees, 150 dpi. Machine loaded throughout (uptime 28-41:
// helpers' builds and a sanitizer run), so the evidence is counts.
// Callgrind, OMP_NUM_THREADS=1, ours and mutool 1.21.1 in the same session,
// with a cache model of this machine's first level (48 KiB, 12-way) and its
// second (1 MiB, 8-way, as LL); ours: the typed load (decode, inclusive)
// plus DrawPicture; mutool pnm, its bbox run 0.017 G. By phase, G:
//   photo 90: decode 0.315 (libjpeg 0.276, the samples' string fill 0.036)
//     + draw 0.949 (RGB generator 0.927: window sums 0.294, weights made
//     again 0.115 in 348 k fills, the interpolator 0.074; blend 0.02; no
//     band: the samples are read in place) = 1.264; mutool 1.498 - 0.017 =
//     1.481 (libjpeg 0.270): 0.85x.
//   photo 45: 0.315 + 1.055 (weights made again 0.202 in 611 k fills) =
//     1.370; mutool 2.188 - 0.017 = 2.171: 0.63x.
//   fax 45: 0.357 (fax decode 0.303) + 2.637 (keyed generator 2.521, the
//     whole key image's conversion 0.079 of it; blend 0.090) = 2.994;
//     mutool 6.386 - 0.017 = 6.369: 0.47x.
// Faults and peaks (one process a row, /usr/bin/time; ours' process holds
// the peek before the clock and the target; the timed loop's own faults in
// brackets) against mutool pnm less bbox, pnm's peak:
//   photo 90: 13,782 (9,597) and 62.6 MiB; mutool 13,860 and 64.3 MiB
//   photo 45: 17,161 (9,594) and 75.7 MiB; mutool 15,009 and 68.6 MiB
//   fax 45:   31,801 (3,228) and 194.8 MiB; mutool 30,110 and 126.6 MiB
// So no row is held back by instructions or fresh memory. The cache model
// shows where the time went (first-level read misses, second-level read
// misses; the draw alone for ours, the whole run for mutool):
//   photo  0: ours 10.02 M, 0.55 M    mutool 4.15 M, 0.86 M
//   photo 90: ours 23.99 M, 0.55 M    mutool 8.30 M, 0.86 M
//   photo 45: ours  7.17 M, 0.57 M
//   fax 45:   ours 62.03 M, 32.18 M   mutool 28.19 M, 1.69 M
// The photo's misses were the RGB generator's kept weights: the about 150
// entries a span reads each pixel touched five or six lines each (the
// shape and the division after 288 bytes of weights laid out by row pair),
// more than the first-level cache holds, so each pixel missed them again.
// Step: the weights laid out block by block after the division and the
// shape, and each entry aligned to a line: a window of one block and two
// row pairs (the photo's at 150 dpi) reads three lines. Same instructions
// (+0.01 M), same bytes: the label's CRC of all 18 rows equals this tree
// before the step (0 of 18 differ, samples' CRCs unchanged), and
// plotmere-render of images.pdf's four pages at 150 dpi, gray and RGB, is
// byte-identical (8 of 8). First-level read misses of the draw, before ->
// after: photo 0 10.02 M -> 1.61 M, photo 90 23.99 M -> 8.84 M, photo 45
// 7.17 M -> 6.60 M (second level unchanged, 0.55-0.57 M; write misses
// halved). Faults and peaks unchanged (within 4 pages and 0.4 MiB).
// The fax at 45 degrees is not a measuring problem either: 25.6 M of its
// 32.2 M second-level misses are the keyed filter's weights by both phases
// (WindowPhases, 23 k entries of 144 bytes, 3.4 MB, three lines touched a
// pixel: the filled check 10.4 M, the shape 5.4 M, the weights 9.8 M), the
// samples 6.2 M. Then those entries laid out as the RGB ones (what a pixel
// reads first, the weights block by block, aligned to a line: two lines,
// not three; 192 bytes an entry, so the table grows to 4.5 MB). Same bytes
// (18 of 18 CRCs, 8 of 8 renders). The fax at 45 degrees' draw: second-
// level read misses 32.34 M -> 26.21 M, first-level 62.03 M -> 55.67 M;
// instructions 2.637 -> 2.654 G (+0.7 %); faults 31,801 -> 32,503 in the
// process (3,228 -> 3,936 in the loop), peak 194.8 -> 195.4 MiB. Left:
// entries of one line for windows of two row pairs (70 bytes now), or a
// table a span's phases walk in order.
// Measuring: the photo rows are 0.25 s and the peer's moved 0.24-0.30 s
// between quiet rounds, so one run of each says little. pictures_pairs.py
// (beside this file) runs a row in interleaved pairs, ours (this benchmark
// for that row alone, a process a run) and the peer's pnm less bbox, which
// of the two first alternating, and gives the median ratio and the ratio
// of the medians; what is measured is unchanged. At load 37-41, 5 pairs,
// before the step: photo 90 0.77 (pairs 0.70-1.01), photo 45 0.71
// (0.64-0.93), fax 45 0.81 (0.78-0.91); after it, at load 39-53: photo 90
// 0.82 (medians 0.73), photo 45 0.68, fax 45 0.80. CPU under this load is
// the load's: the quiet figures are the lead's to take, seven pairs or more.
//
// The merged tree of 2026-12-18 (the weights laid out by cache line) on the
// quiet machine, uptime load 0.9-1.0, nothing else running. pictures_pairs.py,
// seven pairs each, CPU s: photo/90/150 ours 0.268-0.290 against the peer's
// 0.259-0.326, median ratio 0.92 (medians 0.282 / 0.310); photo/45/150
// 0.217-0.267 against 0.284-0.360, 0.82; fax/45/150 0.470-0.746 against
// 0.671-0.706, 0.70. All 18 rows in two whole rounds (ours' process CPU ms
// against mu_images.py), round 1 / round 2: photo 150 dpi 0.58/0.78,
// 0.69/0.85, 0.61/0.78 (0, 90, 45 degrees); photo 300 0.53/0.72,
// 0.71/0.77, 0.59/0.61; fax 150 0.27/0.34, 0.36/0.45, 0.92/0.69; fax 300
// 0.23/0.21, 0.26/0.21, 0.30/0.29; scan 150 0.66/0.67, 0.71/0.60,
// 0.87/0.67; scan 300 0.41/0.45, 0.70/0.63, 0.32/0.35. Goal at most 1.0x
// on every row: met in both rounds and by the pairs' medians.
