package com.zorvane.tarsk;

/** A non-zero result code of the Plotmere library (see its README's table). */
public class Exception extends java.lang.Exception {
    private static final long serialVersionUID = 1L;
    private final int code;

    public Exception(int code) {
        super("Plotmere result code " + code);
        this.code = code;
    }

    /** The library's result code. */
    public int getCode() {
        return code;
    }
}
