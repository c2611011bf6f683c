package com.zorvane.tarsk;

import java.io.File;
import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.HashMap;
import java.util.Map;

/**
 * The bridge beside the C exports, run by hand (see the figures in
 * tarsk/api/Exports_bench.cpp):
 *
 * <pre>
 * ConvertBench convert &lt;pages_1000.pdf&gt; &lt;scratch folder&gt; &lt;rounds&gt;
 * ConvertBench pages &lt;fifty.pdf&gt; &lt;rounds&gt;
 * </pre>
 *
 * convert: each round converts pages 1 to 50 of an open document, after
 * three unmeasured rounds (the JIT's compiles and the engine's first start),
 * and prints two CPU times: the whole process's, and the conversion's own,
 * which leaves out the JVM's threads (compilers, collectors, the VM thread).
 * Threads the engine starts take the name of the thread that starts them,
 * so the own share is the process's time less that of every thread with
 * another name; a thread that ended during the round stays in it.
 *
 * pages: each round is 10^6 getPagesNum calls, after 10^6 unmeasured, timed
 * by the calling thread's CPU clock.
 */
public final class ConvertBench {
    private static final int CALLS = 1_000_000;

    public static void main(String[] args) throws java.lang.Exception {
        Plotmere.initialize(null);
        if (args[0].equals("pages"))
            pages(args[1], Integer.parseInt(args[2]));
        else
            convert(args[1], new File(args[2]), Integer.parseInt(args[3]));
        Plotmere.unInitialize();
    }

    private static void pages(String input, int rounds) throws java.lang.Exception {
        final ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        try (Plotmere.Document doc = new Plotmere.Document(input, null, null)) {
            long sum = 0;
            for (int round = -1; round < rounds; ++round) {
                final long start = threads.getCurrentThreadCpuTime();
                for (int i = 0; i < CALLS; ++i)
                    sum += doc.getPagesNum();
                final long spent = threads.getCurrentThreadCpuTime() - start;
                if (round >= 0)
                    System.out.printf("JavaGetPagesNum %.1f ns CPU a call%n", (double) spent / CALLS);
            }
            if (sum != (long) (rounds + 1) * CALLS * doc.getPagesNum())
                throw new IllegalStateException("a count changed");
        }
    }

    private static void convert(String input, File scratch, int rounds) throws java.lang.Exception {
        scratch.mkdirs();
        final com.sun.management.OperatingSystemMXBean os =
            (com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean();
        final String mine = Files.readString(Paths.get("/proc/thread-self/comm")).trim();
        for (int round = -3; round < rounds; ++round) {
            for (File f : scratch.listFiles())
                f.delete();
            final Map<String, Long> before = otherThreads(mine);
            final long start = os.getProcessCpuTime();
            try (Plotmere.Document doc = new Plotmere.Document(input, null, null)) {
                doc.selectPageRange(1, 50);
                doc.convert(scratch.getPath(), "p.dxf", Plotmere.DXF, null);
            }
            final long spent = os.getProcessCpuTime() - start;
            long jvm = 0;
            for (Map.Entry<String, Long> t : otherThreads(mine).entrySet())
                jvm += t.getValue() - before.getOrDefault(t.getKey(), 0L);
            if (round >= 0)
                System.out.printf("JavaConvert50 %.1f ms process CPU, %.1f ms without the JVM's threads%n",
                                  spent / 1e6, (spent - jvm) / 1e6);
        }
    }

    // CPU time in nanoseconds of each live thread not named as ours (by
    // thread id): the first field of /proc/self/task/ID/schedstat, the time
    // it ran, where stat's ticks are too coarse for a round's share.
    private static Map<String, Long> otherThreads(String mine) throws IOException {
        final Map<String, Long> found = new HashMap<>();
        try (var tasks = Files.list(Paths.get("/proc/self/task"))) {
            for (Path task : (Iterable<Path>) tasks::iterator) {
                try {
                    if (Files.readString(task.resolve("comm")).trim().equals(mine))
                        continue;
                    final String ran = Files.readString(task.resolve("schedstat")).trim().split(" ")[0];
                    found.put(task.getFileName().toString(), Long.parseLong(ran));
                } catch (IOException gone) {
                    // The thread ended while listed.
                }
            }
        }
        return found;
    }
}
