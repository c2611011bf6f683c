// The exported C entry points of libPlotmere.so are defined in this unit;
// the libraries below reach the shared library through it.
