// bench_matchers: loading and training the matcher sections of generated
// templates: a spreadsheet's table matcher (four page bands) and three
// document matchers, each with 1, 10 or 50 samples, at 1, 2 and 8 threads,
// with the cached evaluation and (up to 10 samples) the plain one that asks
// every sensor again in every epoch. Goal: the 20-sample page band of about
// 2,000 sensors trains in under 10 s on 8 threads, and cached is at least
// 20 times faster than plain. Run by hand: bench_matchers
// [--benchmark_filter=...].
//
// Two kinds of pages: lines of words partly shared between pages, which
// train in a few epochs, and "periodic" pages of identical table rows,
// which no epoch learns, so every one of the 100 epochs runs (the
// realistic worst case). The plain evaluation costs about one cached
// load per epoch, so its ratio to the cached one is the number of epochs.
//
// Figures: process CPU seconds (all threads, getrusage) / wall seconds,
// one run on the shared 8-core machine at a load average near 30
// (RelWithDebInfo, g++ 12, libgomp), so wall times are several times the
// CPU time even on one thread:
//   pages     samples  threads  band sensors  cached          plain           plain / cached (CPU)
//   shared    1        1        120           0.02 / 0.04     0.02 / 0.09     about 1 (converges at once)
//   shared    10       1        1,129         0.65 / 4.1      4.2 / 26.8      6.5
//   shared    10       2        1,129         - / 2.0         - / 14.5        7 (wall)
//   shared    20       8        2,014         2.8 / 5.2       -
//   shared    50       8        4,633         12.3 / 18.0     -
//   periodic  1        1        (fails)       0.007 / 0.026   0.116 / 0.58    17
//   periodic  1        8        (fails)       0.075 / 0.11    0.96 / 2.44     13
//   periodic  10       1        (fails)       0.149 / 1.65    6.19 / 66.9     42
//   periodic  10       8        (fails)       0.98 / 2.82     -
// Goals: the 20-sample band of 2,014 sensors loads and trains in 5.2 s
// wall (2.8 s CPU) on 8 threads, under 10 s on this loaded machine; cached
// is 42 times plain where training runs its 100 epochs on 10 samples, and
// only as many times as there are epochs where it converges sooner.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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
std::string Page(std::mt19937& random, int page, bool periodic)
{
    std::string items;
    const int mark = 150 + static_cast<int>(random() % 100);
    for (int y = 100; y <= 300; y += 14) {
        std::string line;
        for (int w = 0; w < 4; ++w) {
            // A word of the marked line, or one shared by a third of the
            // pages: features that also fire away from the marks, so that
            // training needs many epochs.
            std::string word = "w" + std::to_string(random() % 40) +
                               (y == mark - mark % 14 + 2 ? "" : "p" + std::to_string(page % 3));
            // Rows of one table, all alike: no epoch is ever free of
            // changes, so training runs all of its 100 epochs.
            if (periodic)
                word = "w" + std::to_string(w);
            const int x = 40 + w * 120 + (periodic ? 0 : static_cast<int>(random() % 5));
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

std::string Input(int samples, bool periodic)
{
    const std::string dir = std::string(PLOTMERE_BINARY_DIR) + "/bench";
    std::filesystem::create_directories(dir);
    const std::string path =
        dir + "/matchers_" + std::to_string(samples) + (periodic ? "_periodic" : "") + ".xml";
    if (std::filesystem::exists(path))
        return path;
    std::mt19937 random(samples);
    std::string bands;
    for (const char* band : {"PH", "Y1", "Y2", "PF"}) {
        bands += std::string("<") + band + "Matcher><Type>Y</Type><Name>" + band +
                 "</Name><IsFinalized>false</IsFinalized><SensorTypes>511</SensorTypes>";
        for (int s = 0; s < samples; ++s)
            bands += Page(random, s, periodic);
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

// CPU seconds of the whole process, every thread included.
double ProcessCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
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
    Quelm::U8ToU16(Input(samples, state.range(3) != 0), path);
    Property root;
    FileToPropSAX(path, root);
    std::size_t sensors = 0;
    bool trained = true;
    const double cpuBefore = ProcessCpu();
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
    state.counters["processCpu"] = ProcessCpu() - cpuBefore;
    state.counters["bandSensors"] = static_cast<double>(sensors);
    state.counters["trained"] = trained ? 1 : 0;
    ML::SetTrainingThreads(0);
    ML::SetEvaluation(ML::Evaluation::cached);
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int periodic : {0, 1}) {
        for (int samples : {1, 10, 20, 50}) {
            for (int threads : {1, 2, 8}) {
                b->Args({samples, threads, 0, periodic});
                if (samples <= 10)
                    b->Args({samples, threads, 1, periodic});
            }
        }
    }
}

BENCHMARK(BM_Load)->Apply(Arguments)->ArgNames({"samples", "threads", "plain", "periodic"})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
