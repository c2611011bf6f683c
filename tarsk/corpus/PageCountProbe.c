/* PageCountProbe <file> [password]: opens the file through the exports and
 * prints "<result code> <page count>". One file per process, so that the
 * corpus driver can judge a crash or a hang by itself. */
#include <plotmere/Plotmere.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The corpus names are ASCII or UTF-8. */
static char16_t* wide(const char* s)
{
    size_t n = strlen(s), i = 0, o = 0;
    char16_t* w = malloc((n + 1) * sizeof *w);
    while (w && i < n) {
        unsigned char c = (unsigned char)s[i++];
        unsigned long cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra)
            cp = c & (0x3F >> extra);
        for (; extra > 0 && i < n; --extra)
            cp = (cp << 6) | ((unsigned char)s[i++] & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            w[o++] = (char16_t)(0xD800 + (cp >> 10));
            w[o++] = (char16_t)(0xDC00 + (cp & 0x3FF));
        } else {
            w[o++] = (char16_t)cp;
        }
    }
    if (w)
        w[o] = 0;
    return w;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    char16_t* path = wide(argv[1]);
    if (!path || PlotmereInitialize(NULL) != 0)
        return 3;
    uint32_t id = 0, count = 0;
    int code = PlotmereOpen(path, &id, NULL, argc > 2 ? argv[2] : NULL);
    if (code == 0)
        code = PlotmereGetPagesNum(id, &count);
    printf("%d %u\n", code, (unsigned)count);
    if (id != 0 && PlotmereClose(id) != 0)
        return 4;
    free(path);
    return PlotmereUnInitialize() == 0 ? 0 : 5;
}
