/* plotmere-convert [--dwg] [--template F] [--password P] input outdir
 *
 * Converts every page of input (a .pdf or .txt file) into outdir, one
 * drawing per page named after the input (usa.pdf gives usa.dxf, or
 * usa-1.dxf, usa-2.dxf ... for several pages). Existing files are never
 * overwritten. C only, through the public header. Exit status 0 on
 * success, 1 when the library reports a failure, 2 for a wrong command
 * line. */
#include <plotmere/Plotmere.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* UTF-8 (the command line) to the library's UTF-16; NULL for bytes that
 * are not UTF-8. */
static char16_t* to_utf16(const char* text)
{
    /* One pass over the bytes: i counts the bytes read and o the UTF-16 units written. Each round
       takes a lead byte with its continuation bytes and writes one or two units. The caller owns
       the result and frees it. */
    size_t n = strlen(text), i = 0, o = 0;
    /* n + 1 units are enough, because a sequence never gives more units than it has bytes: one to
       three bytes give one unit, four bytes give two, and the extra place is for the closing zero. */
    char16_t* out = malloc((n + 1) * sizeof *out);
    if (!out)
        return NULL;
    while (i < n) {
        const unsigned char c = (unsigned char)text[i];
        unsigned long cp;
        int extra;
        /* The high bits of the lead byte tell how many continuation bytes follow; the mask keeps
           its payload. For C3 A9, cp starts as 3 with one byte to come, and (3 << 6) | 0x29 gives
           0xE9. */
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            free(out);
            return NULL;
        }
        ++i;
        for (; extra > 0; --extra, ++i) {
            /* The bound is tested first, so text that ends inside a sequence fails here before
               text[i] is looked at. */
            if (i >= n || ((unsigned char)text[i] & 0xC0) != 0x80) {
                free(out);
                return NULL;
            }
            cp = (cp << 6) | ((unsigned char)text[i] & 0x3F);
        }
        if (cp >= 0x10000) {
            /* Code points from 0x10000 up need a surrogate pair. 0x1F600 leaves 0xF600, whose
               upper part 0x3D gives 0xD83D and whose low ten bits 0x200 give 0xDE00. */
            cp -= 0x10000;
            out[o++] = (char16_t)(0xD800 + (cp >> 10));
            out[o++] = (char16_t)(0xDC00 + (cp & 0x3FF));
        } else {
            out[o++] = (char16_t)cp;
        }
    }
    out[o] = 0;
    return out;
}

static const char* meaning(int code)
{
    /* main prints the number beside this text, so a code without a case of its own is still
       reported. */
    switch (code) {
    case 2: return "wrong argument (a template path where nothing exists?)";
    case 5: return "not a .pdf or .txt file";
    case 7: return "library not initialised";
    case 8: return "the default options file Options.vxlt is missing beside the library";
    case 1006: return "a path that is not valid text";
    case 3002: return "conversion not available in this build";
    case 3011: return "the options file is not valid";
    case 3016: return "nothing to convert (image-only pages?)";
    case 3022: return "an output file exists already (files are never overwritten)";
    case 3023: return "cannot open the input file";
    case 4026: return "wrong password";
    case 5001: return "system error (does the output folder exist?)";
    default: return "see the result-code table of the README";
    }
}

/* The file name of input without its folder and extension, plus ext. */
static char* output_name(const char* input, const char* ext)
{
    /* The folder is cut off before the dot is searched for, so a dot in a folder name is not taken
       for an extension. */
    const char* base = strrchr(input, '/');
    base = base ? base + 1 : input;
    const char* dot = strrchr(base, '.');
    /* Only the last extension goes, so usa.v2.pdf has the stem usa.v2. A dot that begins the name
       starts no extension: .pdf keeps all four characters. */
    size_t stem = dot && dot != base ? (size_t)(dot - base) : strlen(base);
    char* name = malloc(stem + strlen(ext) + 1);
    if (name) {
        memcpy(name, base, stem);
        strcpy(name + stem, ext);
    }
    return name;
}

static int usage(void)
{
    fprintf(stderr, "usage: plotmere-convert [--dwg] [--template F] [--password P] input outdir\n");
    return 2;
}

int main(int argc, char** argv)
{
    const char* template_path = NULL;
    const char* password = NULL;
    uint8_t type = PLOTMERE_TYPE_DXF;
    int i = 1;
    /* Options must come before the two paths. An option that needs a value but is the last
       argument matches no branch and ends in usage(). */
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
        if (strcmp(argv[i], "--dwg") == 0)
            type = PLOTMERE_TYPE_DWG;
        else if (strcmp(argv[i], "--template") == 0 && i + 1 < argc)
            template_path = argv[++i];
        else if (strcmp(argv[i], "--password") == 0 && i + 1 < argc)
            password = argv[++i];
        else if (strcmp(argv[i], "--") == 0) {
            /* The break skips the loop's own ++i, so the "--" is stepped over here. The arguments
               after it are paths even when they begin with "--". */
            ++i;
            break;
        } else
            return usage();
    }
    if (argc - i != 2)
        return usage();
    const char* input = argv[i];
    const char* outdir = argv[i + 1];

    char* name = output_name(input, type == PLOTMERE_TYPE_DWG ? ".dwg" : ".dxf");
    char16_t* winput = to_utf16(input);
    char16_t* woutdir = to_utf16(outdir);
    char16_t* wname = name ? to_utf16(name) : NULL;
    char16_t* wtemplate = template_path ? to_utf16(template_path) : NULL;
    /* wtemplate is NULL both when no template was given and when its conversion failed;
       template_path tells the two apart. */
    if (!name || !winput || !woutdir || !wname || (template_path && !wtemplate)) {
        fprintf(stderr, "plotmere-convert: the arguments are not UTF-8 text\n");
        return 2;
    }

    /* code holds the first failure, and each later step runs only while it is 0. The clean-up
       calls are nested to match: PlotmereClose needs a successful open, PlotmereUnInitialize a
       successful initialise, and neither result replaces code. */
    int code = PlotmereInitialize(NULL);
    uint32_t id = 0, pages = 0;
    if (code == 0) {
        code = PlotmereOpen(winput, &id, wtemplate, password);
        if (code == 0) {
            code = PlotmereGetPagesNum(id, &pages);
            if (code == 0)
                printf("%s: %u page%s\n", input, (unsigned)pages, pages == 1 ? "" : "s");
            if (code == 0)
                code = PlotmereConvert(id, woutdir, wname, type);
            PlotmereClose(id);
        }
        PlotmereUnInitialize();
    }
    if (code == 0) {
        /* The length is tested first because an empty outdir has no last character to compare with
           the slash. */
        const size_t n = strlen(outdir);
        printf("converted into %s%s%s\n", outdir, n > 0 && outdir[n - 1] == '/' ? "" : "/", name);
    }
    else
        fprintf(stderr, "plotmere-convert: %s: error %d: %s\n", input, code, meaning(code));
    free(name);
    free(winput);
    free(woutdir);
    free(wname);
    free(wtemplate);
    return code == 0 ? 0 : 1;
}
