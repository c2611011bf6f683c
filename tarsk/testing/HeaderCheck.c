/* The public header as a C program sees it: it compiles as C11 with
 * -pedantic, and every export is there with its exact type. */
#include <plotmere/Plotmere.h>

#include <stdio.h>

int main(void)
{
    int32_t (*init)(const char*) = PlotmereInitialize;
    int32_t (*uninit)(void) = PlotmereUnInitialize;
    int32_t (*oneShot)(const char16_t*, const char16_t*, const char16_t*, uint8_t, const char16_t*, const char*) =
        Plotmere;
    int32_t (*open)(const char16_t*, uint32_t*, const char16_t*, const char*) = PlotmereOpen;
    int32_t (*close)(uint32_t) = PlotmereClose;
    int32_t (*pages)(uint32_t, uint32_t*) = PlotmereGetPagesNum;
    int32_t (*page)(uint32_t, uint32_t) = PlotmereSelectPage;
    int32_t (*range)(uint32_t, uint32_t, uint32_t) = PlotmereSelectPageRange;
    int32_t (*removeSelection)(uint32_t) = PlotmereRemoveSelection;
    int32_t (*convert)(uint32_t, const char16_t*, const char16_t*, uint8_t) = PlotmereConvert;
    if (!init || !uninit || !oneShot || !open || !close || !pages || !page || !range || !removeSelection ||
        !convert)
        return 1;
    /* Before initialisation every document call answers 7. */
    if (PlotmereClose(1) != 7 || PlotmereUnInitialize() != 7) {
        fprintf(stderr, "unexpected result before initialisation\n");
        return 1;
    }
    return 0;
}
