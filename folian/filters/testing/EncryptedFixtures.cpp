/*
 * Assembles small PDFs as text, and reads encrypted files with the help of the qpdf command line.
 * The Make functions go through AssemblePdf, which numbers the bodies from 1, so references
 * written in a body depend on the order of the list. LoadEncryption asks qpdf for the trailer, the
 * Encrypt dictionary, the catalog and the key in turn, and parses the printed objects with the
 * library's own Reader. ReadStoredObjects parses objects straight from the file's bytes, with
 * strings and streams as stored, while QpdfObject gives the same objects as qpdf shows them.
 */
#include "folian/filters/testing/EncryptedFixtures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include <sys/wait.h>

#include "folian/cos/Reader.h"
#include "folian/cos/StringBuffer.h"

namespace Zorvane::Folian::COS::Testing {

namespace {

// Writes the objects with a correct cross-reference table and trailer.
std::string AssemblePdf(const std::string& header, const std::vector<std::string>& bodies, const std::string& trailer)
{
    std::string pdf = header;
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The offset must be taken before the body is appended, because the table has to point at
        // the object's first digit.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count is one more than the bodies, for the free entry 0 that heads the table.
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char row[32];
        // Ten digits, five digits, the letter and the separators make the 20 bytes that a table
        // row must have.
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
        pdf += row;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string Stream(const std::string& dictionary, const std::string& data)
{
    // Length counts the data alone; the newline before endstream lies outside it.
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: a plain char of 0xC4 could be negative and index before the
    // digits. Here it gives c and then 4.
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

std::string Qpdf(const std::string& password)
{
    // The trailing space lets callers append the next option directly.
    return "qpdf --password=" + ShellQuote(password) + " ";
}

// qpdf prints a stream's dictionary after this line.
std::string StripStreamBanner(const std::string& text)
{
    const std::string banner = "Object is stream.  Dictionary:";
    const std::size_t at = text.find(banner);
    // Text without the banner comes back unchanged, so callers need not know beforehand whether
    // the object is a stream.
    return at == std::string::npos ? text : text.substr(at + banner.size());
}

} // namespace

bool RunCommand(const std::string& command, std::string& output)
{
    // Clearing first lets callers reuse one string for several commands. After a failure it may
    // still hold whatever the command printed.
    output.clear();
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[65536];
    std::size_t n;
    // Appending by length keeps zero bytes, which raw stream data may contain.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // qpdf ends with 3 when it succeeded with warnings (a damaged file).
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

std::string ShellQuote(const std::string& argument)
{
    std::string quoted = "'";
    for (char c : argument) {
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added, and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    return quoted + "'";
}

bool HaveQpdf()
{
    // The static makes qpdf start once per process; later calls return the stored answer.
    static const bool have = [] {
        std::string output;
        return RunCommand("qpdf --version", output);
    }();
    return have;
}

ObjectPtr ParseObject(const std::string& text)
{
    // ReadStoredObjects uses the same reader settings and Read arguments, so objects from qpdf's
    // text and from the file's bytes are parsed alike. Change both together.
    Reader reader(std::make_shared<IO::ConstStringBuffer>(text), nullptr, 7, false);
    return reader.Read(false, true);
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    // An odd last digit is ignored: abc gives the single byte 0xAB. A pair that does not start
    // with a number, such as zz, makes stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeSourcePdf(const std::string& firstID)
{
    // The argument is raw bytes, not hex. The same value is written as both halves of the ID, and
    // an empty one is replaced by a fixed 16-byte value.
    const std::string id = firstID.empty() ? FromHex("0123456789abcdef0123456789abcdef") : firstID;
    std::string content;
    // The baselines run from 10 to 10 + 12 * 19 = 238, inside the page height of 300.
    for (int i = 0; i < 20; ++i)
        content += "BT /F1 12 Tf 10 " + std::to_string(10 + 12 * i) + " Td (Line " + std::to_string(i) + ") Tj ET\n";
    const std::string metadata =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
        "<?xpacket end='w'?>";
    // The order must match the references: Metadata is object 5 and Info is object 6. The Info
    // strings cover escaped parentheses, a hex string with a UTF-16 byte order mark, and octal
    // escapes for the bytes 0, 1 and 255.
    return AssemblePdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n",
                       {
                           "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
                           Stream("", content),
                           Stream("/Type /Metadata /Subtype /XML", metadata),
                           "<< /Title (Encrypted \\(test\\) fixture) /Author <feff00c400e9> "
                           "/Subject (\\000\\001\\377 binary) /Producer (plotmere) >>",
                       },
                       "/Root 1 0 R /Info 6 0 R /ID [<" + Hex(id) + "> <" + Hex(id) + ">]");
}

std::string MakeSignatureShapesPdf()
{
    // The catalog's Shapes array names objects 6 to 11, and object 11 takes its Contents from
    // object 12 by reference. A body inserted before the end shifts these numbers, so new ones
    // belong at the end of the list.
    return AssemblePdf(
        "%PDF-1.7\n",
        {
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> "
            "/Shapes [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /Rect [0 0 0 0] /P 3 0 R /V 5 0 R /F 132 >>",
            "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 100 200 300] "
            "/Contents <" + Hex(SignatureContents()) + "> /Name (Signer) /M (D:20200101120000Z) >>",
            // Not a signature by qpdf's reading: no ByteRange.
            "<< /Type /Sig /Contents <1122334455> /Reason (no byte range) >>",
            "<< /Type /DocTimeStamp /Filter /Adobe.PPKLite /SubFilter /ETSI.RFC3161 /ByteRange [0 1 2 3] "
            "/Contents <aabbccdd> >>",
            "[<< /Type /Sig /ByteRange [0 1 2 3] /Contents <cafe> /Prop_Build << /App << /Name (x) >> >> >> (plain)]",
            "<< /Contents <beef> /ByteRange [0 1 2 3] >>",
            "<< /FT /Sig /V << /Type /Sig /ByteRange [0 1 2 3] /Contents (f\000od) /Reason (nested) >> "
            "/Contents <d00f> >>",
            "<< /Type /Sig /ByteRange [0 1 2 3] /Contents 12 0 R >>",
            "(an indirect signature string)",
        },
        "/Root 1 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]");
}

std::string MakeMergedSignatureFieldPdf()
{
    // Here field, widget and signature share object 4, with no V entry leading to a separate
    // signature dictionary as in MakeSignatureShapesPdf.
    return AssemblePdf(
        "%PDF-1.7\n",
        {
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /Rect [0 0 0 0] /P 3 0 R /F 132 "
            "/Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 100 200 300] "
            "/Contents <" + Hex(SignatureContents()) + "> /Name (Signer) /M (D:20200101120000Z) >>",
        },
        "/Root 1 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]");
}

std::string SignatureContents()
{
    // A DER sequence header and the zeros a signer pads its placeholder
    // with: 70 bytes, no multiple of the AES block.
    return std::string("\x30\x82\x01\x2c\x06\x09", 6) + std::string(64, '\0');
}

std::string MakePdfWithEncrypt(const std::string& encrypt, const std::string& firstID)
{
    // Nothing is encrypted here: the given text becomes object 4 as it stands, and the trailer
    // points to it. The ID is passed as raw bytes, and an empty one is written as two empty hex
    // strings.
    return AssemblePdf("%PDF-1.4\n",
                       {
                           "<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                           encrypt,
                       },
                       "/Root 1 0 R /Encrypt 4 0 R /ID [<" + Hex(firstID) + "> <" + Hex(firstID) + ">]");
}

bool LoadEncryption(const std::string& path, const std::string& password, EncryptionInfo& info, std::string& error)
{
    // One string takes the output of each command in turn, so what is needed from it must be
    // parsed before the next call. When the function returns false, info may be partly filled.
    std::string output;
    if (!RunCommand(Qpdf(password) + "--show-object=trailer " + ShellQuote(path), output)) {
        error = "qpdf could not show the trailer of " + path;
        return false;
    }
    const ObjectPtr trailer = ParseObject(output);
    const ObjectPtr encryptRef = trailer->Entries.Get("Encrypt");
    // Only an Encrypt entry that is a reference is accepted, because its object number is needed
    // for the next command.
    if (!encryptRef || !encryptRef->IsReference()) {
        error = "no Encrypt reference in the trailer of " + path;
        return false;
    }
    if (!RunCommand(Qpdf(password) + "--show-object=" + std::to_string(encryptRef->ID.Number) + " " +
                        ShellQuote(path),
                    output)) {
        error = "qpdf could not show the Encrypt dictionary of " + path;
        return false;
    }
    info.Encrypt = ParseObject(output);
    // The ID is optional, so both halves are emptied first; otherwise a reused info would keep
    // those of an earlier file.
    info.FirstID.clear();
    info.SecondID.clear();
    if (const ObjectPtr id = trailer->Entries.Get("ID"); id && id->IsArray()) {
        if (id->Elements.Size() > 0 && id->Elements[0]->IsString())
            info.FirstID = id->Elements[0]->Text;
        if (id->Elements.Size() > 1 && id->Elements[1]->IsString())
            info.SecondID = id->Elements[1]->Text;
    }
    info.V = 0;
    if (const ObjectPtr v = info.Encrypt->Entries.Get("V"); v && v->IsNumber())
        info.V = static_cast<std::uint8_t>(v->ToInt());

    // The minor version as the document settles it.
    const std::string bytes = ReadFileBytes(path);
    const std::size_t header = bytes.find("%PDF-1.");
    // The searched text is 7 characters long, so header + 7 is the digit after the dot: %PDF-1.6
    // gives 6. Without a header the version starts at 0.
    info.MinorVersion = header == std::string::npos ? 0 : bytes[header + 7] - '0';
    // The catalog can raise the version but not lower it: a Version of 1.7 over a header of 1.4
    // gives 7. If qpdf cannot show the catalog, the header's value stands and no error is
    // reported.
    if (const ObjectPtr root = trailer->Entries.Get("Root"); root && root->IsReference() &&
        RunCommand(Qpdf(password) + "--show-object=" + std::to_string(root->ID.Number) + " " + ShellQuote(path),
                   output)) {
        const ObjectPtr catalog = ParseObject(output);
        if (const ObjectPtr version = catalog->Entries.Get("Version"); version && version->IsName() &&
                                                                       version->Text.size() == 3)
            info.MinorVersion = std::max(info.MinorVersion, version->Text[2] - '0');
    }
    // A cross-reference stream needs PDF 1.5, so finding one lifts a lower version to 5.
    if (std::regex_search(bytes, std::regex("/Type\\s*/XRef")))
        info.MinorVersion = std::max(info.MinorVersion, 5);

    if (!RunCommand(Qpdf(password) + "--show-encryption --show-encryption-key " + ShellQuote(path), output)) {
        error = "qpdf could not show the key of " + path;
        return false;
    }
    std::smatch match;
    // The match points into output, so output must stay unchanged until the key is copied out
    // below.
    if (!std::regex_search(output, match, std::regex("Encryption key = ([0-9a-f]+)"))) {
        error = "qpdf showed no key for " + path;
        return false;
    }
    info.Key = FromHex(match[1]);
    return true;
}

std::map<std::int64_t, ObjectPtr> ReadStoredObjects(const std::string& path, const std::string& password)
{
    std::map<std::int64_t, ObjectPtr> objects;
    std::string output;
    // A failed command returns the same empty map as a file with no matching rows.
    if (!RunCommand(Qpdf(password) + "--show-xref " + ShellQuote(path), output))
        return objects;
    const std::string bytes = ReadFileBytes(path);
    Reader reader(std::make_shared<IO::ConstStringBuffer>(bytes), nullptr, 7, false);
    // Only generation 0 and uncompressed objects match, so members of object streams are left out.
    // The row 4/0: uncompressed; offset = 512 gives number 4 and position 512.
    const std::regex row("([0-9]+)/0: uncompressed; offset = ([0-9]+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), row); it != std::sregex_iterator(); ++it) {
        reader.SetStreamPos(std::stoll((*it)[2]));
        // The offset points at the object's header, such as 4 0 obj. Its three tokens must be
        // consumed before the next Read can return the object itself.
        reader.Read(); // number
        reader.Read(); // generation
        reader.Read(); // obj
        objects[std::stoll((*it)[1])] = reader.Read(false, true);
    }
    return objects;
}

ObjectPtr QpdfObject(const std::string& path, std::int64_t number, const std::string& password)
{
    std::string output;
    const std::string object = Qpdf(password) + "--show-object=" + std::to_string(number) + " ";
    // A null result means that one of the two qpdf calls failed, so callers must test for it.
    if (!RunCommand(object + ShellQuote(path), output))
        return {};
    ObjectPtr parsed = ParseObject(StripStreamBanner(output));
    // For a stream, the first call prints only the dictionary; the data takes a second call.
    if (output.find("Object is stream.") != std::string::npos) {
        std::string data;
        if (!RunCommand(object + "--raw-stream-data " + ShellQuote(path), data))
            return {};
        // The parsed text was just a dictionary, so it is turned into a stream by hand. The data
        // is what qpdf gives without undoing the filters.
        parsed->Kind = ObjectKind::Stream;
        parsed->Text = data;
    }
    return parsed;
}

} // namespace Zorvane::Folian::COS::Testing
