// Decoded stream bytes against qpdf's, byte for byte, for a sample of the
// corpus: qpdf --show-object=N --filtered-stream-data is the oracle.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/Document.h"
#include "folian/cos/Object.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "folian/filters/corpus/CorpusTools.h"

namespace Zorvane::Folian::COS {
namespace {

namespace fs = std::filesystem;
using namespace Testing;

// Every sixth file qpdf checks as ok and that needs no password, and the
// files of the corpus that exercise predictors and object streams.
std::vector<std::string> Sample(const fs::path& corpus)
{
    std::vector<std::string> sample = {"qpdf/tiff-predictor.pdf", "qpdf/compress-objstm-xref.pdf",
                                       "pypdf-samples/imagemagick-lzw.pdf",
                                       "pypdf-samples/imagemagick-ASCII85Decode.pdf"};
    std::size_t k = 0;
    // The counter k advances only for files that pass the first two tests, so the picks are the
    // 1st, 7th, 13th and so on of the eligible files. A pick that is already among the fixed names
    // is dropped without a replacement.
    for (const auto& [file, entry] : ReadManifest(corpus))
        if (entry.QpdfCheck == "ok" && !entry.Encrypted && k++ % 6 == 0 &&
            std::find(sample.begin(), sample.end(), file) == sample.end())
            sample.push_back(file);
    return sample;
}

TEST(QpdfOracle, DecodedStreamsEqualQpdfs)
{
    const fs::path corpus = CorpusDir();
    ASSERT_TRUE(fs::exists(corpus / "manifest.tsv")) << corpus;
    constexpr int kStreamsPerFile = 12;
    int compared = 0;
    for (const std::string& file : Sample(corpus)) {
        SCOPED_TRACE(file);
        const fs::path path = corpus / file;
        std::unique_ptr<Document> document;
        try {
            document = OpenFile(path);
        } catch (const Quelm::Errors&) {
            // Refused on purpose (a PDF 2.0 header): nothing to compare.
            continue;
        }
        std::vector<ObjID> ids;
        document->GetIndirectObjectIDs(ids);
        int streams = 0;
        for (const ObjID& id : ids) {
            // Only streams that were compared count towards the limit. Objects skipped below cost
            // nothing, so the loop may walk many ids before it reaches twelve.
            if (streams == kStreamsPerFile)
                break;
            ObjectPtr object;
            try {
                object = document->ReadIndirectObjectByID(id);
            } catch (const Quelm::Errors&) {
                continue;
            }
            const std::vector<std::string> names = FilterNames(*object);
            // Chains that qpdf does not decode are passed over, since its output could not serve
            // as the expected bytes.
            if (!object->IsStream() || names.empty() || !QpdfDecodesChain(names))
                continue;
            const CommandResult qpdf = RunCommand("qpdf --show-object=" + std::to_string(id.Number) + "," +
                                                  std::to_string(id.Generation) + " --filtered-stream-data " +
                                                  Quote(path.string()) + " 2>/dev/null");
            // Exit status 3 is qpdf's success with warnings, so that output is still compared.
            // After another status the object is dropped without being counted.
            if (qpdf.Status != 0 && qpdf.Status != 3)
                continue;
            SCOPED_TRACE("object " + std::to_string(id.Number));
            // Decoding works in place: afterwards Text holds the decoded bytes. A throw here ends
            // the whole test, not just this file.
            ASSERT_NO_THROW(document->DecodeIndirectObject(*object));
            EXPECT_EQ(object->Text.size(), qpdf.Output.size());
            // Comparing inside EXPECT_TRUE keeps binary data out of the failure message; the size
            // check above supplies the numbers.
            EXPECT_TRUE(object->Text == qpdf.Output);
            ++streams;
            ++compared;
        }
    }
    // The skips above are silent, so this floor keeps the test from passing when hardly anything
    // was compared.
    EXPECT_GT(compared, 50);
}

} // namespace
} // namespace Zorvane::Folian::COS
