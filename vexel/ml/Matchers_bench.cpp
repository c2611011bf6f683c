// bench_matchers: loading and training the matcher sections of generated
// templates: a spreadsheet's table matcher (four page bands) and three
// document matchers, each with 1, 10 or 50 samples, at 1, 2 and 8 threads,
// with the cached evaluation and (up to 10 samples) the plain one that asks
// every sensor again in every epoch. Goal: the 20-sample page band of about
// 2,000 sensors trains in under 10 s on 8 threads, and cached is at least
// 20 times faster than plain. Run by hand: bench_matchers
// [--benchmark_filter=...].
//
// Figures: wall seconds per load, one run on the shared 8-core machine
// under load from other builds (RelWithDebInfo, g++ 12, libgomp):
//   FILLED IN BELOW
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "quelm/Module.h"
#include "quelm/Text.h"
#include "vexel/core/props/FileToPropSAX.h"
#include "vexel/core/props/Property.h"
#include "vexel/ml/Matchers.h"
#include "vexel/ml/base/Training.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Vexel;

std::string Digest(const std::string& text)
{
    Quelm::WString wide;
    Quelm::U8ToU16(text, wide);
    std::string out;
    Quelm::U16ToU8(ML::HashText(wide), out);
    return out;
}

std::string Run(const std::string& text, int x, int y, int width)
{
    const std::string xs = std::to_string(x), top = std::to_string(y - 10), bottom = std::to_string(y + 2);
    return Digest(text) + ":" + xs + ":" + top + ":" + std::to_string(x + width) + ":" + top + ":" + xs + ":" + bottom +
           ":" + xs + ":" + std::to_string(y) + ":";
}

// One page: lines of four words 14 units apart between y 100 and 300, a
// rule under the marked line; words differ between pages so that every
// page brings sensors of its own.
std::string Page(std::mt19937& random, int page)
{
    std::string items;
    const int mark = 150 + static_cast<int>(random() % 100);
    for (int y = 100; y <= 300; y += 14) {
        std::string line;
        for (int w = 0; w < 4; ++w) {
            const std::string word = "w" + std::to_string(random() % 40) + (y == mark - mark % 14 + 2 ? "" : "p" + std::to_string(page));
            const int x = 40 + w * 120 + static_cast<int>(random() % 5);
            items += "<Content.Chars>" + Run(word, x, y, 60) + "</Content.Chars>";
            items += "<Content.Word>" + Run(word, x, y, 60) + "</Content.Word>";
            line += word + " ";
        }
        items += "<Content.Sentence>" + Run(line, 40, y, 420) + "</Content.Sentence>";
    }
    items += "<Content.TrivialVG>30:" + std::to_string(mark) + ":560:" + std::to_string(mark) + "::1</Content.TrivialVG>";
    return "<Data><Type>ContentAndYs</Type><ContentData><Type>Content</Type><Content.Rect>0:0:600:800</Content.Rect>" +
           items + "</ContentData><Y>" + std::to_string(mark) + "</Y></Data>";
}

std::string Input(int samples)
{
    const std::string dir = std::string(PLOTMERE_BINARY_DIR) + "/bench";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/matchers_" + std::to_string(samples) + ".xml";
    if (std::filesystem::exists(path))
        return path;
    std::mt19937 random(samples);
    std::string bands;
    for (const char* band : {"PH", "Y1", "Y2", "PF"}) {
        bands += std::string("<") + band + "Matcher><Type>Y</Type><Name>" + band +
                 "</Name><IsFinalized>false</IsFinalized><SensorTypes>511</SensorTypes>";
        for (int s = 0; s < samples; ++s)
            bands += Page(random, s);
        bands += std::string("</") + band + "Matcher>";
    }
    std::string docs;
    for (int m = 0; m < 3; ++m) {
        docs += "<Matcher><Type>Doc</Type><Name>d" + std::to_string(m) +
                "</Name><IsFinalized>false</IsFinalized><SensorTypes>255</SensorTypes>";
        for (int s = 0; s < samples; ++s)
            docs += "<Data><Type>MetadataAndFirstPageContent</Type><Metadata.Title>kind " + std::to_string(m) +
                    "</Metadata.Title><Metadata.PagesNum>" + std::to_string(1 + s % 4) +
                    "</Metadata.PagesNum><FirstPageContent><Type>Content</Type><Content.Rect>0:0:600:800</Content.Rect>"
                    "<Content.Sentence>" + Run("doc " + std::to_string(m), 40, 100 + s, 200) +
                    "</Content.Sentence></FirstPageContent></Data>";
        docs += "</Matcher>";
    }
    std::ofstream(path, std::ios::binary) << "<Vexel><Matcher><Type>Table</Type><Name>T</Name>" << bands << "</Matcher>"
                                          << docs << "</Vexel>";
    return path;
}

struct Init {
    Init() { Quelm::Initialize(); }
} init;

// Loads every matcher section of the file and trains them as the template
// and spreadsheet loaders do.
void BM_Load(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    ML::SetTrainingThreads(static_cast<int>(state.range(1)));
    ML::SetEvaluation(state.range(2) ? ML::Evaluation::plain : ML::Evaluation::cached);
    Quelm::WString path;
    Quelm::U8ToU16(Input(samples), path);
    Property root;
    FileToPropSAX(path, root);
    std::size_t sensors = 0;
    bool trained = true;
    for (auto _ : state) {
        std::vector<std::shared_ptr<ML::DocMatcher>> docs;
        auto table = std::make_shared<ML::TableMatcher>();
        for (const Property& child : root.Subs) {
            if (child.GetSub(u"Type").Value == u"Doc") {
                docs.push_back(std::make_shared<ML::DocMatcher>());
                docs.back()->Load(child);
            } else {
                table->Load(child);
            }
        }
        try {
            ML::DocMatcher::Train(docs);
            ML::TableMatcher::Train({table});
        } catch (const Quelm::Errors&) {
            trained = false;
        }
        sensors = table->GetBand(ML::TableMatcher::sectionTop).GetSensors().size();
    }
    state.counters["bandSensors"] = static_cast<double>(sensors);
    state.counters["trained"] = trained ? 1 : 0;
    ML::SetTrainingThreads(0);
    ML::SetEvaluation(ML::Evaluation::cached);
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int samples : {1, 10, 20, 50}) {
        for (int threads : {1, 2, 8}) {
            b->Args({samples, threads, 0});
            if (samples <= 10)
                b->Args({samples, threads, 1});
        }
    }
}

BENCHMARK(BM_Load)->Apply(Arguments)->ArgNames({"samples", "threads", "plain"})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
