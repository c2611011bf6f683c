/*
 * Converts marked-content, compatibility and unrecognised operators between the generic COS form
 * and typed classes. MP and BMC carry a tag only and share ReadTag; DP and BDC add a property list
 * and share a pair of read and write templates. Property values and kept operands are held through
 * shared pointers, so they are copied into new objects on reading, cloning and writing. This keeps
 * a change to one operator from showing up in another.
 */
#include "folian/adp/content/MarkedContentOperators.h"

#include "folian/adp/content/ContentChecks.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

namespace {

// The numbers reported by each check of ReadPropertyList. The constructors fill this by position,
// so the order of the members must not change.
struct Lines {
    int keyword, count, version, tag, properties;
};

// Returns the tag so that constructors can call it from their initialiser list; all checks run
// before the field is set.
std::string ReadTag(const COS::Content::Operator& op, const char* keyword, const char* function, int keywordLine,
                    int countLine, int operandLine)
{
    CheckKeyword(op, keyword, function, keywordLine);
    CheckCount(op, 1, function, countLine);
    return GetName(op, 0, function, operandLine);
}

template <class T>
void ReadPropertyList(T& self, const COS::Content::Operator& op, const char* keyword, const char* function, Lines lines,
                      std::int32_t minorVersion, bool strict)
{
    CheckKeyword(op, keyword, function, lines.keyword);
    CheckCount(op, 2, function, lines.count);
    // The version gate applies only in strict mode and comes before the operand kinds are looked
    // at, so an old version is reported even if the tag is also wrong.
    if (strict && minorVersion < 2)
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, function, lines.version);
    self.tag = GetName(op, 0, function, lines.tag);
    const COS::ObjectPtr& second = op.Operands[1];
    // The list is either an inline dictionary or the name of a resource. Only one of properties
    // and propertiesName gets filled, and any other kind, or null, raises.
    if (second && second->IsDictionary()) {
        for (const COS::Dictionary::Entry& entry : second->Entries)
            self.properties[entry.Key] = std::make_shared<COS::Object>(*entry.Value);
    } else if (second && second->IsName()) {
        self.propertiesName = second->Text;
    } else {
        Raise(ERR_PDF_SYNTAX, function, lines.properties);
    }
}

PropertyMap CopyProperties(const PropertyMap& source)
{
    // Copying the map alone would copy the pointers and leave both maps with the same value
    // objects.
    PropertyMap copy;
    for (const auto& [key, value] : source)
        copy.emplace(key, std::make_shared<COS::Object>(*value));
    return copy;
}

template <class T>
void WritePropertyList(const T& self, COS::Content::Operator& target, const char* keyword)
{
    Reset(target, keyword);
    PutName(target, self.tag);
    // The name decides the form: if it is set, properties is ignored. With both empty, an empty
    // dictionary is written, so the operator still has its two operands.
    if (!self.propertiesName.empty()) {
        PutName(target, self.propertiesName);
        return;
    }
    auto dictionary = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    dictionary->Entries.Reserve(self.properties.size());
    for (const auto& [key, value] : self.properties)
        dictionary->Entries.Set(key, std::make_shared<COS::Object>(*value));
    target.Operands.push_back(std::move(dictionary));
}

} // namespace

Operator_MP::Operator_MP(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType), tag(ReadTag(op, "MP", PLOTMERE_FN(Operator_MP), 2927, 2931, 2937))
{
}
void Operator_MP::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "MP");
    PutName(target, tag);
}

Operator_BMC::Operator_BMC(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType), tag(ReadTag(op, "BMC", PLOTMERE_FN(Operator_BMC), 3026, 3030, 3036))
{
}
void Operator_BMC::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "BMC");
    PutName(target, tag);
}

Operator_DP::Operator_DP(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict) : Operator(kType)
{
    ReadPropertyList(*this, op, "DP", PLOTMERE_FN(Operator_DP), {2958, 2962, 2966, 2972, 2989}, minorVersion, strict);
}
// Written out because the default copy would share the property values with the source. A field
// added to the class must be added here too, and the same goes for BDC.
Operator_DP::Operator_DP(const Operator_DP& other)
    : Operator(other), tag(other.tag), properties(CopyProperties(other.properties)), propertiesName(other.propertiesName)
{
}
void Operator_DP::SaveSerialize(COS::Content::Operator& target) const { WritePropertyList(*this, target, "DP"); }

Operator_BDC::Operator_BDC(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict) : Operator(kType)
{
    ReadPropertyList(*this, op, "BDC", PLOTMERE_FN(Operator_BDC), {3057, 3061, 3065, 3071, 3088}, minorVersion, strict);
}
Operator_BDC::Operator_BDC(const Operator_BDC& other)
    : Operator(other), tag(other.tag), properties(CopyProperties(other.properties)), propertiesName(other.propertiesName)
{
}
void Operator_BDC::SaveSerialize(COS::Content::Operator& target) const { WritePropertyList(*this, target, "BDC"); }

// These operators take no operands, so the macro is given just a keyword and the numbers for two
// checks.
PLOTMERE_BARE_OPERATOR_CTOR(Operator_EMC, "EMC", 3125, 3129)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_BX, "BX", 3147, 3151)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_EX, "EX", 3169, 3173)

Operator_Undocumented::Operator_Undocumented(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType), keyword(op.Keyword)
{
    // Neither keyword nor operand count is checked, as this class keeps whatever it is given. Null
    // operands stay null, so the others hold their positions.
    operands.reserve(op.Operands.size());
    for (const COS::ObjectPtr& operand : op.Operands)
        operands.push_back(operand ? std::make_shared<COS::Object>(*operand) : COS::ObjectPtr());
}
Operator_Undocumented::Operator_Undocumented(const Operator_Undocumented& other) : Operator(other), keyword(other.keyword)
{
    operands.reserve(other.operands.size());
    for (const COS::ObjectPtr& operand : other.operands)
        operands.push_back(operand ? std::make_shared<COS::Object>(*operand) : COS::ObjectPtr());
}
void Operator_Undocumented::SaveSerialize(COS::Content::Operator& target) const
{
    // The keyword comes from the field, not from a constant, and operands left in the target are
    // cleared before the copies go in.
    target.Keyword = keyword;
    target.Operands.clear();
    target.Operands.reserve(operands.size());
    for (const COS::ObjectPtr& operand : operands)
        target.Operands.push_back(operand ? std::make_shared<COS::Object>(*operand) : COS::ObjectPtr());
}
} // namespace Zorvane::Folian::ADP::Content
