/*
 * Reads and writes file specifications and the dictionaries hanging off them, from embedded file
 * streams to slideshows. A file specification holds handles to its EF and RF dictionaries, and
 * those lead on to Stream_File, whose Params hold size, dates and checksum. Most classes need just
 * a table, but Stream_File and Dictionary_FileSpecification define their constructor,
 * SaveSerialize and Accepts here: the first builds on StreamBase, the second allows several Type
 * names.
 */
#include "folian/adp/interactive/Dictionary_FileSpecification.h"

#include "folian/adp/core/AcceptHelpers.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using FS = Dictionary_FileSpecification;

// "ID": only an array of exactly two strings; written when either is not
// empty.
constexpr Row<FS> kIdRow{
    "ID",
    [](FS& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // Read into locals first, so an array that fails, such as [(a) 1], leaves both members as
        // they were.
        std::string first, second;
        if (!GetStringPair(context.document, value, first, second))
            return false;
        self.id[0] = std::move(first);
        self.id[1] = std::move(second);
        return true;
    },
    [](const FS& self, COS::Object& out, const char* key) {
        // One string is enough: [(a) ()] is written whole, while [() ()] is left out.
        if (!self.id[0].empty() || !self.id[1].empty())
            out.Entries.Set(key, MakeStringPair(self.id[0], self.id[1]));
    }};

} // namespace

PLOTMERE_TABLE(Stream_File, "EmbeddedFile", Handle<&Stream_File::subtype>("Subtype"),
               Handle<&Stream_File::params>("Params"));

Stream_File::Stream_File(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    // The base constructor has already run, so Read adds only the members that the table lists.
    Read(*this, document, object, kStream_File);
}

COS::ObjectPtr Stream_File::SaveSerialize() const
{
    // The base builds the object that Write then fills, so this call has to come first. A stream
    // read without a Type gains one here.
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    Write(*this, *result, kStream_File);
    return result;
}

bool Stream_File::Accepts(Document* document, const COS::Object& object)
{
    // A stream with no Type passes, but one with another Type, such as an image, is refused.
    return AcceptsTyped(document, object, "EmbeddedFile", true);
}

using EFP = Dictionary_EmbeddedFileParameter;
PLOTMERE_TABLE(Dictionary_EmbeddedFileParameter, nullptr, Handle<&EFP::size>("Size"),
               Handle<&EFP::creationDate>("CreationDate"), Handle<&EFP::modDate>("ModDate"),
               Handle<&EFP::macInfo>("Mac"), Handle<&EFP::checkSum>("CheckSum"));
PLOTMERE_TABLE_ONLY(Dictionary_EmbeddedFileParameter)

using Mac = Dictionary_MacOS_FileInformation;
PLOTMERE_TABLE(Dictionary_MacOS_FileInformation, nullptr, Handle<&Mac::subtype>("Subtype"),
               Handle<&Mac::creator>("Creator"), Handle<&Mac::resFork>("ResFork"));
PLOTMERE_TABLE_ONLY(Dictionary_MacOS_FileInformation)

using EF = Dictionary_EmbeddedFileStreams;
PLOTMERE_TABLE(Dictionary_EmbeddedFileStreams, nullptr, Handle<&EF::F>("F"), Handle<&EF::UF>("UF"),
               Handle<&EF::DOS>("DOS"), Handle<&EF::Mac>("Mac"), Handle<&EF::Unix>("Unix"));
PLOTMERE_TABLE_ONLY(Dictionary_EmbeddedFileStreams)

using RF = Dictionary_RelatedFiles;
// The same five keys as the streams above, but each handle leads to an array mixing names and
// streams.
PLOTMERE_TABLE(Dictionary_RelatedFiles, nullptr, Handle<&RF::F>("F"), Handle<&RF::UF>("UF"),
               Handle<&RF::DOS>("DOS"), Handle<&RF::Mac>("Mac"), Handle<&RF::Unix>("Unix"));
PLOTMERE_TABLE_ONLY(Dictionary_RelatedFiles)

PLOTMERE_TABLE(Dictionary_FileSpecification, nullptr, NameText<&FS::fileSystem, false>("FS"),
               Bytes<&FS::fileName, false>("F"), Text<&FS::unicodeFileName>("UF"),
               Bytes<&FS::dosFileName, false>("DOS"), Bytes<&FS::macFileName, false>("Mac"),
               Bytes<&FS::unixFileName, false>("Unix"), kIdRow, Flag<&FS::isVolatile>("V"),
               Handle<&FS::embeddedFiles>("EF"), Handle<&FS::relatedFiles>("RF"), Text<&FS::description>("Desc"));

namespace {
const std::vector<COS::NameString>& FileSpecTypes()
{
    // Built on the first call and shared by the constructor and Accepts, so both know the same
    // names. The first is the one written, so /Type /F comes back as /Type /Filespec.
    static const std::vector<COS::NameString> types{COS::NameConvert("Filespec"), COS::NameConvert("F"),
                                                    COS::NameConvert("FileSpec")};
    return types;
}
} // namespace

Dictionary_FileSpecification::Dictionary_FileSpecification(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object, FileSpecTypes())
{
    // A wrong Type has already raised in the base constructor, before any entry is read.
    Read(*this, document, object, kDictionary_FileSpecification);
}

COS::ObjectPtr Dictionary_FileSpecification::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    Write(*this, *result, kDictionary_FileSpecification);
    return result;
}

bool Dictionary_FileSpecification::Accepts(Document* document, const COS::Object& object)
{
    // The dictionary test comes first and stops a plain string from reaching View.
    return object.IsDictionary() && CheckDictionaryTypes(document, View(object), FileSpecTypes(), false);
}

using Show = Dictionary_Slideshow;
// Type is an ordinary handle here, not a checked name, so /Type /Foo is kept and written back.
PLOTMERE_TABLE(Dictionary_Slideshow, nullptr, Handle<&Show::Type>("Type"), Handle<&Show::Subtype>("Subtype"),
               Handle<&Show::StartResource>("StartResource"));
PLOTMERE_TABLE_ONLY(Dictionary_Slideshow)

} // namespace Zorvane::Folian::ADP
