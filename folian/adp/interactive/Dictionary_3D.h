#pragma once

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Values.h"

// The 3D artwork's dictionaries: references, activation, views with their
// projection, background, render mode and lighting, and the external data
// of markup on 3D annotations. Nothing is rendered; no name is checked
// against a vocabulary and no value gets a default.

namespace Zorvane::Folian::ADP {

class ColorSpace;

// Its handle takes a reference only when it resolves to a dictionary.
class Dictionary_3D_Reference : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_3D_Reference)
    static constexpr bool kCheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Stream> _3DD;
};

class Dictionary_3D_Activation : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_3D_Activation)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> A;
    SwapablePtr<Name> AIS;
    SwapablePtr<Name> D;
    SwapablePtr<Name> DIS;
    SwapablePtr<Boolean> TB;
    SwapablePtr<Boolean> NP;
};

class Dictionary_Projection : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Projection)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Subtype;
    SwapablePtr<Name> CS;
    SwapablePtr<Number> F;
    SwapablePtr<Number> N;
    SwapablePtr<Number> FOV;
    // "PS" is a number or a name; at most one is set.
    SwapablePtr<Number> PSNumber;
    SwapablePtr<Name> PSName;
    SwapablePtr<Number> OS;
    SwapablePtr<Name> OB;
};

class Dictionary_3D_Background : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_3D_Background)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Subtype;
    SwapablePtr<ColorSpace> CS;
    SwapablePtr<Stub> C;
    SwapablePtr<Boolean> EA;
};

// "AC" is not kept.
class Dictionary_RenderMode : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_RenderMode)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Subtype;
    SwapablePtr<Name> FC;
    SwapablePtr<Number> O;
    SwapablePtr<Number> CV;
};

class Dictionary_3D_LightingScheme : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_3D_LightingScheme)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Subtype;
};

// A view; its handle's check flag decides whether a reference is tested
// (a dictionary) or shared unseen. "C2W", "SA" and "NA" are kept as read.
class Dictionary_3D_View : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_3D_View)
    SwapablePtr<Name> Type;
    SwapablePtr<String> XN;
    SwapablePtr<String> IN;
    SwapablePtr<Name> MS;
    SwapablePtr<String> U3DPath;
    SwapablePtr<Number> CO;
    SwapablePtr<Dictionary_Projection> P;
    SwapablePtr<Stream> O;
    SwapablePtr<Dictionary_3D_Background> BG;
    SwapablePtr<Dictionary_RenderMode> RM;
    SwapablePtr<Dictionary_3D_LightingScheme> LS;
    SwapablePtr<Boolean> NR;
    Detail::KeptEntries kept;
};

class Dictionary_3D_AnnotationsMarkupExternalData : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_3D_AnnotationsMarkupExternalData)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Subtype;
    SwapablePtr<String> _3DA;
    SwapablePtr<Dictionary_3D_View> _3DV;
    SwapablePtr<ByteString> MD5;
};

} // namespace Zorvane::Folian::ADP
