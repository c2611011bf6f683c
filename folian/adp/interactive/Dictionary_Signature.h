#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/values/Values.h"

// Signature values, field locks and seed values, with the signature
// references and certificate seed values they hold. Read and written back
// only: nothing here computes or verifies a signature.

namespace Zorvane::Folian::ADP {

// "Type" absent or "SigRef"; "TransformMethod" required.
class Dictionary_SignatureReference : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_SignatureReference)
    static constexpr bool kUncheckedFactory = true;
    std::string transformMethod;
    SwapablePtr<Stub> transformParams;
    SwapablePtr<Stub> data;
    SwapablePtr<Name> digestMethod;
    SwapablePtr<String> digestValue;
    std::vector<std::int64_t> digestLocation;
};

// A signature dictionary: "Type" absent or "Sig" (the constructor raises
// otherwise), written always. A single-string "Cert" is a one-element
// list, written back as a string.
class Dictionary_Signature : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Signature)
    using References = Array<SwapablePtr<Dictionary_SignatureReference>>;
    std::string filter;
    std::string subFilter;
    std::string contents;
    std::vector<std::string> cert;
    bool certIsString = false;
    std::vector<std::pair<std::int64_t, std::int64_t>> byteRange;
    SwapablePtr<References> reference;
    // Empty or exactly three.
    std::vector<std::uint32_t> changes;
    SwapablePtr<TextString> name;
    SwapablePtr<Date> signingTime;
    SwapablePtr<TextString> location;
    SwapablePtr<TextString> reason;
    SwapablePtr<TextString> contactInfo;
    SwapablePtr<Integer> R;
    SwapablePtr<Integer> V;
    SwapablePtr<Stub> propBuild;
    SwapablePtr<Integer> propAuthTime;
    SwapablePtr<Name> propAuthType;
};

class Dictionary_SignatureFieldLock : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_SignatureFieldLock)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Action;
    // "Fields", kept as read.
    Detail::KeptEntries kept;
};

class Dictionary_CertificateSeedValue : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_CertificateSeedValue)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    ASCIIString URL;
    SwapablePtr<Name> URLType;
    SwapablePtr<Integer> Ff;
};

class Dictionary_SignatureFieldSeedValue : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_SignatureFieldSeedValue)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Name> Filter;
    SwapablePtr<Number> V;
    SwapablePtr<Dictionary_CertificateSeedValue> Cert;
    SwapablePtr<Boolean> AddRevInfo;
    SwapablePtr<Integer> Ff;
    // "SubFilter", "DigestMethod", "Reasons", "MDP", "TimeStamp",
    // "LegalAttestation", kept as read.
    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP
