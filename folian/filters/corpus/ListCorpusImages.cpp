// The CTest fixture step that lists every image of the corpus once
// (pdfimages -list over each file) into the build folder, before the filter
// tests that read the listing start; run alone, so that several test
// processes do not each list the whole corpus on a fresh build.
#include <cstdio>

#include "folian/filters/testing/ToolFixtures.h"

int main()
{
    const auto& images = Zorvane::Folian::COS::Filter::Testing::AllCorpusImages();
    std::printf("%zu corpus images listed\n", images.size());
    return images.empty() ? 1 : 0;
}
