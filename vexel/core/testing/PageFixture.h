/*
 * Builds small one-page PDF files for tests and writes them to the scratch folder. The writer
 * appends numbered objects to a string and remembers where each begins, then Finish turns those
 * offsets into the cross-reference table. Objects 1 to 5 are fixed, and the fixture's own follow.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "vexel/core/testing/Scratch.h"

namespace Zorvane::Vexel::Testing {

// One page with the content and extra objects (from 6 on); font F1 is
// Helvetica, the resources may add more entries.
struct PageFixture {
    std::string content;
    // Object 5 is the font; a test that replaces this string loses F1 unless it repeats the entry.
    std::string resources = "/Font << /F1 5 0 R >>";
    std::vector<std::string> objects;
    std::vector<std::pair<std::string, std::string>> streams;
    bool noResources = false;
    // More entries of the page dictionary.
    std::string pageEntries;
    std::string mediaBox = "0 0 612 792";
};

// A classic file: the objects in order, then their cross-reference table.
class PagePdfWriter {
public:
    void Obj(std::int64_t number, const std::string& body)
    {
        // Taken before appending, so it is the byte offset of the object; the first is 9, the
        // length of the header line. Rows carry no object number, so objects must be added as 1,
        // 2, 3 without gaps.
        offsets_.push_back(text_.size());
        text_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    void Stream(std::int64_t number, const std::string& entries, const std::string& data)
    {
        Obj(number, "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                        "\nendstream");
    }
    std::string Finish(const std::string& trailer)
    {
        const std::size_t xref = text_.size();
        // Entry 0 heads the free list, hence one more than the objects: five objects give "0 6".
        text_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets_) {
            char row[32];
            std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
            text_ += row;
        }
        text_ += "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return text_;
    }

private:
    std::string text_ = "%PDF-1.4\n";
    std::vector<std::size_t> offsets_;
};

inline std::string WritePagePdf(const PageFixture& f, const std::string& name)
{
    PagePdfWriter pdf;
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const std::string resources = f.noResources ? "" : " /Resources << " + f.resources + " >>";
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + f.mediaBox + "] /Contents 4 0 R" + resources + " " +
                   f.pageEntries + " >>");
    pdf.Stream(4, "", f.content);
    pdf.Obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Plain objects come first, then streams: two objects and one stream become 6, 7 and 8, and
    // /Size is 9.
    std::int64_t number = 6;
    for (const std::string& body : f.objects)
        pdf.Obj(number++, body);
    for (const auto& [entries, data] : f.streams)
        pdf.Stream(number++, entries, data);
    const std::string text = pdf.Finish("/Size " + std::to_string(number) + " /Root 1 0 R");
    const std::string path = ScratchFolder() + "/" + name + ".pdf";
    // Binary mode keeps the offsets true, and the temporary stream closes the file before the path
    // is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace Zorvane::Vexel::Testing
