#include "folian/filters/StandardSecurityHandler.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/Md5.h"
#include "folian/filters/ObjectDecryption.h"
#include "folian/filters/Rc4.h"
#include "folian/filters/testing/EncryptedFixtures.h"
#include "folian/filters/testing/ToolFixtures.h"
#include "quelm/Text.h"

// The handler against qpdf: fixtures encrypted by qpdf at test time, and the
// encrypted files of the corpus. qpdf's --show-encryption-key is the oracle
// for the file key, its decrypted copies (qpdf --decrypt) for the decrypted
// objects, and its own decryption of the file for the raw stream data.
namespace Zorvane::Folian::COS {
namespace {

namespace fs = std::filesystem;
using Folian::Testing::RaisesFrame;
using namespace Testing;

constexpr const char* kQpdfOpen = "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen";

struct Variant {
    const char* name;
    std::string qpdfArgs;
    std::string firstID; // empty: the source's 16 bytes
    bool encryptsMetadata;
};

const Variant kVariants[] = {
    {"RC4 40-bit (R 2)", "40", "", true},
    {"RC4 128-bit (R 3)", "128 --use-aes=n", "", true},
    {"RC4 128-bit crypt filter, metadata in the clear (R 4)", "128 --use-aes=n --cleartext-metadata", "", false},
    {"AES-128 (R 4)", "128 --use-aes=y", "", true},
    {"AES-128, metadata in the clear", "128 --use-aes=y --cleartext-metadata", "", false},
    {"RC4 128-bit, 7-byte first ID", "128 --use-aes=n", std::string("\x01\x23\x45\x67\x89\xab\xcd", 7), true},
    {"AES-128, 32-byte first ID", "128 --use-aes=y", std::string(32, '\x5c'), true},
};

struct Fixture {
    std::string encrypted;
    std::string decrypted;
    EncryptionInfo info;
    std::string error; // why it could not be made
};

// One folder per test process, since CTest may run these tests side by
// side; it goes when the process ends.
fs::path FixtureFolder()
{
    static const struct Folder {
        fs::path path = fs::path(PLOTMERE_BINARY_DIR) / "testdata" / "security" / std::to_string(getpid());
        Folder() { fs::create_directories(path); }
        ~Folder()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

Fixture MakeFixture(const std::string& name, const std::string& qpdfArgs, const std::string& firstID)
{
    Fixture f;
    const fs::path folder = FixtureFolder();
    const fs::path source = folder / (name + "-source.pdf");
    f.encrypted = (folder / (name + ".pdf")).string();
    f.decrypted = (folder / (name + "-decrypted.pdf")).string();
    WriteFile(source, MakeSourcePdf(firstID));
    std::string output;
    if (!RunCommand("qpdf --allow-weak-crypto --object-streams=disable --encrypt user owner " + qpdfArgs + " -- " +
                        ShellQuote(source.string()) + " " + ShellQuote(f.encrypted),
                    output) ||
        !RunCommand("qpdf --password=user --decrypt --object-streams=disable " + ShellQuote(f.encrypted) + " " +
                        ShellQuote(f.decrypted),
                    output)) {
        f.error = "qpdf could not make " + name;
        return f;
    }
    LoadEncryption(f.encrypted, "user", f.info, f.error);
    return f;
}

// Decrypts every string and stream of an object the way the document does
// for these fixtures: V 1 and 2 with the default key and RC4, V 4 through
// StrF and StmF (no Crypt filters in them), and no Metadata stream when the
// handler says the metadata is in the clear.
class DocumentLikeDecryption {
public:
    DocumentLikeDecryption(const StandardSecurityHandler& handler, const EncryptionInfo& info) : handler_(handler)
    {
        if (info.V != 4) {
            handler.GetDefaultEncryptionKey(stringKey_);
            streamKey_ = stringKey_;
            return;
        }
        const ObjectPtr cf = info.Encrypt->Entries.Get("CF");
        Select(cf, info.Encrypt->Entries.Get("StrF"), stringKey_, stringMethod_);
        Select(cf, info.Encrypt->Entries.Get("StmF"), streamKey_, streamMethod_);
    }

    void Apply(Object& object, const ObjID& id) const
    {
        switch (object.Kind) {
        case ObjectKind::String:
            Decrypt(object.Text, id, stringKey_, stringMethod_);
            break;
        case ObjectKind::Array:
            for (const ObjectPtr& element : object.Elements)
                Apply(*element, id);
            break;
        case ObjectKind::Dictionary:
        case ObjectKind::Stream:
            for (const Dictionary::Entry& entry : object.Entries)
                Apply(*entry.Value, id);
            if (object.IsStream()) {
                const ObjectPtr type = object.Entries.Get("Type");
                const bool clearMetadata = type && type->Text == "Metadata" && !handler_.EncryptsMetadata();
                if (!clearMetadata)
                    Decrypt(object.Text, id, streamKey_, streamMethod_);
            }
            break;
        default:
            break;
        }
    }

private:
    void Select(const ObjectPtr& cf, const ObjectPtr& name, std::string& key, int& method)
    {
        if (!name || name->Text == "Identity") {
            method = -1;
            return;
        }
        const ObjectPtr filter = cf->Entries.Get(name->Text);
        handler_.GetEncryptionKey(*filter, key);
        method = filter->Entries.Get("CFM")->Text == "AESV2" ? kCryptMethodAES : kCryptMethodRC4;
    }

    static void Decrypt(std::string& data, const ObjID& id, const std::string& key, int method)
    {
        if (method >= 0 && !data.empty())
            Encrypt_Algorithm_3_1(data, id, key, method);
    }

    const StandardSecurityHandler& handler_;
    std::string stringKey_, streamKey_;
    int stringMethod_ = kCryptMethodRC4, streamMethod_ = kCryptMethodRC4;
};

class QpdfEncryptedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // scripts/install-deps installs qpdf: its absence is a failure.
        ASSERT_TRUE(HaveQpdf()) << "qpdf is not installed (scripts/install-deps)";
    }

    // Made on first use, once per process: CTest runs each test alone, and
    // only some of them need the variants.
    static const std::vector<Fixture>& Fixtures()
    {
        static const std::vector<Fixture> fixtures = [] {
            std::vector<Fixture> made;
            for (const Variant& v : kVariants)
                made.push_back(MakeFixture("variant" + std::to_string(made.size()), v.qpdfArgs, v.firstID));
            return made;
        }();
        return fixtures;
    }
};

TEST_F(QpdfEncryptedTest, UserAndOwnerPasswordsGiveQpdfsKey)
{
    for (std::size_t i = 0; i < std::size(kVariants); ++i) {
        SCOPED_TRACE(kVariants[i].name);
        const Fixture& f = Fixtures()[i];
        ASSERT_TRUE(f.error.empty()) << f.error;
        for (const char* password : {"user", "owner"}) {
            SCOPED_TRACE(password);
            StandardSecurityHandler handler(password);
            handler.OnDocumentOpen(*f.info.Encrypt, f.info.MinorVersion, f.info.FirstID, f.info.SecondID, f.info.V);
            std::string key;
            if (f.info.V == 4)
                handler.GetEncryptionKey(*f.info.Encrypt->Entries.Get("CF")->Entries.Get("StdCF"), key);
            else
                handler.GetDefaultEncryptionKey(key);
            EXPECT_EQ(key, f.info.Key);
            EXPECT_EQ(handler.EncryptsMetadata(), kVariants[i].encryptsMetadata);
        }
    }
}

TEST_F(QpdfEncryptedTest, WrongPasswordsFail)
{
    for (std::size_t i = 0; i < std::size(kVariants); ++i) {
        SCOPED_TRACE(kVariants[i].name);
        const Fixture& f = Fixtures()[i];
        ASSERT_TRUE(f.error.empty()) << f.error;
        for (const char* password : {"", "User", "owner "}) {
            SCOPED_TRACE(password);
            StandardSecurityHandler handler(password);
            EXPECT_TRUE(RaisesFrame(
                [&] {
                    handler.OnDocumentOpen(*f.info.Encrypt, f.info.MinorVersion, f.info.FirstID, f.info.SecondID,
                                           f.info.V);
                },
                "Folian::ERR_PDF_WRONG_PASSWORD", kQpdfOpen, 904));
        }
    }
}

TEST_F(QpdfEncryptedTest, StringsAndStreamsDecryptToQpdfsDecryptedCopy)
{
    for (std::size_t i = 0; i < std::size(kVariants); ++i) {
        SCOPED_TRACE(kVariants[i].name);
        const Fixture& f = Fixtures()[i];
        ASSERT_TRUE(f.error.empty()) << f.error;
        StandardSecurityHandler handler("owner");
        handler.OnDocumentOpen(*f.info.Encrypt, f.info.MinorVersion, f.info.FirstID, f.info.SecondID, f.info.V);
        const DocumentLikeDecryption decryption(handler, f.info);

        const std::map<std::int64_t, ObjectPtr> stored = ReadStoredObjects(f.encrypted, "user");
        ASSERT_GE(stored.size(), 6u);
        int streams = 0, strings = 0;
        for (const auto& [number, object] : stored) {
            if (*object == *f.info.Encrypt)
                continue; // the Encrypt dictionary is never decrypted
            SCOPED_TRACE(number);
            Object ours = *object;
            decryption.Apply(ours, ObjID(number, 0));
            if (ours.IsStream()) {
                ++streams;
                // qpdf rewrites some streams in its decrypted copy (it
                // leaves the XMP metadata uncompressed), so streams are
                // compared with qpdf's own decryption of the file.
                const ObjectPtr expected = QpdfObject(f.encrypted, number, "user");
                ASSERT_TRUE(expected);
                EXPECT_EQ(ours.Text, expected->Text);
                // Length differs where AES added its IV and padding.
                ours.Entries.Erase("Length");
                expected->Entries.Erase("Length");
                EXPECT_EQ(ours.Entries.Count(), expected->Entries.Count());
                for (const Dictionary::Entry& entry : ours.Entries)
                    EXPECT_TRUE(expected->Entries.Get(entry.Key) && *entry.Value == *expected->Entries.Get(entry.Key))
                        << entry.Key;
            } else {
                const ObjectPtr expected = QpdfObject(f.decrypted, number);
                ASSERT_TRUE(expected);
                for (const Dictionary::Entry& entry : ours.Entries)
                    strings += entry.Value->IsString();
                EXPECT_TRUE(ours == *expected);
            }
        }
        EXPECT_EQ(streams, 2); // the page content and the Metadata stream
        EXPECT_GE(strings, 4); // the Info dictionary's
    }
}

// Every object stored directly in the encrypted file (password "user"),
// streams aside, read by the document as qpdf reads it; `adjust` sees each
// pair before the comparison. qpdf wrote the file, so both list the keys in
// its order. Returns the number compared.
int CompareObjectsWithQpdf(const fs::path& file,
                           const std::function<void(const ObjID&, const ObjectPtr&, const ObjectPtr&)>& adjust)
{
    Quelm::WString path;
    Quelm::U8ToU16(file.string(), path);
    Document document(std::make_shared<IO::File>(path), std::make_shared<StandardSecurityHandler>("user"), nullptr,
                      Document::Options{});
    EXPECT_TRUE(document.GetEncrypt());
    std::vector<ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    int compared = 0;
    for (const ObjID& id : ids) {
        SCOPED_TRACE(id.Number);
        // The file has no Info: the document hands out a number for one.
        if (id == document.GetInfoID())
            continue;
        const ObjectPtr ours = document.ReadIndirectObjectByID(id);
        if (ours->IsStream())
            continue; // object streams, and no stream holds a string here
        const ObjectPtr expected = QpdfObject(file.string(), id.Number, "user");
        if (!expected) {
            ADD_FAILURE() << "qpdf does not show object " << id.Number;
            continue;
        }
        adjust(id, ours, expected);
        EXPECT_EQ(Dump(ours), Dump(expected));
        ++compared;
    }
    return compared;
}

// A signature's Contents stays as it stands in the file, while every other
// string is decrypted: the document reads each object as qpdf does, in RC4
// and AES files, stored directly and in object streams. qpdf writes the
// signature's Contents in the clear when it encrypts the file.
TEST_F(QpdfEncryptedTest, SignatureContentsReadAsQpdfReadsThem)
{
    const struct {
        const char* name;
        std::string qpdfArgs;
    } cases[] = {
        {"rc4-40", "--object-streams=disable --encrypt user owner 40"},
        {"rc4-128", "--object-streams=disable --encrypt user owner 128 --use-aes=n"},
        {"aes-128", "--object-streams=disable --encrypt user owner 128 --use-aes=y"},
        {"aes-128-object-streams", "--object-streams=generate --encrypt user owner 128 --use-aes=y"},
    };
    const fs::path source = FixtureFolder() / "signature-shapes.pdf";
    WriteFile(source, MakeSignatureShapesPdf());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path encrypted = FixtureFolder() / (std::string("signature-") + c.name + ".pdf");
        std::string output;
        ASSERT_TRUE(RunCommand("qpdf --allow-weak-crypto " + c.qpdfArgs + " -- " + ShellQuote(source.string()) + " " +
                                   ShellQuote(encrypted.string()),
                               output));
        int signatures = 0;
        const int compared = CompareObjectsWithQpdf(encrypted, [&](const ObjID&, const ObjectPtr& ours, const ObjectPtr&) {
            const ObjectPtr contents = ours->IsDictionary() ? ours->Entries.Get("Contents") : ObjectPtr();
            if (contents && contents->IsString() && contents->Text == SignatureContents())
                ++signatures;
        });
        EXPECT_GE(compared, 12);
        EXPECT_EQ(signatures, 1);
    }
}

// An AES-256 dictionary says Length 256, which is checked before R, so it
// is refused there; the document refuses its V 5 even earlier.
TEST_F(QpdfEncryptedTest, Aes256IsRefused)
{
    const Fixture f = MakeFixture("aes256", "256", "");
    ASSERT_TRUE(f.error.empty()) << f.error;
    StandardSecurityHandler handler("user");
    const EncryptionInfo& info = f.info;
    EXPECT_TRUE(RaisesFrame(
        [&] { handler.OnDocumentOpen(*info.Encrypt, info.MinorVersion, info.FirstID, info.SecondID, info.V); },
        "Folian::ERR_PDF_SYNTAX", kQpdfOpen, 788));
}

// ISO 32000-1, Algorithm 3, written here from the standard so that qpdf
// can judge the O value: the owner key re-hashed over its first n bytes.
std::string ComputeO(const std::string& owner, const std::string& user, std::size_t n)
{
    static const unsigned char kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                           0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                           0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
    const auto pad = [&](const std::string& p) {
        return p + std::string(reinterpret_cast<const char*>(kPad), 32 - p.size());
    };
    std::string digest = Md5Digest(pad(owner));
    for (int i = 0; i < 50; ++i)
        digest = Md5Digest(digest.substr(0, n));
    const std::string key = digest.substr(0, n);
    std::string o = pad(user);
    for (int i = 0; i <= 19; ++i) {
        std::string passKey = key;
        for (char& c : passKey)
            c = static_cast<char>(c ^ i);
        Rc4State state;
        Rc4SetKey(state, passKey.data(), static_cast<std::int32_t>(passKey.size()));
        Rc4Crypt(state, o.data(), o.size());
    }
    return o;
}

std::string QpdfHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
        hex += {kDigits[c >> 4], kDigits[c & 15]};
    return hex;
}

