/*
 * Defines the entry tables that drive reading and writing of the name dictionary and of the
 * web-capture content sets in its trees. A row ties a key to a member, and the row order fixes the
 * order of keys on output, whatever the order in the file. Keys without a row are dropped.
 */
#include "folian/adp/document/Dictionary_Name.h"

#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/media/Dictionary_Rendition.h"
#include "folian/adp/structure/Dictionary_Page.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using ContentSet = Dictionary_WebCapture_ContentSet;
using Names = Dictionary_Name;

// "R": a number or a list of numbers, whichever the value is; "SI" the same
// of sources.
constexpr Row<ContentSet> kRevisionRows[] = {Handle<&ContentSet::R, true>("R"), Handle<&ContentSet::RList, true>("R")};
// Both rows share one key, and a value fills the one it fits: a dictionary sets SI, an array
// SIList and a number neither.
constexpr Row<ContentSet> kSourceRows[] = {Handle<&ContentSet::SI, true>("SI"),
                                           Handle<&ContentSet::SIList, true>("SI")};

} // namespace

// CT is held by value and read strictly: a name in its place fails the whole content set, where a
// number under SI is just skipped.
PLOTMERE_TABLE(Dictionary_WebCapture_ContentSet, nullptr, Handle<&ContentSet::Type>("Type"),
               Handle<&ContentSet::S>("S"), Handle<&ContentSet::ID>("ID"), Handle<&ContentSet::O>("O"),
               kSourceRows[0], kSourceRows[1], Ascii<&ContentSet::CT>("CT"), Handle<&ContentSet::TS>("TS"),
               Handle<&ContentSet::T>("T"), Handle<&ContentSet::TID>("TID"), kRevisionRows[0], kRevisionRows[1]);
PLOTMERE_TABLE_ONLY(Dictionary_WebCapture_ContentSet)

PLOTMERE_TABLE(Dictionary_Name, nullptr, Handle<&Names::Dests>("Dests"), Handle<&Names::AP>("AP"),
               Handle<&Names::JavaScript>("JavaScript"), Handle<&Names::Pages>("Pages"),
               Handle<&Names::Templates>("Templates"), Handle<&Names::IDS>("IDS"), Handle<&Names::URLS>("URLS"),
               Handle<&Names::EmbeddedFiles>("EmbeddedFiles"),
               Handle<&Names::AlternatePresentations>("AlternatePresentations"),
               Handle<&Names::Renditions>("Renditions"));
PLOTMERE_TABLE_ONLY(Dictionary_Name)

} // namespace Zorvane::Folian::ADP
