/*
 * Walks a document's page tree and records the image XObjects it reaches, with their size, colour
 * family and mask flags. Node carries inherited resources down to the pages, Resources descends
 * from there through patterns, fonts, soft masks and forms, and Image builds the typed object and
 * fills the caller's ImageWalk. The traversal itself stays on low-level objects, so an image that
 * fails to build costs one note and not the rest of the walk. Sets of object IDs, shared by all
 * pages of a run, keep nodes, forms and failed images from being handled twice.
 */
#include "folian/adp/corpus/ImageWalk.h"

#include <set>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/core/Readers.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/corpus/WalkHelpers.h"
#include "folian/cos/Document.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP::Testing {

namespace {

// Holds references to the document and the result, so both must outlive it. The visited sets live
// as long as the object, which makes one Walker good for one Run.
class Walker {
public:
    Walker(Document& document, ImageWalk& walk) : document_(document), walk_(walk) {}

    void Run()
    {
        const COS::ObjID root = document_.GetFileDocument().GetRootID();
        COS::ObjectPtr catalog = Resolve(COS::MakeReference(root));
        if (!catalog || !catalog->IsDictionary())
            return;
        Node(catalog->Entries.Get("Pages"), nullptr, 0);
    }

private:
    COS::ObjectPtr Resolve(const COS::ObjectPtr& value) { return DocumentTarget(document_, value); }

    // A page-tree node or page; `inherited` is the nearest Resources above.
    void Node(const COS::ObjectPtr& value, COS::ObjectPtr inherited, int depth)
    {
        if (!value || depth > 64)
            return;
        // The ID is recorded before the kids are visited, so a Kids entry that points back to an
        // ancestor ends here. A direct node has no ID to record, and only the depth limit bounds
        // it.
        if (value->IsReference() && !nodes_.insert(value->ID).second)
            return;
        const COS::ObjectPtr node = Resolve(value);
        if (!node || !node->IsDictionary())
            return;
        // A node's own Resources replace the inherited ones whole; the two are never merged. The
        // value stays unresolved, because Resources resolves it itself.
        COS::ObjectPtr resources = node->Entries.Get("Resources");
        if (!resources)
            resources = inherited;
        const COS::ObjectPtr kids = Resolve(node->Entries.Get("Kids"));
        // A Kids array marks an intermediate node, whatever its Type says. Its resources are not
        // walked here, only handed down, so they count once a page below inherits them.
        if (kids && kids->IsArray()) {
            for (const COS::ObjectPtr& kid : kids->Elements)
                Node(kid, resources, depth + 1);
            return;
        }
        Resources(resources, 0);
        // Annotation appearances are drawn with the page.
        const COS::ObjectPtr annots = Resolve(node->Entries.Get("Annots"));
        if (annots && annots->IsArray()) {
            for (const COS::ObjectPtr& a : annots->Elements) {
                const COS::ObjectPtr annot = Resolve(a);
                if (!annot || !annot->IsDictionary())
                    continue;
                const COS::ObjectPtr ap = Resolve(annot->Entries.Get("AP"));
                if (!ap || !ap->IsDictionary())
                    continue;
                // Each entry of AP is taken, not just the normal appearance, so images shown only
                // on rollover or press are found too.
                for (const COS::Dictionary::Entry& state : ap->Entries)
                    Appearance(state.Value);
            }
        }
    }

    // An appearance stream, or a map of them.
    void Appearance(const COS::ObjectPtr& value)
    {
        if (!value)
            return;
        if (value->IsReference()) {
            const COS::ObjectPtr target = Resolve(value);
            // A stream is always an indirect object, so only references can lead to one. Its ID
            // goes into the same set as the forms, and an appearance also used as a form XObject
            // is descended into once.
            if (target && target->IsStream()) {
                if (forms_.insert(value->ID).second)
                    Resources(target->Entries.Get("Resources"), 1);
                return;
            }
            if (target && target->IsDictionary())
                for (const COS::Dictionary::Entry& e : target->Entries)
                    if (e.Value && e.Value->IsReference())
                        Appearance(e.Value);
            return;
        }
        if (value->IsDictionary())
            for (const COS::Dictionary::Entry& e : value->Entries)
                if (e.Value && e.Value->IsReference())
                    Appearance(e.Value);
    }

    // The resources of the patterns and Type 3 fonts of a resource map.
    void Nested(const COS::ObjectPtr& map, int depth)
    {
        const COS::ObjectPtr entries = Resolve(map);
        if (!entries || !entries->IsDictionary())
            return;
        for (const COS::Dictionary::Entry& e : entries->Entries) {
            // Marking the ID before descending ends the recursion for a pattern whose resources
            // name the pattern itself.
            if (!e.Value || !e.Value->IsReference() || !forms_.insert(e.Value->ID).second)
                continue;
            const COS::ObjectPtr holder = Resolve(e.Value);
            // Tiling patterns are streams and Type 3 fonts are dictionaries, hence both kinds.
            // Other fonts carry no Resources, and the null value makes the call return at once.
            if (holder && (holder->IsStream() || holder->IsDictionary()))
                Resources(holder->Entries.Get("Resources"), depth + 1);
        }
    }

