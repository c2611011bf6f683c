#pragma once

#include <string>
#include <vector>

#include "quelm/Text.h"
#include "vexel/ml/base/ContentData.h"

namespace Zorvane::Vexel::ML::Testing {

// Matcher sections as XML text, for the tests that load them from files.

inline std::string Digest(const char16_t* text)
{
    std::string out;
    Quelm::U16ToU8(HashText(text), out);
    return out;
}

// A stored text run: the digest of text, a cell from (x, top) to
// (x + width, top) over a baseline at y, the bottom at y + 2.
inline std::string Run(const char16_t* text, int x, int y, int width = 100)
{
    const std::string xs = std::to_string(x), top = std::to_string(y - 10), bottom = std::to_string(y + 2);
    return Digest(text) + ":" + xs + ":" + top + ":" + std::to_string(x + width) + ":" + top + ":" + xs + ":" +
           bottom + ":" + xs + ":" + std::to_string(y) + ":";
}

inline std::string Content(const std::string& items, const std::string& rect = "0:0:600:800")
{
    return "<Type>Content</Type><Content.Rect>" + rect + "</Content.Rect>" + items;
}

inline std::string DocSample(const std::string& title, int pages, const std::string& more = "")
{
    return "<Data><Type>MetadataAndFirstPageContent</Type><Metadata.Title>" + title +
           "</Metadata.Title><Metadata.PagesNum>" + std::to_string(pages) + "</Metadata.PagesNum>" + more + "</Data>";
}

inline std::string DocSection(const std::string& name, const std::string& samples, int sensorTypes = 255)
{
    return "<Matcher><Type>Doc</Type><Name>" + name + "</Name><IsFinalized>false</IsFinalized><SensorTypes>" +
           std::to_string(sensorTypes) + "</SensorTypes>" + samples + "</Matcher>";
}

// A page with one sentence and one rule under it, marked at the rule.
inline std::string BandSample(int y)
{
    const std::string items = "<Content.Sentence>" + Run(u"Total", 50, y - 2) + "</Content.Sentence><Content.Sentence>" +
                              Run(u"Carried", 50, y + 20) +
                              "</Content.Sentence><Content.TrivialVG>40:" + std::to_string(y) + ":500:" +
                              std::to_string(y) + "::1</Content.TrivialVG>";
    return "<Data><Type>ContentAndYs</Type><ContentData>" + Content(items) + "</ContentData><Y>" + std::to_string(y) +
           "</Y></Data>";
}

// A band element as the saver writes it, named with its band code.
inline std::string Band(const std::string& element, const std::string& samples, int sensorTypes = 511)
{
    return "<" + element + "><Type>Y</Type><Name>" + element.substr(0, 2) +
           "</Name><IsFinalized>false</IsFinalized><SensorTypes>" +
           std::to_string(sensorTypes) + "</SensorTypes>" + samples + "</" + element + ">";
}

inline std::string TableSection(const std::string& name, const std::string& samples, int sensorTypes = 511)
{
    std::string out = "<Matcher><Type>Table</Type><Name>" + name + "</Name>";
    for (const char* band : {"PHMatcher", "Y1Matcher", "Y2Matcher", "PFMatcher"})
        out += Band(band, samples, sensorTypes);
    return out + "</Matcher>";
}

inline std::string FinalizedTableSection(const std::string& name)
{
    std::string out = "<Matcher><Type>Table</Type><Name>" + name + "</Name>";
    for (const char* band : {"PHMatcher", "Y1Matcher", "Y2Matcher", "PFMatcher"})
        out += std::string("<") + band + "><Type>Y</Type><IsFinalized>true</IsFinalized><Sensors>"
               "<Content.Gap>0.5:-3:7</Content.Gap></Sensors></" + band + ">";
    return out + "</Matcher>";
}

} // namespace Zorvane::Vexel::ML::Testing
