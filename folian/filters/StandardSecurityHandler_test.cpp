/*
 * Tests a password-based PDF security handler against fixed encryption dictionaries with known
 * keys. Most cases take one of these dictionaries, change an entry or an argument of
 * OnDocumentOpen, and open it. They then expect either the known file key or an error frame with
 * an exact code, function and line. After an open the tests go on to crypt filter lengths and to
 * reusing the opened dictionary in OnDocumentCreate. The key algorithms are also called directly,
 * without a handler.
 */
#include "folian/filters/StandardSecurityHandler.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/testing/EncryptedFixtures.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::FromHex;
using Testing::ParseObject;

// Function names as the error frames carry them. RaisesFrame gets them together with an error code
// and a line number, so a renamed function or a renumbered frame fails these tests.
constexpr const char* kOpen = "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen";
constexpr const char* kGetKey = "Zorvane::Folian::COS::StandardSecurityHandler::GetEncryptionKey";
constexpr const char* kConstructor = "Zorvane::Folian::COS::StandardSecurityHandler::StandardSecurityHandler";

// Dictionaries that qpdf 11 wrote for one document with the user password
// "user" and the owner password "owner", with the keys qpdf showed for them.
const std::string kFirstID = FromHex("0123456789abcdef0123456789abcdef");
// The passwords, the document ID and P stay the same in all four dictionaries, so differences
// between their keys come from the revision, the key length and EncryptMetadata alone.
const char* const kR2 = "<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4"
                        " /O <94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f>"
                        " /U <80fc3da3cb96a4ce9b8e9e6e4b1714fbc10e41c2cfbfb235edef6bec4c4a6630> >>";
// Ten hex digits are 5 bytes, the 40 bits that Length asks for.
const char* const kR2Key = "c65fb88361";
const char* const kR3 = "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4"
                        " /O <0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671>"
                        " /U <bb5a1876ea714b9f85467bc7af435b7a0122456a91bae5134273a6db134c87c4> >>";
const char* const kR3Key = "7804df64eb2d3c077e4fef62f2550c94";
const char* const kR4Aes = "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >>"
                           " /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /StmF /StdCF /StrF /StdCF"
                           " /O <0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671>"
                           " /U <bb5a1876ea714b9f85467bc7af435b7a0122456a91bae5134273a6db134c87c4> >>";
// This dictionary has the O, U, P and key length of kR3, and so the same file key. The AESV2
// filter changes how strings and streams are encrypted, not how the file key is derived.
const char* const kR4AesKey = kR3Key;
// O equals that of kR3 because it depends on the passwords and not on EncryptMetadata. With
// EncryptMetadata false, four FF bytes are added to the key hash, so both the key and U differ.
const char* const kR4Clear = "<< /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >>"
                             " /EncryptMetadata false /Filter /Standard /V 4 /R 4 /Length 128 /P -4"
                             " /StmF /StdCF /StrF /StdCF"
                             " /O <0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671>"
                             " /U <fdba046123ff5432880f2c66c6d776c60122456a91bae5134273a6db134c87c4> >>";
const char* const kR4ClearKey = "9eee2f0c36fbef87c947af22c04e3223";

using Edits = std::vector<std::pair<std::string, std::string>>;

// The dictionary with entries replaced (an empty value removes the key).
ObjectPtr Edit(const char* base, const Edits& edits = {})
{
    // The base is text and is parsed again on each call, so the edits of one case do not reach
    // another.
    ObjectPtr dictionary = ParseObject(base);
    for (const auto& [key, value] : edits) {
        // Values are written in PDF syntax, so the spelling chooses the type: "/Other" is a name,
        // "(3)" a string and "5" a number. A value replaces the whole entry: a new CF also drops
        // the Length inside the old crypt filter.
        if (value.empty())
            dictionary->Entries.Erase(key);
        else
            dictionary->Entries.Set(key, ParseObject(value));
    }
    return dictionary;
}

// The string starts out empty, so an empty result means that the handler supplied no key. The
// refusal tests rely on this.
std::string KeyOf(const StandardSecurityHandler& handler)
{
    std::string key;
    handler.GetDefaultEncryptionKey(key);
    return key;
}