    // Resource maps themselves are not remembered: one shared by ten pages is read ten times, but
    // the forms and images in it are handled once. Depth counts the nesting of holders, from 0 at
    // a page or 1 at an appearance stream.
    void Resources(const COS::ObjectPtr& value, int depth)
    {
        if (!value || depth > 32)
            return;
        const COS::ObjectPtr resources = Resolve(value);
        if (!resources || !resources->IsDictionary())
            return;
        Nested(resources->Entries.Get("Pattern"), depth);
        Nested(resources->Entries.Get("Font"), depth);
        // Soft-mask groups of the graphics states.
        if (const COS::ObjectPtr states = Resolve(resources->Entries.Get("ExtGState")); states && states->IsDictionary()) {
            for (const COS::Dictionary::Entry& e : states->Entries) {
                const COS::ObjectPtr state = Resolve(e.Value);
                if (!state || !state->IsDictionary())
                    continue;
                const COS::ObjectPtr mask = Resolve(state->Entries.Get("SMask"));
                // SMask may also be the name None, which switches masking off and has no group to
                // walk.
                if (!mask || !mask->IsDictionary())
                    continue;
                const COS::ObjectPtr group = mask->Entries.Get("G");
                if (group && group->IsReference() && forms_.insert(group->ID).second)
                    if (const COS::ObjectPtr form = Resolve(group); form && form->IsStream())
                        Resources(form->Entries.Get("Resources"), depth + 1);
            }
        }
        const COS::ObjectPtr xobjects = Resolve(resources->Entries.Get("XObject"));
        if (!xobjects || !xobjects->IsDictionary())
            return;
        for (const COS::Dictionary::Entry& entry : xobjects->Entries) {
            if (!entry.Value || !entry.Value->IsReference())
                continue;
            const COS::ObjectPtr xobject = Resolve(entry.Value);
            if (!xobject || !xobject->IsStream())
                continue;
            const COS::ObjectPtr subtype = Resolve(xobject->Entries.Get("Subtype"));
            if (!subtype || !subtype->IsName())
                continue;
            // Image gets the reference and not the resolved stream, since results are keyed by
            // object ID. An image's own soft mask is only flagged there, not walked as a further
            // image.
            if (subtype->Text == "Image")
                Image(entry.Value);
            else if (subtype->Text == "Form" && forms_.insert(entry.Value->ID).second)
                Resources(xobject->Entries.Get("Resources"), depth + 1);
        }
    }

    void Image(const COS::ObjectPtr& reference)
    {
        // An image drawn from many pages is built once, whether that succeeded or failed.
        if (walk_.Found.count(reference->ID) || failed_.count(reference->ID))
            return;
        try {
            SwapablePtr<Stream_XObject_Image> image(&document_, reference, false);
            // The fields are gathered in a local first, so an image that throws midway leaves no
            // partial entry in Found and does not raise Images.
            ImageInfo info;
            info.Width = image->Width;
            info.Height = image->Height;
            info.BitsPerComponent = image->BitsPerComponent;
            info.HasBitsPerComponent = image->hasBitsPerComponent;
            info.Stencil = image->ImageMask;
            info.Interpolate = image->Interpolate;
            info.SMask = image->SMask.IsSet();
            info.Mask = image->Mask.IsSet();
            // The stencil test comes first: a stencil mask is reported as "-" even if it names a
            // colour space.
            if (info.Stencil)
                info.Color = "-";
            else if (!image->ColorSpace.IsSet())
                info.Color = "none";
            else
                info.Color = ColorFamilyName(image->ColorSpace->family);
            walk_.Found[reference->ID] = info;
            ++walk_.Images;
        } catch (const Quelm::Errors& errors) {
            // Recorded before the decoding check, so that an undecodable stream, which returns
            // without a note, is not tried again either.
            failed_.insert(reference->ID);
            // The walk looks at dictionaries without decoding: a stream the
            // file layer cannot decode is not drawn, and is no image error.
            COS::ObjectPtr decoded;
            if (document_.GetCOSObject(*reference, decoded).HasErrors())
                return;
            ++walk_.Errors;
            walk_.ErrorNotes.push_back(std::to_string(reference->ID.Number) + ": " + errors.back().Code + " " +
                                       errors.back().Function);
        }
    }

    Document& document_;
    ImageWalk& walk_;
    std::set<COS::ObjID> nodes_, forms_, failed_;
};

} // namespace

const char* ColorFamilyName(int family)
{
    // Indexed by the numeric value of the colour space's family, so the order must follow that
    // numbering. For example 3 gives "gray" again, 7 gives "index", and 11 or -1 falls outside and
    // gives "?".
    static const char* names[] = {"gray", "rgb", "cmyk", "gray", "rgb", "lab", "icc", "index", "-", "sep", "devn"};
    return family >= 0 && family <= 10 ? names[family] : "?";
}

void WalkImages(Document& document, ImageWalk& walk)
{
    // The visited sets start empty on each call, but Found belongs to the caller and is keyed by
    // object ID alone. Use a fresh ImageWalk for each document, or equal IDs will be taken for
    // images already seen.
    Walker(document, walk).Run();
}

} // namespace Zorvane::Folian::ADP::Testing
