#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/document/Stream_Metadata.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

class Dictionary_PageTreeNode;
class Dictionary_Resource;
class Dictionary_BoxColorInformation;
class Dictionary_Separation;
class Dictionary_Viewport;
class Dictionary_Transition;
class Dictionary_NavigationNode;
class Dictionary_PagePiece;
class Dictionary_InteractiveForm_Field;
class Dictionary_GroupAttributes;

// A page's "Annots": widgets land as fields, every other annotation as an
// annotation. An array of references is tested element by element only on
// its first use, so that building every page of a document reads no
// annotation and a reader's loads follow the tests closely (their reads are
// shared). An array holding a direct dictionary is built with the page,
// whose failure that element stays; a reference is a record loaded on use
// anyway.
class PageAnnotations {
public:
    using Items = Array2<SwapablePtr<Dictionary_InteractiveForm_Field>, SwapablePtr<Dictionary_Annotation>>;
    using Handle = SwapablePtr<Items>;

    PageAnnotations() = default;
    PageAnnotations(Document* document, const COS::ObjectPtr& value);
    // A copy shares the built array, as copies of a handle do.
    PageAnnotations(const PageAnnotations& other) : handle_(other.Get()) {}
    PageAnnotations(PageAnnotations&&) noexcept = default;
    PageAnnotations& operator=(PageAnnotations&&) noexcept = default;
    PageAnnotations& operator=(const PageAnnotations& other)
    {
        if (this != &other)
            *this = other.Get();
        return *this;
    }
    PageAnnotations& operator=(Handle handle)
    {
        handle_ = std::move(handle);
        pending_.reset();
        document_ = nullptr;
        return *this;
    }

    bool IsSet() const { return pending_ || handle_.IsSet(); }
    explicit operator bool() const { return IsSet(); }
    const Handle& Get() const
    {
        if (pending_)
            Build();
        return handle_;
    }
    operator const Handle&() const { return Get(); }
    const Items* operator->() const { return Get().operator->(); }
    Items* operator->()
    {
        Get();
        return handle_.operator->();
    }

private:
    void Build() const;

    mutable Handle handle_;
    // The direct array not yet tested, and its document.
    mutable COS::ObjectPtr pending_;
    Document* document_ = nullptr;
};

// A page. It holds what the page itself states; Resources, MediaBox,
// CropBox and Rotate may come from ancestors, which users look up along
// Parent.
class Dictionary_Page : public DictionaryBase {
public:
    Dictionary_Page(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_Page() override;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Page"; }
    // Classified as a page: "Type" mix-ups repaired (see GetDictionaryType).
    static bool Accepts(Document* document, const COS::Object& object);

    SwapablePtr<Dictionary_PageTreeNode> Parent;
    SwapablePtr<Date> LastModified;
    SwapablePtr<Dictionary_Resource> Resources;
    SwapablePtr<Rectangle> MediaBox;
    SwapablePtr<Rectangle> CropBox;
    SwapablePtr<Rectangle> BleedBox;
    SwapablePtr<Rectangle> TrimBox;
    SwapablePtr<Rectangle> ArtBox;
    SwapablePtr<Dictionary_BoxColorInformation> BoxColorInfo;
    // "Contents" as one stream (only through a reference) or as an array.
    SwapablePtr<Stream> Contents;
    SwapablePtr<Array<SwapablePtr<Stream>>> ContentsArray;
    SwapablePtr<Integer> Rotate;
    SwapablePtr<Dictionary_GroupAttributes> Group;
    SwapablePtr<Stream> Thumb;
    SwapablePtr<Array<SwapablePtr<Dictionary_Bead>>> B;
    SwapablePtr<Number> Dur;
    SwapablePtr<Dictionary_Transition> Trans;
    PageAnnotations Annots;
    SwapablePtr<Dictionary_AdditionalActions> AA;
    SwapablePtr<Stream_Metadata> Metadata;
    SwapablePtr<Dictionary_PagePiece> PieceInfo;
    SwapablePtr<Integer> StructParents;
    SwapablePtr<ByteString> ID;
    SwapablePtr<Number> PZ;
    SwapablePtr<Dictionary_Separation> SeparationInfo;
    SwapablePtr<Name> Tabs;
    SwapablePtr<Name> TemplateInstantiated;
    SwapablePtr<Dictionary_NavigationNode> PresSteps;
    double UserUnit = 1.0;
    SwapablePtr<Array<SwapablePtr<Dictionary_Viewport>>> VP;
};

} // namespace Zorvane::Folian::ADP