TEST(StandardSecurityHandlerTest, ConstructorRefusesLongPasswordsAndControlBytes)
{
    // Two checks are told apart by their lines: 537 for a password over 32 bytes and 544 for a
    // byte that is not allowed.
    const struct {
        const char* name;
        std::string password;
        int line;
        // Expected first data field. It is the length for a password that is too long, and the
        // position counted from 1 for a refused byte: the line feed in "ab\ncd" has index 2 and is
        // reported as 3.
        const char* data1;
    } refused[] = {
        {"33 bytes", std::string(33, 'a'), 537, "33"},
        {"a line feed, reported by its position", std::string("ab\ncd"), 544, "3"},
        {"a NUL first", std::string("\0x", 2), 544, "1"},
        {"DEL", std::string("pass\x7f"), 544, "5"},
        {"0x9F", std::string("\x9f"), 544, "1"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Quelm::Errors errors;
        EXPECT_TRUE(RaisesFrame([&] { StandardSecurityHandler handler(c.password); }, "Folian::ERR_WRONG_PARAM",
                                kConstructor, c.line, &errors));
        // An ASSERT, because calling back() on an empty list is undefined.
        ASSERT_FALSE(errors.empty());
        // The expected text is widened one char at a time, which is enough because it holds ASCII
        // digits only.
        EXPECT_EQ(errors.back().Data1, Quelm::WString(c.data1, c.data1 + std::char_traits<char>::length(c.data1)));
        EXPECT_TRUE(errors.back().Data2.empty());
    }
    // These passwords sit on the borders of what is refused: no bytes, exactly 32 bytes, and 0xA0,
    // space and ~, which lie next to 0x9F, the control bytes and DEL.
    for (const std::string& accepted : {std::string(), std::string(32, 'a'), std::string("\xa0\xff ~")}) {
        SCOPED_TRACE(accepted.size());
        EXPECT_NO_THROW(StandardSecurityHandler handler(accepted));
    }
}

// Both passwords must lead to one key. The owner password recovers the user password from O, and
// the file key is then derived from that user password.
TEST(StandardSecurityHandlerTest, OpensWithTheUserOrTheOwnerPassword)
{
    const struct {
        const char* name;
        ObjectPtr encrypt;
        // The minor PDF version, 4 for 1.4. It decides which entries are read: SubFilter from 1.3
        // on and EncryptMetadata from 1.5 on, so wrong types in older documents do no harm.
        int minor;
        // V reaches the handler as an argument, and the tests leave the dictionary's own V alone.
        // The case with V 0 still has /V 1 in its dictionary.
        std::uint8_t v;
        std::string password;
        // Where Length is missing, the key is still expected at 128 bits, also for V 2, for which
        // the PDF standard gives 40 bits as the default.
        const char* key;
        bool encryptsMetadata;
    } cases[] = {
        {"R 2, user", Edit(kR2), 4, 1, "user", kR2Key, true},
        {"R 2, owner", Edit(kR2), 4, 1, "owner", kR2Key, true},
        {"R 2 with V 0", Edit(kR2), 4, 0, "user", kR2Key, true},
        {"R 3, user", Edit(kR3), 4, 2, "user", kR3Key, true},
        {"R 3, owner (50 re-hashes of the owner key)", Edit(kR3), 4, 2, "owner", kR3Key, true},
        {"R 4 AES, user", Edit(kR4Aes), 6, 4, "user", kR4AesKey, true},
        {"R 4 AES, owner", Edit(kR4Aes), 6, 4, "owner", kR4AesKey, true},
        {"R 4, metadata in the clear, user", Edit(kR4Clear), 6, 4, "user", kR4ClearKey, false},
        {"R 4, metadata in the clear, owner", Edit(kR4Clear), 6, 4, "owner", kR4ClearKey, false},
        {"V 4 without Length: the AESV2 filter's 16 bytes", Edit(kR4Aes, {{"Length", ""}}), 6, 4, "user",
         kR4AesKey, true},
        {"V 4 without any Length: AESV2 is 128-bit",
         Edit(kR4Aes, {{"Length", ""}, {"CF", "<< /StdCF << /CFM /AESV2 >> >>"}}), 6, 4, "owner", kR4AesKey, true},
        {"V 4 without any Length, V2 filter: found at 128 bits",
         Edit(kR4Aes, {{"Length", ""}, {"CF", "<< /StdCF << /CFM /V2 >> >>"}}), 6, 4, "user", kR4AesKey, true},
        {"V 2 without Length: found at 128 bits", Edit(kR3, {{"Length", ""}}), 4, 2, "owner", kR3Key, true},
        {"P spelled unsigned", Edit(kR3, {{"P", "4294967292"}}), 4, 2, "user", kR3Key, true},
        {"SubFilter not read before 1.3", Edit(kR3, {{"SubFilter", "5"}}), 2, 2, "user", kR3Key, true},
        {"EncryptMetadata not read before 1.5", Edit(kR3, {{"EncryptMetadata", "0"}}), 4, 2, "user", kR3Key, true},
        {"no R: any password, key as for R 2", Edit(kR2, {{"R", ""}}), 4, 1, "user", kR2Key, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandardSecurityHandler handler(c.password);
        // Both ID arguments get the same bytes here. Later tests leave the second one empty and
        // still get the same R 4 key.
        handler.OnDocumentOpen(*c.encrypt, c.minor, kFirstID, kFirstID, c.v);
        EXPECT_EQ(KeyOf(handler), FromHex(c.key));
        // The handler reports bits: the 5-byte key gives 40 and the 16-byte keys give 128.
        EXPECT_EQ(handler.GetKeyLength(), FromHex(c.key).size() * 8);
        EXPECT_EQ(handler.EncryptsMetadata(), c.encryptsMetadata);
        // This holds for the unsigned spelling of P too: 4294967292 is 2^32 - 4, the same 32 bits
        // as -4.
        EXPECT_EQ(handler.GetPermissions(), -4);
    }
}

// Without R the password is not compared with U, so a wrong one opens the document and merely
// yields a different key. The same password given for a dictionary with R 2 would raise the wrong
// password error.
TEST(StandardSecurityHandlerTest, NoRevisionAcceptsAnyPassword)
{
    StandardSecurityHandler handler("not the password");
    handler.OnDocumentOpen(*Edit(kR2, {{"R", ""}}), 4, kFirstID, kFirstID, 1);
    // The length does not depend on the password: 40 bits are 5 bytes here as well.
    EXPECT_EQ(KeyOf(handler).size(), 5u);
    EXPECT_NE(KeyOf(handler), FromHex(kR2Key));
}

// The password is "user", which fits the base dictionaries, so a refusal comes from the edited
// entry, the version or V. Where a case has two faults, the expected line also fixes which check
// runs first.
TEST(StandardSecurityHandlerTest, RefusesBadDictionariesWithTheirFrames)
{
    const struct {
        const char* name;
        ObjectPtr encrypt;
        int minor;
        std::uint8_t v;
        const char* code;
        // Several cases share a line because one check covers them. At 788, Length 44 is not a
        // multiple of 8, 136 is above 128 and 32 is below 40.
        int line;
    } cases[] = {
        {"no Filter", Edit(kR3, {{"Filter", ""}}), 4, 2, "Folian::ERR_PDF_STRUCTURE", 762},
        {"Filter not a name", Edit(kR3, {{"Filter", "(Standard)"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 752},
        {"Filter an empty name", Edit(kR3, {{"Filter", "/"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 757},
        {"SubFilter not a name in 1.3", Edit(kR3, {{"SubFilter", "5"}}), 3, 2, "Folian::ERR_PDF_SYNTAX", 771},
        {"Length not a number", Edit(kR3, {{"Length", "/L"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 783},
        {"Length 44", Edit(kR3, {{"Length", "44"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 788},
        {"Length 136", Edit(kR3, {{"Length", "136"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 788},
        {"Length 32", Edit(kR3, {{"Length", "32"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 788},
        {"a bad Length comes before another handler",
         Edit(kR3, {{"Filter", "/Other"}, {"Length", "44"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 788},
        {"another handler with a SubFilter in 1.6",
         Edit(kR3, {{"Filter", "/Other"}, {"SubFilter", "/adbe.x"}}), 6, 2, "Folian::ERR_PDF_INCOMPATIBLE_SEC_HANDLER",
         915},
        {"the same in 1.2", Edit(kR3, {{"Filter", "/Other"}, {"SubFilter", "/adbe.x"}}), 2, 2,
         "Folian::ERR_PDF_INCOMPATIBLE_SEC_HANDLER", 911},
        {"another handler", Edit(kR3, {{"Filter", "/Other"}}), 6, 2, "Folian::ERR_PDF_INCOMPATIBLE_SEC_HANDLER", 911},
        {"R not a number", Edit(kR3, {{"R", "(3)"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 829},
        {"R 1", Edit(kR3, {{"R", "1"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 834},
        {"R 5 (AES-256) is not supported", Edit(kR3, {{"R", "5"}}), 7, 5, "Folian::ERR_PDF_SYNTAX", 834},
        {"R 6 (AES-256) is not supported", Edit(kR3, {{"R", "6"}}), 7, 5, "Folian::ERR_PDF_SYNTAX", 834},
        {"no O", Edit(kR3, {{"O", ""}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 839},
        {"O not a string", Edit(kR3, {{"O", "/O"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 842},
        {"O of 31 bytes", Edit(kR3, {{"O", "(" + std::string(31, 'o') + ")"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 846},
        {"no U", Edit(kR3, {{"U", ""}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 851},
        {"U not a string", Edit(kR3, {{"U", "7"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 854},
        {"U of 33 bytes", Edit(kR3, {{"U", "(" + std::string(33, 'u') + ")"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 858},
        {"P not a number", Edit(kR3, {{"P", "(-4)"}}), 4, 2, "Folian::ERR_PDF_SYNTAX", 866},
        {"EncryptMetadata not a boolean in 1.5", Edit(kR4Clear, {{"EncryptMetadata", "0"}}), 5, 4,
         "Folian::ERR_PDF_SYNTAX", 877},
        {"R 3 with V 4", Edit(kR3), 4, 4, "Folian::ERR_PDF_SYNTAX", 886},
        {"R 4 with V 2", Edit(kR4Aes), 6, 2, "Folian::ERR_PDF_SYNTAX", 886},
        {"R 2 with V 2", Edit(kR2), 4, 2, "Folian::ERR_PDF_SYNTAX", 886},
        // EncryptMetadata is not read below 1.5, so the key lacks the FF
        // bytes the writer hashed and U does not match.
        {"EncryptMetadata false in a 1.4 document", Edit(kR4Clear), 4, 4, "Folian::ERR_PDF_WRONG_PASSWORD", 904},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandardSecurityHandler handler("user");
        EXPECT_TRUE(RaisesFrame([&] { handler.OnDocumentOpen(*c.encrypt, c.minor, kFirstID, {}, c.v); }, c.code,
                                kOpen, c.line));
        // A refused open must leave the handler without a file key, whichever check stopped it.
        EXPECT_TRUE(KeyOf(handler).empty());
    }
}

// The dictionary of kR3 says /V 2 while the call passes 4. Data1 must therefore show R from the
// dictionary, and Data2 the V that was passed in.
TEST(StandardSecurityHandlerTest, PairingErrorNamesRAndV)
{
    StandardSecurityHandler handler("user");
    Quelm::Errors errors;
    EXPECT_TRUE(RaisesFrame([&] { handler.OnDocumentOpen(*Edit(kR3), 4, kFirstID, {}, 4); }, "Folian::ERR_PDF_SYNTAX",
                            kOpen, 886, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().Data1, u"3");
    EXPECT_EQ(errors.back().Data2, u"4");
}

// The wrong passwords include near misses: "User" differs from the right one only in case, and
// "owner!" only by a byte at the end. An empty password is tried like the others and fails in the
// same way.
TEST(StandardSecurityHandlerTest, WrongPasswordFailsWithoutData)
{
    const struct {
        const char* name;
        const char* encrypt;
        int minor;
        std::uint8_t v;
        std::string password;
    } cases[] = {
        {"R 2", kR2, 4, 1, "wrong"},
        {"R 3", kR3, 4, 2, "wrong"},
        {"R 3, empty password", kR3, 4, 2, ""},
        {"R 4", kR4Aes, 6, 4, "User"},
        {"R 4, the password and one more byte", kR4Clear, 6, 4, "owner!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandardSecurityHandler handler(c.password);
        Quelm::Errors errors;
        EXPECT_TRUE(RaisesFrame([&] { handler.OnDocumentOpen(*Edit(c.encrypt), c.minor, kFirstID, {}, c.v); },
                                "Folian::ERR_PDF_WRONG_PASSWORD", kOpen, 904, &errors));
        ASSERT_FALSE(errors.empty());
        const Quelm::Error& frame = errors.back();
        // All four data fields must be empty, so the frame repeats nothing of the password that
        // was tried.
        EXPECT_TRUE(frame.Data1.empty() && frame.Data2.empty() && frame.Data3.empty() && frame.Data4.empty());
        EXPECT_TRUE(KeyOf(handler).empty());
    }
}

// Length in a crypt filter counts bytes, while Length in the encryption dictionary counts bits.
// The opened document has a 16-byte key, so 16 is accepted and 128 is out of range.
TEST(StandardSecurityHandlerTest, CryptFilterLengthIsCheckedAgainstTheFileKey)
{
    StandardSecurityHandler handler("user");
    // All cases below share this one opened handler, so a refused filter must not spoil the key
    // for the cases that follow.
    handler.OnDocumentOpen(*Edit(kR4Aes), 6, kFirstID, {}, 4);
    const struct {
        const char* name;
        const char* filter;
        const char* code; // null: the file key comes out
        // The order of checks shows in the lines: type at 936, range at 941, and agreement with
        // the file key at 952. A Length of 5 passes the first two, being a valid 40-bit size, and
        // fails only the last.
        int line;
    } cases[] = {
        {"no Length", "<< /CFM /AESV2 >>", nullptr, 0},
        {"16 bytes", "<< /CFM /AESV2 /Length 16 >>", nullptr, 0},
        {"in bits", "<< /CFM /AESV2 /Length 128 >>", "Folian::ERR_PDF_SYNTAX", 941},
        {"4 bytes", "<< /CFM /V2 /Length 4 >>", "Folian::ERR_PDF_SYNTAX", 941},
        {"not a number", "<< /CFM /V2 /Length /L >>", "Folian::ERR_PDF_SYNTAX", 936},
        {"5 bytes on a 16-byte key", "<< /CFM /V2 /Length 5 >>", "Folian::ERR_NOT_IMPLEMENTED", 952},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key;
        if (c.code) {
            EXPECT_TRUE(RaisesFrame([&] { handler.GetEncryptionKey(*ParseObject(c.filter), key); }, c.code, kGetKey,
                                    c.line));
        } else {
            handler.GetEncryptionKey(*ParseObject(c.filter), key);
            EXPECT_EQ(key, FromHex(kR4AesKey));
        }
    }
}

// The handler never opens a document here. A filter with the method None is expected to be refused
// all the same, with this frame.
TEST(StandardSecurityHandlerTest, CryptFiltersWithoutMethodAreRefused)
{
    StandardSecurityHandler handler("user");
    Object object(std::string("data"), false);
    EXPECT_TRUE(RaisesFrame([&] { handler.Decrypt(*ParseObject("<< /CFM /None >>"), object, ObjID(1, 0)); },
                            "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::COS::StandardSecurityHandler::Decrypt", 959));
}

// The handler can hand out an encryption dictionary only by copying the one it opened, and only
// for the same minor version and the same first ID. The ID is hashed into the file key, so the
// copied O and U would not fit a document with another ID.
TEST(StandardSecurityHandlerTest, OnDocumentCreateReusesOnlyTheOpenedDictionary)
{
    constexpr const char* kCreate = "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentCreate";
    constexpr const char* kRefused = "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION";
    StandardSecurityHandler handler("user");
    Object out;
    // Nothing has been opened yet, so there is no dictionary to copy.
    EXPECT_TRUE(RaisesFrame([&] { handler.OnDocumentCreate(out, 4, kFirstID); }, kRefused, kCreate, 565));

    const ObjectPtr encrypt = Edit(kR3);
    handler.OnDocumentOpen(*encrypt, 4, kFirstID, {}, 2);
    // Each of the next two calls changes one condition only, first the version from 4 to 5 and
    // then the ID, so either mismatch must be enough for a refusal.
    EXPECT_TRUE(RaisesFrame([&] { handler.OnDocumentCreate(out, 5, kFirstID); }, kRefused, kCreate, 565));
    EXPECT_TRUE(RaisesFrame([&] { handler.OnDocumentCreate(out, 4, "other id"); }, kRefused, kCreate, 565));

    handler.OnDocumentCreate(out, 4, kFirstID);
    EXPECT_TRUE(out == *encrypt);
    // A deep copy: changing it leaves the next copy alone.
    out.Entries.Erase("O");
    Object again;
    handler.OnDocumentCreate(again, 4, kFirstID);
    // O was erased from the first copy, so equality here shows that neither the handler's
    // dictionary nor the one passed to OnDocumentOpen shares its entries.
    EXPECT_TRUE(again == *encrypt);
}

// OnDocumentOpen refuses the lengths 44 and 136 as syntax errors before it derives a key. Called
// directly, the algorithms must check for themselves, and they report a wrong parameter instead.
TEST(StandardSecurityHandlerTest, AlgorithmsRefuseKeyLengthsTheyCannotUse)
{
    std::string key;
    // O and U have their proper 32 bytes, so the key length is the only thing wrong with these
    // calls.
    const std::string o(32, 'o'), u(32, 'u');
    EXPECT_TRUE(RaisesFrame([&] { Encrypt_Algorithm_3_2("", kFirstID, 44, 3, o, -4, true); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Encrypt_Algorithm_3_2", 50));
    EXPECT_TRUE(RaisesFrame([&] { Encrypt_Algorithm_3_7("", kFirstID, 136, 3, o, u, -4, true, key); },
                            "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::Encrypt_Algorithm_3_7", 300));
}

} // namespace
} // namespace Zorvane::Folian::COS
