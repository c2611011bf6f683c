#pragma once

namespace Zorvane::Folian::COS {

class Object;
class ObjectSource;

// The filter chain seen from this layer. The filters layer sits above and
// implements it; its initialisation registers the one instance, so the
// document can decode streams without including the filters.
class StreamDecoder {
public:
    // Decodes the stream's data through its "Filter" chain in place and
    // removes the filter entries; false when there was nothing to decode.
    // Indirect parameters are resolved through the source (may be null). On
    // failure it raises and the object is unchanged.
    virtual bool DecodeStream(Object& stream, ObjectSource* source) const = 0;

protected:
    ~StreamDecoder() = default;
};

// Registers the decoder (null takes it away) and returns the previous one.
// The decoder must outlive its registration.
const StreamDecoder* RegisterStreamDecoder(const StreamDecoder* decoder);

// Through the registered decoder; without one it raises
// "Folian::ERR_NOT_INITIALIZED".
bool DecodeStream(Object& stream, ObjectSource* source);

} // namespace Zorvane::Folian::COS
