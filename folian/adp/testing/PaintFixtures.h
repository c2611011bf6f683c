#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/values/Containers.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"

// Small files for the tests of painting resources: objects and streams
// with entries, after the catalog (1) and an empty page tree (2).

namespace Zorvane::Folian::ADP::Testing {

struct PdfObject {
    std::int64_t number;
    std::string body; // the object's text, or a stream's entries
    bool stream = false;
    std::string data = {};
};

inline PdfObject Obj(std::int64_t number, std::string body)
{
    return {number, std::move(body)};
}

inline PdfObject Strm(std::int64_t number, std::string entries, std::string data)
{
    return {number, std::move(entries), true, std::move(data)};
}

inline std::unique_ptr<Document> OpenObjects(const std::vector<PdfObject>& objects,
                                             const std::string& catalogEntries = {})
{
    COS::Testing::PdfText t("%PDF-1.7\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    t.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    std::int64_t size = 3;
    for (const PdfObject& o : objects) {
        if (o.stream)
            t.Stream(o.number, o.body, o.data);
        else
            t.Obj(o.number, o.body);
        size = std::max(size, o.number + 1);
    }
    t.XRef().Trailer("/Size " + std::to_string(size) + " /Root 1 0 R").StartXRef();
    return OpenTyped(t.Text());
}

// The typed object of an indirect object, built through its loader.
template <class T>
SwapablePtr<T> Indirect(Document& document, std::int64_t number)
{
    return Detail::MakeHandle<SwapablePtr<T>>(&document, Ref(number), false);
}


} // namespace Zorvane::Folian::ADP::Testing
