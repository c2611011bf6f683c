/*
 * Reads a font descriptor and its small style dictionary into members and writes them back. Most
 * entries become handles, which stay unset when the key is absent and then write nothing.
 * FontName, Flags and CharSet are plain values instead, so each needs its own rule for absence.
 * Reading and writing go through the keys one by one, so a new member needs a line in both the
 * constructor and SaveSerialize.
 */
#include "folian/adp/fonts/Dictionary_FontDescriptor.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

// Dictionary_FontDescriptor_CIDFonts_Style

Dictionary_FontDescriptor_CIDFonts_Style::Dictionary_FontDescriptor_CIDFonts_Style(Document* document,
                                                                                   const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // Panose is optional here: without it the handle is unset, and the style dictionary is written
    // without the key.
    Panose = SwapablePtr<String>(document, object->Entries.Get("Panose"), false);
}

COS::ObjectPtr Dictionary_FontDescriptor_CIDFonts_Style::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Panose", Panose);
    return result;
}

// Style dictionaries are recognised by kind alone; no key is required.
bool Dictionary_FontDescriptor_CIDFonts_Style::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_FontDescriptor

Dictionary_FontDescriptor::Dictionary_FontDescriptor(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // The "Type" check runs before any member is read.
    CheckDictionaryNameValue(document, object, "Type", std::string("FontDescriptor"), true, true);
    const COS::Dictionary& entries = object->Entries;
    // A missing FontName is tolerated and leaves the string empty.
    if (const COS::ObjectPtr name = entries.Get("FontName"))
        GetName(document, name, FontName, true);
    FontFamily = SwapablePtr<ByteString>(document, entries.Get("FontFamily"), false);
    FontStretch = SwapablePtr<Name>(document, entries.Get("FontStretch"), false);
    FontWeight = SwapablePtr<Number>(document, entries.Get("FontWeight"), false);
    // Producers leave Flags out now and then; the font code reads 0 then.
    if (const COS::ObjectPtr flags = entries.Get("Flags"))
        GetIntegerT(document, flags, Flags, true);
    FontBBox = SwapablePtr<Rectangle>(document, entries.Get("FontBBox"));
    // The metrics are handles rather than plain numbers so that an absent value differs from 0: an
    // Ascent of 0 is written back, a missing one stays missing.
    ItalicAngle = SwapablePtr<Number>(document, entries.Get("ItalicAngle"), false);
    Ascent = SwapablePtr<Number>(document, entries.Get("Ascent"), false);
    Descent = SwapablePtr<Number>(document, entries.Get("Descent"), false);
    Leading = SwapablePtr<Number>(document, entries.Get("Leading"), false);
    CapHeight = SwapablePtr<Number>(document, entries.Get("CapHeight"), false);
    XHeight = SwapablePtr<Number>(document, entries.Get("XHeight"), false);
    StemV = SwapablePtr<Number>(document, entries.Get("StemV"), false);
    StemH = SwapablePtr<Number>(document, entries.Get("StemH"), false);
    AvgWidth = SwapablePtr<Number>(document, entries.Get("AvgWidth"), false);
    MaxWidth = SwapablePtr<Number>(document, entries.Get("MaxWidth"), false);
    MissingWidth = SwapablePtr<Number>(document, entries.Get("MissingWidth"), false);
    // The three font file keys are read independently, all through the same stream type. Nothing
    // here picks one or objects to several, so code that uses them must decide which applies.
    FontFile = SwapablePtr<Stream_FontFile>(document, entries.Get("FontFile"));
    FontFile2 = SwapablePtr<Stream_FontFile>(document, entries.Get("FontFile2"));
    FontFile3 = SwapablePtr<Stream_FontFile>(document, entries.Get("FontFile3"));
    if (const COS::ObjectPtr charSet = entries.Get("CharSet"))
        GetString(document, charSet, CharSet, true);
    Style = SwapablePtr<Dictionary_FontDescriptor_CIDFonts_Style>(document, entries.Get("Style"));
    Lang = SwapablePtr<Name>(document, entries.Get("Lang"), false);
    // The values of this dictionary are descriptors themselves, so the type nests.
    FD = SwapablePtr<Dictionary<SwapablePtr<Dictionary_FontDescriptor>>>(document, entries.Get("FD"), false);
    CIDSet = SwapablePtr<Stream>(document, entries.Get("CIDSet"), false);
}

COS::ObjectPtr Dictionary_FontDescriptor::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // Type, FontName and Flags are written whether or not the source had them. A descriptor read
    // without Flags therefore gains a Flags entry of 0.
    result->Entries.Set("Type", MakeName(std::string("FontDescriptor")));
    result->Entries.Set("FontName", MakeName(FontName));
    SetObject(result, "FontFamily", FontFamily);
    SetObject(result, "FontStretch", FontStretch);
    SetObject(result, "FontWeight", FontWeight);
    result->Entries.Set("Flags", MakeInteger(Flags));
    SetObject(result, "FontBBox", FontBBox);
    SetObject(result, "ItalicAngle", ItalicAngle);
    SetObject(result, "Ascent", Ascent);
    SetObject(result, "Descent", Descent);
    SetObject(result, "Leading", Leading);
    SetObject(result, "CapHeight", CapHeight);
    SetObject(result, "XHeight", XHeight);
    SetObject(result, "StemV", StemV);
    SetObject(result, "StemH", StemH);
    SetObject(result, "AvgWidth", AvgWidth);
    SetObject(result, "MaxWidth", MaxWidth);
    SetObject(result, "MissingWidth", MissingWidth);
    SetObject(result, "FontFile", FontFile);
    SetObject(result, "FontFile2", FontFile2);
    SetObject(result, "FontFile3", FontFile3);
    // CharSet has no handle to record its presence, so emptiness stands for absence; an empty
    // string in the source is not written back.
    if (!CharSet.empty())
        result->Entries.Set("CharSet", MakeStringObject(CharSet));
    // Style, FD and CIDSet go through handles like the metrics, so a descriptor without them gains
    // no such keys.
    SetObject(result, "Style", Style);
    SetObject(result, "Lang", Lang);
    SetObject(result, "FD", FD);
    SetObject(result, "CIDSet", CIDSet);
    return result;
}

// The test is stricter than the one for the style dictionary: being a dictionary is not enough,
// the "Type" name must match as well.
bool Dictionary_FontDescriptor::Accepts(Document* document, const COS::Object& object)
{
    return Detail::HasTypeName(document, object, "FontDescriptor");
}

} // namespace Zorvane::Folian::ADP
