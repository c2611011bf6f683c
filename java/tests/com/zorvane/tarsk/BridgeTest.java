package com.zorvane.tarsk;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The bridge in a real JVM: BridgeTest <fixtures folder> <scratch folder>
 * Exit code 0 when every case holds, 1 otherwise.
 */
public final class BridgeTest {
    private static int failures = 0;
    private static String fixtures;
    private static Path scratch;

    interface Call {
        void run() throws Exception;
    }

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.err.println("FAILED: " + what);
        } else {
            System.out.println("ok: " + what);
        }
    }

    // The code of the com.zorvane.tarsk.Exception the call throws, 0 when it
    // throws nothing; any other throwable fails the case.
    private static int codeOf(Call call) {
        try {
            call.run();
            return 0;
        } catch (Exception e) {
            return e.getCode();
        } catch (Throwable t) {
            failures++;
            System.err.println("FAILED: unexpected " + t);
            return -1;
        }
    }

    private static String fixture(String name) {
        return fixtures + "/" + name;
    }

    public static void main(String[] args) throws Throwable {
        fixtures = args[0];
        scratch = Paths.get(args[1]);
        Files.createDirectories(scratch);

        check(codeOf(() -> new Plotmere.Document(fixture("three.pdf"), null, null)) == 7, "open before initialize: 7");
        check(Plotmere.unInitialize() == 7, "unInitialize before initialize returns 7");
        check(codeOf(() -> Plotmere.initialize(null)) == 0, "initialize(null)");

        // A null input is the empty path: code 5 once the options loaded;
        // with a missing template the options fail first.
        check(codeOf(() -> new Plotmere.Document(null, null, null)) == 5, "open(null input): 5");
        check(codeOf(() -> new Plotmere.Document(null, fixture("missing.vxlt"), null)) == 2,
              "open(null input, missing template): 2");
        check(codeOf(() -> Plotmere.convert(fixture("three.pdf"), scratch.toString(), "x.dxf", (byte) -1, null, null)) == 2,
              "static convert with type -1: 2");
        check(codeOf(() -> Plotmere.convert(fixture("missing.pdf"), scratch.toString(), "x.dxf", (byte) -1, null, null))
                  != 2, "static convert loads the input before it tests the type");
        check(codeOf(() -> Plotmere.convert(fixture("three.pdf"), null, null, (byte) 3, null, null)) == 2,
              "static convert with null folder and name (empty copies) and type 3: 2");

        try (Plotmere.Document doc = new Plotmere.Document(fixture("five.pdf"), null, null)) {
            check(doc.getPagesNum() == 5, "getPagesNum of five.pdf: 5");
            check(codeOf(() -> doc.selectPage(-1)) == 3004, "selectPage(-1): 3004");
            check(codeOf(() -> doc.selectPage(0)) == 3004, "selectPage(0): 3004");
            check(codeOf(() -> doc.selectPageRange(2, -1)) == 3004, "selectPageRange(2, -1): 3004");
            check(codeOf(() -> doc.selectPageRange(-1, 2)) == 2, "selectPageRange(-1, 2): 2 (first above last)");
            check(codeOf(() -> doc.selectPage(3)) == 0, "selectPage(3)");
            check(codeOf(() -> doc.removeSelection()) == 0, "removeSelection");
            // The fourth argument changes nothing, null included.
            final int withNull = codeOf(() -> doc.convert(scratch.toString(), "a.dxf", (byte) 3, null));
            final int withText = codeOf(() -> doc.convert(scratch.toString(), "a.dxf", (byte) 3, "anything"));
            check(withNull == 2 && withText == 2, "convert type 3 gives 2 whatever the fourth argument");
            final int typeOne = codeOf(() -> doc.convert(scratch.toString(), "b.dxf", (byte) 1, null));
            final int typeOneText = codeOf(() -> doc.convert(scratch.toString(), "c.dxf", (byte) 1, "x"));
            check(typeOne == typeOneText, "convert type 1 gives the same code whatever the fourth argument");
        }

        // A closed document: 6; once its id is given again, the new document.
        final Plotmere.Document closed = new Plotmere.Document(fixture("three.pdf"), null, null);
        final int closedId = closed.getId();
        closed.close();
        check(codeOf(() -> closed.getPagesNum()) == 6, "getPagesNum of a closed document: 6");
        check(codeOf(() -> closed.close()) == 6, "close twice: 6");
        try (Plotmere.Document reused = new Plotmere.Document(fixture("five.pdf"), "", "")) {
            check(reused.getId() == closedId, "the id is given again");
            check(closed.getPagesNum() == 5, "the old object now reports the document of its id");
        }

        // try-with-resources closes: the id is free again afterwards.
        final Plotmere.Document[] kept = new Plotmere.Document[1];
        try (Plotmere.Document doc = new Plotmere.Document(fixture("one.pdf"), null, null)) {
            kept[0] = doc;
        }
        check(codeOf(() -> kept[0].getPagesNum()) == 6, "try-with-resources closed the document");

        // U+0000 ends the string for the library.
        try (Plotmere.Document doc = new Plotmere.Document(fixture("three.pdf") + "\u0000.garbage", null, null)) {
            check(doc.getPagesNum() == 3, "a string is cut at U+0000");
        }
        // A path outside the BMP arrives as its surrogate pair.
        final Path clef = scratch.resolve("clef-\uD834\uDD1E.pdf");
        Files.copy(Paths.get(fixture("three.pdf")), clef, java.nio.file.StandardCopyOption.REPLACE_EXISTING);
        try (Plotmere.Document doc = new Plotmere.Document(clef.toString(), null, null)) {
            check(doc.getPagesNum() == 3, "a non-BMP path opens that file");
        }
        // Passwords as modified UTF-8 bytes: the right one opens, a wrong one is 4026.
        try (Plotmere.Document doc = new Plotmere.Document(fixture("aes128.pdf"), null, "user pass")) {
            check(doc.getPagesNum() == 3, "the user password opens the AES-128 file");
        }
        check(codeOf(() -> new Plotmere.Document(fixture("aes128.pdf"), null, "wrong")) == 4026, "wrong password: 4026");
        check(codeOf(() -> new Plotmere.Document(fixture("aes128.pdf"), null, null)) == 4026, "no password: 4026");

        final Path out = scratch.resolve("out-\uD834\uDD1E");
        Files.createDirectories(out);
        Files.deleteIfExists(out.resolve("page-\uD834\uDD1E.dxf"));
        check(codeOf(() -> Plotmere.convert(fixture("drawn.pdf"), out.toString(), "page-\uD834\uDD1E.dxf", Plotmere.DXF,
                                            null, null)) == 0, "convert into a non-BMP name");
        check(Files.exists(out.resolve("page-\uD834\uDD1E.dxf")), "the non-BMP file was made");

        // unInitialize while another thread converts: 9, never a throw. The
        // other thread's one-shot conversions of a 50-page file keep a call
        // in progress most of the time; each 0 is undone at once.
        final AtomicBoolean stop = new AtomicBoolean(false);
        final AtomicInteger unexpected = new AtomicInteger(0);
        Thread converter = new Thread(() -> {
            while (!stop.get()) {
                int code = codeOf(() -> Plotmere.convert(fixture("fifty.pdf"), scratch.toString(), "fifty.dxf",
                                                         (byte) 3, null, null));
                if (code != 2 && code != 7)
                    unexpected.incrementAndGet();
            }
        });
        converter.start();
        boolean busy = false;
        long end = System.nanoTime() + 30_000_000_000L;
        while (!busy && System.nanoTime() < end) {
            int r = Plotmere.unInitialize();
            if (r == 9)
                busy = true;
            else if (r == 0)
                Plotmere.initialize(null);
            else
                check(false, "unInitialize returned " + r);
        }
        stop.set(true);
        converter.join();
        check(busy, "unInitialize returned 9 during another thread's conversion");
        check(unexpected.get() == 0, "the converting thread saw only 2 and 7");

        check(Plotmere.unInitialize() == 0, "the last unInitialize: 0");
        check(Plotmere.unInitialize() == 7, "unInitialize again: 7");
        if (failures > 0) {
            System.err.println(failures + " case(s) failed");
            System.exit(1);
        }
        System.out.println("all cases hold");
    }
}
