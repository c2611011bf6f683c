#pragma once

#include <string>

#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::COS {

// The methods of Encrypt_Algorithm_3_1.
constexpr int kCryptMethodRC4 = 0; // V 1 and 2, crypt filters with CFM V2
constexpr int kCryptMethodAES = 1; // crypt filters with CFM AESV2: AES-128, CBC

// Decrypts the bytes of one string or stream body of object `id` in place,
// under the object key derived from the file key `key`. Empty data stays
// empty. RC4 never fails. AES takes the IV from the first block and raises
// "Folian::ERR_PDF_OBJECT_DAMAGED" for a length that is not a multiple of
// 16, a single block, bad padding, or a file key too short for AES-128
// (5 or 6 bytes); on failure the data is unchanged. AES runs under the
// scratch-buffer lock, so the caller must not hold the buffer. Another
// method raises "Folian::ERR_WRONG_PARAM".
void Encrypt_Algorithm_3_1(std::string& data, const ObjID& id, const std::string& key, int method);

} // namespace Zorvane::Folian::COS
