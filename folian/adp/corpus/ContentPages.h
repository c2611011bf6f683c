#pragma once

// What the content corpus tests share: the pages of the content oracle
// (fixture cos_content_corpus) and the reader's stamps put back together.

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "folian/adp/content/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content::Testing {

using Matrix6 = std::array<double, 6>;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// x then y, in the PDF convention (a point is a row vector).
inline Matrix6 Times(const Matrix6& x, const Matrix6& y)
{
    return Matrix6{x[0] * y[0] + x[1] * y[2],        x[0] * y[1] + x[1] * y[3],        x[2] * y[0] + x[3] * y[2],
                   x[2] * y[1] + x[3] * y[3],        x[4] * y[0] + x[5] * y[2] + y[4], x[4] * y[1] + x[5] * y[3] + y[5]};
}

// The stamp put back together: remaining 2x2 part, then the scales, the
// rotation and the translation.
inline Matrix6 Recomposed(const DrawingMatrix& d)
{
    Matrix6 rotation{1, 0, 0, 1, 0, 0};
    if (d.rotation == 90)
        rotation = {0, -1, 1, 0, 0, 0};
    else if (d.rotation == 180)
        rotation = {-1, 0, 0, -1, 0, 0};
    else if (d.rotation == 270)
        rotation = {0, 1, -1, 0, 0, 0};
    Matrix6 m = Times(Matrix6{d.a, d.b, d.c, d.d, d.e, d.f}, Matrix6{d.scaleX, 0, 0, d.scaleY, 0, 0});
    m = Times(m, rotation);
    return Times(m, Matrix6{1, 0, 0, 1, d.translateX, d.translateY});
}

// One page of the content oracle: its id (the name of its .bin and .ops),
// the file, the page number from 0, the oracle's status and the file's
// minor version.
struct Page {
    std::string id, file, page, status;
    int minor = 4;
};

inline std::vector<Page> ReadIndex(const std::string& dir)
{
    std::vector<Page> pages;
    std::ifstream index(dir + "/index.tsv");
    for (std::string line; std::getline(index, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 5)
            continue;
        pages.push_back({f[0], f[1], f[2], f[4], std::atoi(f[3].c_str())});
    }
    return pages;
}

} // namespace Zorvane::Folian::ADP::Content::Testing
