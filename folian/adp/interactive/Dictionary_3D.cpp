/*
 * Binds the keys of the 3D dictionaries to their members through entry tables; the macros turn
 * each table into the class's reading and writing. A row whose handle does not accept the value
 * leaves it unset, and the key is then missing from the output. Entries are written in table
 * order, whatever order they were read in, and keys without a row are lost unless a table keeps
 * them by name.
 */
#include "folian/adp/interactive/Dictionary_3D.h"

#include "folian/adp/graphics/ColorSpace.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

using Ref3D = Dictionary_3D_Reference;
PLOTMERE_TABLE(Dictionary_3D_Reference, nullptr, Handle<&Ref3D::Type>("Type"), Handle<&Ref3D::_3DD>("3DD"));
PLOTMERE_TABLE_ONLY(Dictionary_3D_Reference)

using Act = Dictionary_3D_Activation;
PLOTMERE_TABLE(Dictionary_3D_Activation, nullptr, Handle<&Act::A>("A"), Handle<&Act::AIS>("AIS"),
               Handle<&Act::D>("D"), Handle<&Act::DIS>("DIS"), Handle<&Act::TB>("TB"), Handle<&Act::NP>("NP"));
PLOTMERE_TABLE_ONLY(Dictionary_3D_Activation)

using Proj = Dictionary_Projection;
// "PS" has two rows, one for each form. Both are checked, so a value lands in the number or the
// name, and a string such as (x) in neither.
PLOTMERE_TABLE(Dictionary_Projection, nullptr, Handle<&Proj::Subtype>("Subtype"), Handle<&Proj::CS>("CS"),
               Handle<&Proj::F>("F"), Handle<&Proj::N>("N"), Handle<&Proj::FOV>("FOV"),
               Handle<&Proj::PSNumber, true>("PS"), Handle<&Proj::PSName, true>("PS"), Handle<&Proj::OS>("OS"),
               Handle<&Proj::OB>("OB"));
PLOTMERE_TABLE_ONLY(Dictionary_Projection)

using BG = Dictionary_3D_Background;
// "C" goes through a stub, which takes a value of any kind, even a reference to a string, and
// writes it back as it was.
PLOTMERE_TABLE(Dictionary_3D_Background, nullptr, Handle<&BG::Type>("Type"), Handle<&BG::Subtype>("Subtype"),
               Handle<&BG::CS, true>("CS"), AnyStub<&BG::C>("C"), Handle<&BG::EA>("EA"));
PLOTMERE_TABLE_ONLY(Dictionary_3D_Background)

using RM = Dictionary_RenderMode;
// "FC" is read only as a name: an array such as [/DeviceRGB 1 0 0] is dropped.
PLOTMERE_TABLE(Dictionary_RenderMode, nullptr, Handle<&RM::Type>("Type"), Handle<&RM::Subtype>("Subtype"),
               Handle<&RM::FC, true>("FC"), Handle<&RM::O>("O"), Handle<&RM::CV>("CV"));
PLOTMERE_TABLE_ONLY(Dictionary_RenderMode)

using LS = Dictionary_3D_LightingScheme;
PLOTMERE_TABLE(Dictionary_3D_LightingScheme, nullptr, Handle<&LS::Type>("Type"), Handle<&LS::Subtype>("Subtype"));
PLOTMERE_TABLE_ONLY(Dictionary_3D_LightingScheme)

using View3D = Dictionary_3D_View;
namespace {
// These keys have no row of their own; they are carried over unread and written after the table's
// entries.
constexpr const char* kViewKept[] = {"C2W", "SA", "NA"};
} // namespace
PLOTMERE_TABLE_KEEPING(Dictionary_3D_View, nullptr, kViewKept, Handle<&View3D::Type>("Type"),
                       Handle<&View3D::XN>("XN"), Handle<&View3D::IN>("IN"), Handle<&View3D::MS>("MS"),
                       Handle<&View3D::U3DPath, true>("U3DPath"), Handle<&View3D::CO>("CO"),
                       Handle<&View3D::P>("P"), Handle<&View3D::O>("O"), Handle<&View3D::BG>("BG"),
                       Handle<&View3D::RM>("RM"), Handle<&View3D::LS>("LS"), Handle<&View3D::NR>("NR"));
PLOTMERE_TABLE_ONLY(Dictionary_3D_View)

using ExData = Dictionary_3D_AnnotationsMarkupExternalData;
PLOTMERE_TABLE(Dictionary_3D_AnnotationsMarkupExternalData, nullptr, Handle<&ExData::Type>("Type"),
               Handle<&ExData::Subtype>("Subtype"), Handle<&ExData::_3DA, true>("3DA"),
               Handle<&ExData::_3DV>("3DV"), Handle<&ExData::MD5>("MD5"));
PLOTMERE_TABLE_ONLY(Dictionary_3D_AnnotationsMarkupExternalData)

} // namespace Zorvane::Folian::ADP
