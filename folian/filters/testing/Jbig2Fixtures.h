#pragma once

#include <cstdint>
#include <string>

#include "folian/filters/testing/ToolFixtures.h"

// JBIG2 fixtures: segments put together by hand for the cases no file shows
// (several pages, none, huge page sizes), corpus streams extracted by
// pdfimages, and jbig2dec's tool as the oracle.
namespace Zorvane::Folian::COS::Filter::Testing {

// One segment of the embedded organisation: header (number, type, no
// referred-to segments, one-byte page association, data length) and data.
std::string Jbig2Segment(std::uint32_t number, std::uint8_t type, std::uint8_t page, const std::string& data);
// The data of a page-information segment; flags bit 2 makes the page black.
std::string PageInformation(std::uint32_t width, std::uint32_t height, std::uint8_t flags = 0);
// A page of that size and colour with nothing on it, ended by an end-of-page
// segment unless told.
std::string BlankPage(std::uint32_t firstNumber, std::uint8_t page, std::uint32_t width, std::uint32_t height,
                      bool black, bool endOfPage = true);

// Moves the symbol dictionaries and tables of a page's segments to global
// segments (page association 0), as producers that share them between pages
// write them; false when there are none or the segments cannot be walked.
bool SplitGlobals(const std::string& segments, std::string& globals, std::string& page);

// The page segments and the global segments (empty when none) of a corpus
// image, extracted by pdfimages (once).
bool ExtractCorpusJbig2(const ListedImage& listed, std::string& page, std::string& globals);
// What jbig2dec makes of the segments, as a PBM (1 = black).
bool Jbig2Oracle(const std::string& name, const std::string& page, const std::string& globals, Pnm& image);

} // namespace Zorvane::Folian::COS::Filter::Testing
