// The painting resources of the corpus, object by object: XObject streams
// classified as their "Subtype" says, every ICC profile stream equal to
// qpdf's decoding and opening in lcms2 with N channels, and every function
// written back and read again unchanged.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/graphics/Stream_XObject_PostScript.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

// Far above what qpdf takes to decode one object.
constexpr double kQpdfCpuSeconds = 30;

// qpdf's fully decoded data of one object, run without a shell under a
// CPU-time bound.
bool QpdfStreamData(const fs::path& file, std::int64_t number, std::string& data)
{
    // The process number in the name keeps test processes running at the same time from
    // overwriting each other's output.
    const fs::path out = fs::path(PLOTMERE_BINARY_DIR) / ("xobject_qpdf." + std::to_string(getpid()) + ".bin");
    const Folian::Testing::ChildEnd end = Folian::Testing::RunProgram(
        {"/usr/bin/qpdf", "--show-object=" + std::to_string(number), "--filtered-stream-data", file.string()},
        Folian::Testing::CpuLimit(kQpdfCpuSeconds), out.string());
    // Read and removed whatever way the program ended, so a failed run leaves no file behind. The
    // data therefore mean something only when the function returns true.
    std::ifstream in(out, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    fs::remove(out, ignored);
    // Exit code 3 means qpdf had warnings but still delivered the data, so it counts as success
    // beside 0. A run stopped by the CPU bound does not.
    return end.Started && end.Exited && !end.OverTime() && (end.Code == 0 || end.Code == 3);
}

// Follows a reference to the name if there is one. "?" marks a reference that cannot be resolved
// and "" a Subtype that is absent or not a name; neither equals a subtype the test asks for, so
// such streams are expected to be of no XObject class.
std::string SubtypeOf(Document& document, const COS::Object& stream)
{
    COS::ObjectPtr subtype = stream.Entries.Get("Subtype");
    if (subtype && subtype->IsReference()) {
        COS::ObjectPtr target;
        if (document.GetCOSObject(*subtype, target).HasErrors())
            return "?";
        subtype = target;
    }
    return subtype && subtype->IsName() ? subtype->Text : "";
}

// The ICC profile streams that ICCBased arrays of the object name.
void FindProfiles(const COS::Object& object, std::set<COS::ObjID>& profiles, int depth)
{
    // Bounds the recursion on deeply nested objects. References are not followed, which also rules
    // out cycles; what they point to is reached when the test visits each indirect object in turn.
    if (depth > 32)
        return;
    if (object.IsArray()) {
        // [/ICCBased 12 0 R] adds object 12. The set keeps a profile shared by many colour spaces
        // from being decoded and compared more than once.
        if (object.Elements.Size() >= 2 && object.Elements[0]->IsName() && object.Elements[0]->Text == "ICCBased" &&
            object.Elements[1]->IsReference())
            profiles.insert(object.Elements[1]->ID);
        for (const COS::ObjectPtr& e : object.Elements)
            FindProfiles(*e, profiles, depth + 1);
    } else if (object.IsDictionary() || object.IsStream()) {
        for (const COS::Dictionary::Entry& e : object.Entries)
            if (e.Value)
                FindProfiles(*e.Value, profiles, depth + 1);
    }
}

// Judges by shape, as a function dictionary has no Type entry to go by: a numeric FunctionType
// together with a Domain.
bool IsFunction(const COS::Object& object)
{
    if (!object.IsDictionary() && !object.IsStream())
        return false;
    const COS::ObjectPtr type = object.Entries.Get("FunctionType");
    return type && type->IsNumber() && object.Entries.Get("Domain");
}

// Functions written directly inside other objects (shadings, colour spaces).
void FindDirectFunctions(const COS::ObjectPtr& object, std::vector<COS::ObjectPtr>& found, int depth)
{
    if (!object || depth > 32)
        return;
    // Depth 0 is the indirect object itself, which the test already collects by its ID. Only
    // dictionaries are taken, since a PDF stream is always an indirect object. The walk goes on
    // inside a function it has found, so the direct parts of a stitching function are collected as
    // well.
    if (depth > 0 && object->IsDictionary() && IsFunction(*object))
        found.push_back(object);
    if (object->IsArray())
        for (const COS::ObjectPtr& e : object->Elements)
            FindDirectFunctions(e, found, depth + 1);
    if (object->IsDictionary() || object->IsStream())
        for (const COS::Dictionary::Entry& e : object->Entries)
            FindDirectFunctions(e.Value, found, depth + 1);
}

// Files whose profile streams state an N that their profile contradicts
// (ImageMagick writes N 1 with an RGB profile beside its gray images). N is
// kept as read; the colour code checks it against the profile at use.
const std::set<std::string> kWrongN = {
    "pypdf-samples/imagemagick-ASCII85Decode.pdf",
    "pypdf-samples/imagemagick-images.pdf",
    "pypdf-samples/imagemagick-lzw.pdf",
};

// Works file by file in two stages: one pass over the indirect objects classifies the streams and
// gathers profiles and functions, then the gathered ones are checked. Mismatches go to failures
// and fail the test at the end; objects the classes reject with an error go to refused, which is
// only printed, except for profiles, where an error is a failure.
TEST(XObjectCorpus, XObjectsProfilesAndFunctions)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    long images = 0, forms = 0, postscripts = 0, profiles = 0, functions = 0;
    std::vector<std::string> failures, refused;
    for (const auto& [file, entry] : manifest) {
        if (entry.QpdfCheck != "ok" || entry.Encrypted)
            continue;
        Quelm::WString path;
        Quelm::U8ToU16((corpus / file).string(), path);
        std::unique_ptr<Document> document;
        try {
            document = std::make_unique<Document>(std::make_shared<IO::File>(path),
                                                  std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
        } catch (const Quelm::Errors&) {
            continue; // the corpus walk judges opening
        }
        Document* d = document.get();
        std::vector<COS::ObjID> ids;
        d->GetFileDocument().GetIndirectObjectIDs(ids);
        std::set<COS::ObjID> iccIds;
        std::vector<COS::ObjID> functionIds;
        std::vector<COS::ObjectPtr> directFunctions;
        for (const COS::ObjID& id : ids) {
            COS::ObjectPtr object;
            // An object that does not resolve is passed over without a failure.
            if (d->GetCOSObject(*COS::MakeReference(id), object).HasErrors() || !object)
                continue;
            FindProfiles(*object, iccIds, 0);
            if (IsFunction(*object))
                functionIds.push_back(id);
            FindDirectFunctions(object, directFunctions, 0);
            if (!object->IsStream())
                continue;
            const std::string where = file + " object " + std::to_string(id.Number) + ": ";
            const std::string subtype = SubtypeOf(*d, *object);
            const COS::ObjectPtr ref = COS::MakeReference(id);
            const bool image = SwapablePtr<Stream_XObject_Image>(d, ref, true).IsSet();
            const bool ps = SwapablePtr<Stream_XObject_PostScript>(d, ref).IsSet();
            const COS::ObjectPtr type = object->Entries.Get("Type");
            const bool xobject = type && type->IsName() && type->Text == "XObject";
            // Judged only where Type is XObject or Subtype is Image; other streams are left alone.
            // Subtype Image with no Type must be taken as an image, Subtype Image with some other
            // Type must not, and neither must an XObject whose Subtype is Form.
            if (image != (subtype == "Image" && (!type || xobject)) && (xobject || subtype == "Image"))
                failures.push_back(where + "image classification, Subtype " + subtype);
            // Unlike for images, Type plays no part here: each stream must be classed as
            // PostScript exactly when its Subtype is PS.
            if (ps != (subtype == "PS"))
                failures.push_back(where + "PostScript classification");
            // Checked in one direction only: an XObject form must be accepted, but a stream
            // accepted as a form without being one is not looked for.
            if (xobject && subtype == "Form" && !SwapablePtr<Stream_XObject_Form>(d, ref, true).IsSet())
                failures.push_back(where + "form classification");
            try {
                // The member's value is thrown away; what matters is that reaching it did not
                // raise an error, and only then is the object counted. An image without a Type was
                // classified above but is not counted here.
                if (xobject && subtype == "Image") {
                    (void)SwapablePtr<Stream_XObject_Image>(d, ref, false)->Width;
                    ++images;
                } else if (xobject && subtype == "Form") {
                    (void)SwapablePtr<Stream_XObject_Form>(d, ref, false)->hasBBox;
                    ++forms;
                } else if (subtype == "PS") {
                    (void)SwapablePtr<Stream_XObject_PostScript>(d, ref)->Level1;
                    ++postscripts;
                }
            } catch (const Quelm::Errors& errors) {
                refused.push_back(where + subtype + " refused: " + errors.back().Code + " " + errors.back().Function);
            }
        }
        for (const COS::ObjID& id : iccIds) {
            const std::string where = file + " profile " + std::to_string(id.Number) + ": ";
            SwapablePtr<Stream_ICC_Profile> profile(d, COS::MakeReference(id));
            try {
                const Stream_ICC_Profile& icc = *profile.operator->();
                // Counted as soon as the profile is read, so the total includes profiles that fail
                // a check below.
                ++profiles;
                std::string expected;
                // A failure here does not skip the lcms2 check, so one profile can be reported for
                // its data and for its channels.
                if (!QpdfStreamData(corpus / file, id.Number, expected))
                    failures.push_back(where + "qpdf cannot decode it");
                else if (expected != icc.data)
                    failures.push_back(where + "data differ from qpdf's");
                cmsHPROFILE handle = cmsOpenProfileFromMem(icc.data.data(), static_cast<cmsUInt32Number>(icc.data.size()));
                if (!handle) {
                    failures.push_back(where + "lcms2 does not open it");
                    continue;
                }
                // The header's colour space gives the channel count: 1 for gray, 3 for RGB, 4 for
                // CMYK. A stream stating N 1 over an RGB profile thus compares 3 with 1 and fails,
                // unless its file is in kWrongN, which excuses all profiles of that file. The
                // handle is closed before the comparison, as nothing after it needs the profile.
                const cmsUInt32Number channels = cmsChannelsOf(cmsGetColorSpace(handle));
                cmsCloseProfile(handle);
                if (channels != icc.N && !kWrongN.count(file))
                    failures.push_back(where + "N " + std::to_string(icc.N) + ", profile header " +
                                       std::to_string(channels));
            } catch (const Quelm::Errors& errors) {
                failures.push_back(where + errors.back().Code + " " + errors.back().Function);
            }
        }
        for (const COS::ObjectPtr& direct : directFunctions) {
            try {
                const Function function(d, direct);
                const std::string first = COS::Testing::Dump(function.SaveSerialize());
                // Compares the first writing with the writing of what was read back from it, not
                // with the file's own text, so a different but steady way of writing an entry is
                // no failure.
                if (COS::Testing::Dump(Function(d, function.SaveSerialize()).SaveSerialize()) != first)
                    failures.push_back(file + " direct function: does not read back as written");
                ++functions;
            } catch (const Quelm::Errors& errors) {
                refused.push_back(file + " direct function refused: " + errors.back().Code);
            }
        }
        // The same round trip for functions that are objects of their own, streams included. They
        // are loaded through their reference, so a message can name the object number.
        for (const COS::ObjID& id : functionIds) {
            const std::string where = file + " function " + std::to_string(id.Number) + ": ";
            SwapablePtr<Function> function(d, COS::MakeReference(id), false);
            try {
                const COS::ObjectPtr written = function->SaveSerialize();
                const std::string first = COS::Testing::Dump(written);
                const Function again(d, written);
                if (COS::Testing::Dump(again.SaveSerialize()) != first)
                    failures.push_back(where + "does not read back as written");
                ++functions;
            } catch (const Quelm::Errors& errors) {
                refused.push_back(where + "refused: " + errors.back().Code + " " + errors.back().Function);
            }
        }
    }
    std::cout << "paint: " << images << " images, " << forms << " forms, " << postscripts << " PostScript, "
              << profiles << " ICC profiles, " << functions << " functions; refused by rule:\n";
    for (const std::string& r : refused)
        std::cout << "  " << r << "\n";
    // Without these, a corpus whose files were all skipped would pass with nothing checked. Forms
    // and PostScript objects are counted but not required.
    EXPECT_GT(images, 0);
    EXPECT_GT(profiles, 0);
    EXPECT_GT(functions, 0);
    // ADD_FAILURE does not stop the test, so one run lists all mismatches of the corpus.
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Folian::ADP
