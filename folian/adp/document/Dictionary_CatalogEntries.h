#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/values/Values.h"

// The catalog's other document-level entries: viewer preferences,
// requirements, permissions and legal attestations, output intents,
// collections, web capture, the base URI and application data. They are
// read and written back only.

namespace Zorvane::Folian::ADP {

class Dictionary_Signature;

// Every bad value keeps its default; defaults are never written.
class Dictionary_ViewerPreferences : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_ViewerPreferences)
    static constexpr bool kUncheckedFactory = true;
    bool HideToolbar = false;
    bool HideMenubar = false;
    bool HideWindowUI = false;
    bool FitWindow = false;
    bool CenterWindow = false;
    bool DisplayDocTitle = false;
    std::int32_t NonFullScreenPageMode = 0; // UseNone, UseOutlines, UseThumbs, UseOC
    std::int32_t Direction = 0;             // L2R, R2L
    std::int32_t ViewArea = 1;              // MediaBox, CropBox, BleedBox, TrimBox, ArtBox
    std::int32_t ViewClip = 1;
    std::int32_t PrintArea = 1;
    std::int32_t PrintClip = 1;
    std::int32_t PrintScaling = 1; // None, AppDefault
    std::int32_t Duplex = 0;       // none, Simplex, DuplexFlipShortEdge, DuplexFlipLongEdge
    std::int32_t PickTrayByPDFSize = 0; // not given, true, false
    std::vector<std::int32_t> PrintPageRange;
    std::uint8_t NumCopies = 1;
};

class Dictionary_RequirementHandler : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_RequirementHandler)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> S;
    SwapablePtr<TextString> Script;
};

class Dictionary_Requirement : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Requirement)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> S;
    SwapablePtr<Array<SwapablePtr<Dictionary_RequirementHandler>>> RH;
};

class Dictionary_Permissions : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Permissions)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_Signature> DocMDP;
    SwapablePtr<Dictionary_Signature> UR;
    SwapablePtr<Dictionary_Signature> UR3;
};

// Counts of features that may render differently between readers.
class Dictionary_LegalAttestation : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_LegalAttestation)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Integer> JavaScriptActions, LaunchActions, URIActions, MovieActions, SoundActions,
        HideAnnotationActions, GoToRemoteActions, AlternateImages, ExternalStreams, TrueTypeFonts,
        ExternalRefXobjects, ExternalOPIdicts, NonEmbeddedFonts, DevDepGS_OP, DevDepGS_HT, DevDepGS_TR,
        DevDepGS_UCR, DevDepGS_BG, DevDepGS_FL, Annotations;
    SwapablePtr<Boolean> OptionalContent;
    SwapablePtr<String> Attestation;
};

// The three condition strings are raw bytes: PDF/A files may hold UTF-16
// text there. The identifier is required and written always.
class Dictionary_PDF_X_OutputIntent : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_PDF_X_OutputIntent)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> S;
    std::string OutputCondition;
    std::string OutputConditionIdentifier;
    std::string RegistryName;
    SwapablePtr<TextString> Info;
    SwapablePtr<Stream> DestOutputProfile;
};

class Dictionary_CollectionField : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_CollectionField)
    static constexpr bool kCheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Subtype;
    SwapablePtr<TextString> N;
    SwapablePtr<Integer> O;
    SwapablePtr<Boolean> V;
    SwapablePtr<Boolean> E;
};

// Every entry but "Type" that gives a field, ordered by key bytes.
class Dictionary_CollectionSchema : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_CollectionSchema)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    std::map<std::string, SwapablePtr<Dictionary_CollectionField>> fields;
};

// "S" and "A" in their one form each: a value or an array.
class Dictionary_CollectionSort : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_CollectionSort)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> S;
    SwapablePtr<Array<SwapablePtr<Name>>> SList;
    SwapablePtr<Boolean> A;
    SwapablePtr<Array<SwapablePtr<Boolean>>> AList;
};

class Dictionary_Collection : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Collection)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Dictionary_CollectionSchema> Schema;
    SwapablePtr<ByteString> D;
    SwapablePtr<Name> View;
    SwapablePtr<Dictionary_CollectionSort> Sort;
};

// "G" and "C" kept as read.
class Dictionary_WebCapture_CommandSettings : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_WebCapture_CommandSettings)
    static constexpr bool kUncheckedFactory = true;
    Detail::KeptEntries kept;
};

// "URL" required; "CT" defaults to the form encoding, not written as such.
class Dictionary_WebCapture_Command : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_WebCapture_Command)
    static constexpr bool kUncheckedFactory = true;
    ASCIIString URL;
    SwapablePtr<Integer> L;
    SwapablePtr<Integer> F;
    SwapablePtr<String> P;
    SwapablePtr<Stream> PStream;
    ASCIIString CT = ASCIIConvert("application/x-www-form-urlencoded");
    SwapablePtr<String> H;
    SwapablePtr<Dictionary_WebCapture_CommandSettings> S;
};

// The URL that several chains of URLs lead to: "U" required and always
// written; the chains ("C") kept as read.
class Dictionary_URL_Alias : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_URL_Alias)
    static constexpr bool kCheckedFactory = true;
    ASCIIString U;
    Detail::KeptEntries kept;
};

// One source of a web-capture content set. "AU" is a URL string or an alias
// dictionary; one that gives neither (a number, an empty string) is kept as
// read, so the copy reads back.
class Dictionary_SourceInformation : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_SourceInformation)
    ASCIIString AU;
    SwapablePtr<Dictionary_URL_Alias> Alias;
    SwapablePtr<Date> TS;
    SwapablePtr<Date> E;
    SwapablePtr<Integer> S;
    SwapablePtr<Dictionary_WebCapture_Command> C;
    Detail::KeptEntries asRead;
};

class Dictionary_WebCapture_Information : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_WebCapture_Information)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Number> V;
    SwapablePtr<Array<SwapablePtr<Dictionary_WebCapture_Command>>> C;
};

class Dictionary_URI : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_URI)
    static constexpr bool kUncheckedFactory = true;
    ASCIIString Base;
};

// One application's data in a page-piece dictionary; "Private" as read.
class Dictionary_ApplicationData : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_ApplicationData)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Date> LastModified;
    SwapablePtr<Stub> Private;
};

} // namespace Zorvane::Folian::ADP