// A signature field merged with its value (FT /Sig with ByteRange and
// Contents, no Type /Sig) as a signer leaves it in an AES file: the
// signature written in the clear over qpdf's encrypted placeholder. qpdf
// reads the file cleanly; the document reads every object as qpdf does,
// and the field's Contents as it stands in the file.
TEST_F(QpdfEncryptedTest, MergedSignatureFieldKeepsItsContents)
{
    const fs::path source = FixtureFolder() / "merged-signature.pdf";
    const fs::path encrypted = FixtureFolder() / "merged-signature-aes.pdf";
    WriteFile(source, MakeMergedSignatureFieldPdf());
    std::string output;
    ASSERT_TRUE(RunCommand("qpdf --object-streams=disable --encrypt user owner 128 --use-aes=y -- " +
                               ShellQuote(source.string()) + " " + ShellQuote(encrypted.string()),
                           output));
    std::int64_t field = 0;
    std::string placeholder;
    for (const auto& [number, object] : ReadStoredObjects(encrypted.string(), "user")) {
        const ObjectPtr ft = object->IsDictionary() ? object->Entries.Get("FT") : ObjectPtr();
        if (ft && ft->IsName() && ft->Text == "Sig") {
            field = number;
            placeholder = "<" + QpdfHex(object->Entries.Get("Contents")->Text) + ">";
        }
    }
    ASSERT_NE(field, 0);
    std::string bytes = ReadFileBytes(encrypted.string());
    const std::size_t at = bytes.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    std::string clear = "<" + QpdfHex(SignatureContents());
    ASSERT_LT(clear.size(), placeholder.size());
    clear += std::string(placeholder.size() - clear.size() - 1, ' ') + ">";
    bytes.replace(at, placeholder.size(), clear);
    WriteFile(encrypted, bytes);
    ASSERT_TRUE(RunCommand("qpdf --password=user --check " + ShellQuote(encrypted.string()), output)) << output;

    const int compared =
        CompareObjectsWithQpdf(encrypted, [&](const ObjID& id, const ObjectPtr& ours, const ObjectPtr& expected) {
            if (id.Number != field)
                return;
            // qpdf decrypts the signature too, into noise.
            EXPECT_EQ(ours->Entries.Get("Contents")->Text, SignatureContents());
            expected->Entries.Set("Contents", ours->Entries.Get("Contents"));
            EXPECT_EQ(ours->Entries.Get("Name")->Text, "Signer");
        });
    EXPECT_EQ(compared, 4);
}

