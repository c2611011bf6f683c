#pragma once

#include <string>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/values/Values.h"

// File specifications and what they carry: embedded files with their
// parameters, related files, Mac OS file information, slideshows. Only
// the dictionary form of a file specification is a class: a plain string
// gives no handle, and callers that take one keep it themselves. Nothing
// here opens, extracts or launches a file.

namespace Zorvane::Folian::ADP {

// An embedded file stream: its bytes, "Subtype" and "Params".
class Dictionary_EmbeddedFileParameter;
class Stream_File : public StreamBase {
    PLOTMERE_TABLE_CLASS(Stream_File)
    SwapablePtr<Name> subtype;
    SwapablePtr<Dictionary_EmbeddedFileParameter> params;
};

// The "Params" of an embedded file.
class Dictionary_MacOS_FileInformation;
class Dictionary_EmbeddedFileParameter : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_EmbeddedFileParameter)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Integer> size;
    SwapablePtr<Date> creationDate;
    SwapablePtr<Date> modDate;
    SwapablePtr<Dictionary_MacOS_FileInformation> macInfo;
    SwapablePtr<String> checkSum;
};

class Dictionary_MacOS_FileInformation : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MacOS_FileInformation)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Integer> subtype;
    SwapablePtr<Integer> creator;
    SwapablePtr<Stream> resFork;
};

// One embedded file stream per platform file name ("EF").
class Dictionary_EmbeddedFileStreams : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_EmbeddedFileStreams)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Stream_File> F;
    SwapablePtr<Stream_File> UF;
    SwapablePtr<Stream_File> DOS;
    SwapablePtr<Stream_File> Mac;
    SwapablePtr<Stream_File> Unix;
};

// Related files ("RF"): per platform key, names and embedded file streams
// in any order; an element that is neither keeps its place, empty.
class Dictionary_RelatedFiles : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_RelatedFiles)
    static constexpr bool kUncheckedFactory = true;
    using Files = Array2<SwapablePtr<String>, SwapablePtr<Stream_File>>;
    SwapablePtr<Files> F;
    SwapablePtr<Files> UF;
    SwapablePtr<Files> DOS;
    SwapablePtr<Files> Mac;
    SwapablePtr<Files> Unix;
};

// A file specification dictionary: "Type" absent, "Filespec", "F" or
// "FileSpec" (written as "Filespec"). "CI" and unknown keys are dropped.
class Dictionary_FileSpecification : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_FileSpecification)
    std::string fileSystem;
    std::string fileName;
    Quelm::WString unicodeFileName;
    std::string dosFileName;
    std::string macFileName;
    std::string unixFileName;
    // Both only from an array of exactly two strings.
    std::string id[2];
    bool isVolatile = false;
    SwapablePtr<Dictionary_EmbeddedFileStreams> embeddedFiles;
    SwapablePtr<Dictionary_RelatedFiles> relatedFiles;
    Quelm::WString description;
};

// An alternate presentation's slideshow; its "Resources" is not kept.
class Dictionary_Slideshow : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Slideshow)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Subtype;
    SwapablePtr<ByteString> StartResource;
};

} // namespace Zorvane::Folian::ADP
