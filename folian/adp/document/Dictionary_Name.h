#pragma once

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/document/DocumentActions.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/NameTree.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/values/Values.h"

// The name dictionary: ten name-tree roots. Nothing looks a name up; a
// direct tree is read while its owner is, so a broken one fails it.

namespace Zorvane::Folian::ADP {

class Dictionary_FileSpecification;
class Dictionary_Page;
class Dictionary_Rendition;
class Dictionary_Slideshow;
class Dictionary_SourceInformation;
class Stream_XObject_Form;
class Stream_XObject_Image;

// A web-capture content set, the value of the "IDS" and "URLS" trees. "SI"
// and "R" are one value or a list, whichever the file gives.
class Dictionary_WebCapture_ContentSet : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_WebCapture_ContentSet)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> S;
    SwapablePtr<ByteString> ID;
    SwapablePtr<Array2<SwapablePtr<Dictionary_Page>, SwapablePtr<Stream_XObject_Image>>> O;
    SwapablePtr<Dictionary_SourceInformation> SI;
    SwapablePtr<Array<SwapablePtr<Dictionary_SourceInformation>>> SIList;
    ASCIIString CT;
    SwapablePtr<Date> TS;
    SwapablePtr<TextString> T;
    SwapablePtr<ByteString> TID;
    SwapablePtr<Integer> R;
    SwapablePtr<Array<SwapablePtr<Integer>>> RList;
};

using NamedDestinationTree =
    Dictionary_NameTreeNode3<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>, SwapablePtr<Dictionary_Action>>;
using AppearanceTree = Dictionary_NameTreeNode<SwapablePtr<Stream_XObject_Form>>;
using JavaScriptTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Action>>;
using PageTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Page>>;
using ContentSetTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_WebCapture_ContentSet>>;
using EmbeddedFileTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_FileSpecification>>;
using PresentationTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Slideshow>>;
using RenditionTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_Rendition>>;

// No "Type" read or written; keys outside the ten are not kept.
class Dictionary_Name : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Name)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<NamedDestinationTree> Dests;
    SwapablePtr<AppearanceTree> AP;
    SwapablePtr<JavaScriptTree> JavaScript;
    SwapablePtr<PageTree> Pages;
    SwapablePtr<PageTree> Templates;
    SwapablePtr<ContentSetTree> IDS;
    SwapablePtr<ContentSetTree> URLS;
    SwapablePtr<EmbeddedFileTree> EmbeddedFiles;
    SwapablePtr<PresentationTree> AlternatePresentations;
    SwapablePtr<RenditionTree> Renditions;
};

} // namespace Zorvane::Folian::ADP