TEST_F(QpdfEncryptedTest, OwnerPasswordOfShortKeysAtRevision3)
{
    const std::string id = FromHex("00112233445566778899aabbccddeeff");
    for (std::uint8_t bits : {40, 56, 96, 128}) {
        SCOPED_TRACE(static_cast<int>(bits));
        const std::string o = ComputeO("owner", "user", bits / 8);
        const std::string u = Encrypt_Algorithm_3_5("user", id, bits, 3, o, -44, true);
        const std::string encrypt = "<< /Filter /Standard /V 2 /R 3 /Length " + std::to_string(bits) + " /P -44 /O <" +
                                    QpdfHex(o) + "> /U <" + QpdfHex(u) + "> >>";
        const fs::path path = FixtureFolder() / ("r3-" + std::to_string(bits) + ".pdf");
        WriteFile(path, MakePdfWithEncrypt(encrypt, id));

        std::string shown;
        ASSERT_TRUE(RunCommand("qpdf --password=owner --show-encryption " + ShellQuote(path.string()), shown));
        ASSERT_NE(shown.find("Supplied password is owner password"), std::string::npos) << shown;
        EncryptionInfo info;
        std::string error;
        ASSERT_TRUE(LoadEncryption(path.string(), "owner", info, error)) << error;

        for (const char* password : {"owner", "user"}) {
            SCOPED_TRACE(password);
            StandardSecurityHandler handler(password);
            handler.OnDocumentOpen(*info.Encrypt, info.MinorVersion, info.FirstID, info.SecondID, info.V);
            std::string key;
            handler.GetDefaultEncryptionKey(key);
            EXPECT_EQ(key, info.Key);
            EXPECT_EQ(key.size(), bits / 8u);
        }
    }
}

