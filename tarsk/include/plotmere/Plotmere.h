/* Plotmere: PDF and plain-text files to AutoCAD DXF and DWG drawings.
 *
 * Every function returns 0 on success or a result code (see the README's
 * table); nothing is ever thrown. Wide strings are NUL-terminated UTF-16
 * (char16_t); passwords are bytes. Every function may be called from any
 * thread; calls on different documents run in parallel.
 *
 * Codes every function may give besides those listed: 1 (unknown failure),
 * 5001 (out of memory or a system error), and for all but PlotmereInitialize
 * and PlotmereUnInitialize 7 (not initialised).
 */
#ifndef PLOTMERE_PLOTMERE_H
#define PLOTMERE_PLOTMERE_H

#include <stdint.h>
#include <uchar.h>

#if defined(PLOTMERE_BUILDING_LIBRARY)
#define PLOTMERE_API __attribute__((visibility("default")))
#else
#define PLOTMERE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Output types of Plotmere and PlotmereConvert. */
#define PLOTMERE_TYPE_DXF 1
#define PLOTMERE_TYPE_DWG 2

/* Counted: only the first call starts the library. s is not used and may be
 * null. Codes: 1001-1015, 3001-3039, 4001-4045 when the start fails (the
 * library is then left as before). */
PLOTMERE_API int32_t PlotmereInitialize(const char* s);

/* Undoes one PlotmereInitialize; the last one closes every open document.
 * Codes: 7 (not initialised), 9 (another call is in progress; nothing
 * changes). */
PLOTMERE_API int32_t PlotmereUnInitialize(void);

/* Opens input (".pdf" or ".txt", any letter case), converts every page into
 * outFolder/outName and closes it. type: 1 DXF, 2 DWG. templatePath null or
 * empty: the default options file beside the library. password null: none.
 * Codes: 2 (null outFolder, outName or input, before anything else; a
 * template path where nothing exists; a type other than 1 or 2, found after
 * the input was loaded), 5 (another suffix), 8 (the default options file is
 * missing), 1006 (a path that is not valid UTF-16), 3001-3039 and
 * 4001-4045 (options file, input or output failures, e.g. 3011 a broken
 * options file, 3016 nothing to convert, 3022 an output file exists, 4026 a
 * wrong password). */
PLOTMERE_API int32_t Plotmere(const char16_t* input, const char16_t* outFolder, const char16_t* outName, uint8_t type,
                              const char16_t* templatePath, const char* password);

/* Opens input as Plotmere does and writes its id (0 first, the id on
 * success; ids are the smallest free number from 1). Codes: 2 (null input
 * or docId; no file at templatePath), 5, 8, 1006, 3001-3039, 4001-4045. */
PLOTMERE_API int32_t PlotmereOpen(const char16_t* input, uint32_t* docId, const char16_t* templatePath,
                                  const char* password);

/* Codes: 6 (no open document has that id). */
PLOTMERE_API int32_t PlotmereClose(uint32_t docId);

/* Writes 0, then the page count. Codes: 2 (null pageCount), 6. */
PLOTMERE_API int32_t PlotmereGetPagesNum(uint32_t docId, uint32_t* pageCount);

/* Selects the whole page (from 1). Codes: 6, 3004 (no such page). */
PLOTMERE_API int32_t PlotmereSelectPage(uint32_t docId, uint32_t page);

/* Selects first..last; pages selected before a failing page stay selected.
 * Codes: 2 (first 0 or first > last), 6, 3004 (a page past the end). */
PLOTMERE_API int32_t PlotmereSelectPageRange(uint32_t docId, uint32_t first, uint32_t last);

/* Without a selection every page is converted. Codes: 6. */
PLOTMERE_API int32_t PlotmereRemoveSelection(uint32_t docId);

/* Converts the selected pages (all when none is) into outFolder/outName;
 * the document stays open. Codes: 2 (null outFolder or outName, before
 * anything else; a type other than 1 or 2), 6, 1006, 3001-3039,
 * 4001-4045. */
PLOTMERE_API int32_t PlotmereConvert(uint32_t docId, const char16_t* outFolder, const char16_t* outName, uint8_t type);

#ifdef __cplusplus
}
#endif

#endif /* PLOTMERE_PLOTMERE_H */
