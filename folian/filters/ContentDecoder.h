#pragma once

#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::COS::Content {

// Sits between the content tokenizer and the typed-operator reader: every
// inline image is handed on with its data decoded to raw samples and its
// dictionary stripped of "F"/"Filter" and "DP"/"DecodeParms"/"DecodeParams";
// every other operator passes untouched. Filter names are accepted in full
// and abbreviated form; the first filter listed is undone first. Inline
// images have no document, so an indirect parameter value raises
// "Folian::ERR_PDF_SYNTAX" from the filters' document handle.
//
// The operator handed in is never changed (the work is done on a deep copy),
// so a failure leaves it as it was. Frames of
// "Zorvane::Folian::COS::Content::Decoder::Consume":
// "Folian::ERR_WRONG_PARAM" for operands other than (dictionary, string)
// (lines 41, 45, 49); "Folian::ERR_PDF_SYNTAX" for filter and parameter
// lists of different lengths (96), a filter that is not a name (105) and a
// filter an inline image may not use (JPXDecode, JBIG2Decode, Crypt or an
// unknown name, 152); "Folian::ERR_PDF_OBJECT_DAMAGED" for Flate in strict
// mode below PDF 1.2 (133). Errors of the filters and of the next consumer
// pass through unchanged.
class Decoder : public Consumer {
public:
    // next is not owned and must outlive the decoder.
    Decoder(bool strict, int minorVersion, Consumer& next);
    ~Decoder() override;

    // Passes exactly one operator on and returns the next consumer's answer.
    bool Consume(const Operator& op) override;

private:
    bool strict_;
    int minorVersion_;
    Consumer& next_;
};

} // namespace Zorvane::Folian::COS::Content
