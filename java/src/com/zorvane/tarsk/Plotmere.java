package com.zorvane.tarsk;

/**
 * PDF and plain-text files to AutoCAD DXF and DWG drawings, through the
 * native library Plotmere.Java (found on java.library.path) and the main
 * library beside it. Every failure throws {@link Exception} with the
 * library's result code. Calls may come from any thread.
 */
public final class Plotmere {
    static {
        System.loadLibrary("Plotmere.Java");
    }

    /** Output types of {@link #convert} and {@link Document#convert}. */
    public static final byte DXF = 1;
    public static final byte DWG = 2;

    private Plotmere() {}

    // Called by Document's initialiser, so that the library is loaded
    // whichever class a program uses first.
    static void load() {}

    /** Counted start of the library; s is not used and may be null. */
    public static native void initialize(String s) throws Exception;

    /** Undoes one initialize: 0, 7 (not initialised) or 9 (calls in progress); never throws. */
    public static native int unInitialize();

    /**
     * Opens input, converts every page into outFolder/outName and closes it.
     * templatePath null: the default options; password null: none. A
     * password is passed as modified UTF-8: a non-ASCII password of an
     * older PDF needs the C library.
     */
    public static native void convert(String input, String outFolder, String outName, byte type, String templatePath,
                                      String password) throws Exception;

    /** One open document; close it (try-with-resources does). */
    public static final class Document implements AutoCloseable {
        static {
            Plotmere.load();
        }

        // Read by the native methods; holds the id that open returned.
        private int TarskDocID;

        public Document(String input, String templatePath, String password) throws Exception {
            TarskDocID = open(input, templatePath, password);
        }

        private native int open(String input, String templatePath, String password) throws Exception;

        public native int getPagesNum() throws Exception;

        public native void selectPage(int page) throws Exception;

        public native void selectPageRange(int first, int last) throws Exception;

        public native void removeSelection() throws Exception;

        /** The fourth argument is accepted and has no effect. */
        public native void convert(String outFolder, String outName, byte type, String extra) throws Exception;

        @Override
        public native void close() throws Exception;

        /** The library's id of this document. */
        public int getId() {
            return TarskDocID;
        }
    }
}
