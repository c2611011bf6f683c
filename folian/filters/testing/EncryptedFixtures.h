#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "folian/cos/Object.h"

// Encrypted PDF fixtures made at test time with qpdf, which is also the
// oracle for their keys and their decrypted objects.
namespace Zorvane::Folian::COS::Testing {

// Runs a shell command and collects its standard output; false when it
// could not run or ended with a status other than 0.
bool RunCommand(const std::string& command, std::string& output);
// The argument in single quotes for the shell.
std::string ShellQuote(const std::string& argument);
bool HaveQpdf();

// One object parsed from PDF syntax (references recognised).
ObjectPtr ParseObject(const std::string& text);
std::string FromHex(const std::string& hex);
std::string ReadFileBytes(const std::string& path);

// A small PDF 1.4 with an Info dictionary of strings, a content stream and
// a Metadata stream, and a first ID as given (16 bytes when empty).
std::string MakeSourcePdf(const std::string& firstID = {});
// A PDF 1.7 of one page with a signature field and dictionaries shaped
// like signatures, and some that only look so: object 5 is the field's
// signature, whose Contents holds SignatureContents().
std::string MakeSignatureShapesPdf();
std::string SignatureContents();
// A PDF 1.7 of one page whose signature field, object 4, is merged with its
// value: FT /Sig beside ByteRange and a Contents of SignatureContents(),
// and no Type /Sig.
std::string MakeMergedSignatureFieldPdf();
// A PDF of one empty page whose trailer carries `encrypt` and the two IDs;
// nothing in it is encrypted, so qpdf can judge the dictionary alone.
std::string MakePdfWithEncrypt(const std::string& encrypt, const std::string& firstID);

// What the document would hand the handler, read through qpdf.
struct EncryptionInfo {
    ObjectPtr Encrypt;      // the Encrypt dictionary, never decrypted
    std::string FirstID;    // the trailer's ID strings, empty when absent
    std::string SecondID;
    int MinorVersion = 0;   // header, catalog Version, 5 with a cross-reference stream
    std::uint8_t V = 0;
    std::string Key;        // qpdf --show-encryption-key, as bytes
};

// Fills `info` for the file opened with `password`; false with a message.
bool LoadEncryption(const std::string& path, const std::string& password, EncryptionInfo& info, std::string& error);

// Every object stored directly in the file, by number, as it stands there
// (still encrypted), found through qpdf's cross-reference listing.
std::map<std::int64_t, ObjectPtr> ReadStoredObjects(const std::string& path, const std::string& password);
// qpdf's view of object `number`, decrypted when the file is encrypted (give
// its password): the object and, for a stream, its raw data (filters not
// undone) in Text.
ObjectPtr QpdfObject(const std::string& path, std::int64_t number, const std::string& password = {});

} // namespace Zorvane::Folian::COS::Testing