// Encrypted files of the corpus that qpdf opens, with their passwords.
const struct {
    const char* file;
    const char* password;
} kCorpus[] = {
    {"qpdf/encrypted-40-bit-R3.pdf", "623"},
    {"qpdf/pages-copy-encryption.pdf", "user"},
    {"pypdf-samples/libreoffice-writer-password.pdf", "openpassword"},
    {"pypdf-samples/libreoffice-writer-password.pdf", "permissionpassword"},
    {"pdfjs/bug1782186.pdf", "Hello"},
    {"pdfjs/issue9972-3.pdf", ""},
    {"pdfjs/issue17215.pdf", ""},
    {"qpdf/V4.pdf", ""},
    {"qpdf/V4-aes-clearmeta.pdf", ""},
    {"qpdf/encrypted-with-images.pdf", ""},
    // No trailer ID at all.
    {"qpdf/invalid-id-xref.pdf", ""},
    // "/Wength 128": no Length, yet a 128-bit key.
    {"qpdf/bad-encryption-length.pdf", ""},
};

// The same, on files of the corpus (label corpus).
class QpdfEncryptedCorpusTest : public QpdfEncryptedTest {};

fs::path CorpusFolder()
{
    return Filter::Testing::CorpusDir();
}

TEST_F(QpdfEncryptedCorpusTest, FilesOpenWithQpdfsKey)
{
    std::size_t compared = 0;
    for (const auto& c : kCorpus) {
        SCOPED_TRACE(c.file);
        const fs::path path = CorpusFolder() / c.file;
        if (!fs::exists(path))
            continue;
        ++compared;
        EncryptionInfo info;
        std::string error;
        ASSERT_TRUE(LoadEncryption(path.string(), c.password, info, error)) << error;
        StandardSecurityHandler handler(c.password);
        handler.OnDocumentOpen(*info.Encrypt, info.MinorVersion, info.FirstID, info.SecondID, info.V);
        std::string key;
        handler.GetDefaultEncryptionKey(key);
        EXPECT_EQ(QpdfHex(key), QpdfHex(info.Key));

        StandardSecurityHandler wrong("not the password");
        EXPECT_TRUE(RaisesFrame(
            [&] { wrong.OnDocumentOpen(*info.Encrypt, info.MinorVersion, info.FirstID, info.SecondID, info.V); },
            "Folian::ERR_PDF_WRONG_PASSWORD", kQpdfOpen, 904));
    }
    EXPECT_EQ(compared, std::size(kCorpus)) << "corpus files missing";
}

TEST_F(QpdfEncryptedCorpusTest, Aes256FilesAreRefused)
{
    const fs::path path = CorpusFolder() / "qpdf/enc-XI-R6,V5,O=master.pdf";
    if (!fs::exists(path))
        GTEST_SKIP() << "not in this corpus";
    EncryptionInfo info;
    std::string error;
    ASSERT_TRUE(LoadEncryption(path.string(), "", info, error)) << error;
    StandardSecurityHandler handler("");
    EXPECT_TRUE(RaisesFrame(
        [&] { handler.OnDocumentOpen(*info.Encrypt, info.MinorVersion, info.FirstID, info.SecondID, info.V); },
        "Folian::ERR_PDF_SYNTAX", kQpdfOpen, 788));
}

} // namespace
} // namespace Zorvane::Folian::COS
