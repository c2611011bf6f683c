package com.zorvane.tarsk;

import java.io.File;
import java.lang.management.ManagementFactory;

/**
 * Java's convert beside the C export, run by hand (see the figures in
 * tarsk/api/Exports_bench.cpp): ConvertBench <pages_1000.pdf> <scratch
 * folder> <rounds>. Each round converts pages 1 to 50 of an open document
 * to a new name; prints the process CPU time per round in milliseconds.
 */
public final class ConvertBench {
    public static void main(String[] args) throws Exception {
        final String input = args[0];
        final File scratch = new File(args[1]);
        final int rounds = Integer.parseInt(args[2]);
        scratch.mkdirs();
        final com.sun.management.OperatingSystemMXBean os =
            (com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean();
        Plotmere.initialize(null);
        // One round unmeasured: the JIT and the engine's first start.
        for (int round = -1; round < rounds; ++round) {
            for (File f : scratch.listFiles())
                f.delete();
            final long start = os.getProcessCpuTime();
            try (Plotmere.Document doc = new Plotmere.Document(input, null, null)) {
                doc.selectPageRange(1, 50);
                doc.convert(scratch.getPath(), "p.dxf", Plotmere.DXF, null);
            }
            final long spent = os.getProcessCpuTime() - start;
            if (round >= 0)
                System.out.printf("JavaConvert50 %.1f ms CPU%n", spent / 1e6);
        }
        Plotmere.unInitialize();
    }
}
