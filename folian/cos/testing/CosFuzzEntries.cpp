#include "folian/cos/testing/CosFuzzEntries.h"

#include <memory>

#include "folian/cos/ContentOperator.h"
#include "folian/cos/ContentReader.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/cos/ObjectSource.h"
#include "folian/cos/Reader.h"
#include "quelm/Errors.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::COS::Testing {

namespace {

// Enough objects to reach every construct; a long run of tiny objects only
// repeats itself.
constexpr int kObjectsRead = 4096;

// Resolves "n g R" by reading the object that starts n bytes into the same
// input, so that indirect lengths, chains of them and loops back into the
// stream being read all occur.
class SelfSource : public ObjectSource {
public:
    explicit SelfSource(IO::StreamPtr stream) : stream_(std::move(stream)) {}
    ObjectPtr GetIndirectObject(const ObjID& id) override
    {
        const std::int64_t size = stream_->GetSize();
        if (size == 0 || id.Number < 0)
            return MakeNull();
        Reader reader(stream_, this, 7, false);
        reader.SetStreamPos(id.Number % size);
        ObjectPtr object = reader.TryRead();
        return object ? object : MakeNull();
    }

private:
    IO::StreamPtr stream_;
};

class NullConsumer : public Content::Consumer {
public:
    bool Consume(const Content::Operator&) override { return true; }
};

} // namespace

void InitializeCosForFuzzing()
{
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    COS::Initialize({folder}, u"");
}

void FuzzObjectReader(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    auto stream = std::make_shared<IO::ConstMemBuffer>(data, static_cast<std::int64_t>(size));
    SelfSource source(stream);
    Reader reader(stream, &source, 7, false);
    for (int i = 0; i < kObjectsRead; ++i) {
        const std::int64_t before = reader.GetStreamPos();
        try {
            // Alternate the flags so that both readings of "n g R" and the
            // syntax-only pass are reached.
            if (!reader.Read(i % 3 == 2, i % 2 == 1))
                return;
        } catch (const Quelm::Errors&) {
            // Step over the damage as the repair scan would.
            if (before + 1 >= static_cast<std::int64_t>(size))
                return;
            reader.SetStreamPos(before + 1);
            continue;
        }
        if (reader.GetStreamPos() <= before)
            return;
    }
}

void FuzzContentTokenizer(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    try {
        Content::Reader tokenizer(std::make_shared<IO::ConstMemBuffer>(data, static_cast<std::int64_t>(size)), 7,
                                  false);
        NullConsumer consumer;
        tokenizer.Enumerate(consumer);
    } catch (const Quelm::Errors&) {
    }
}

} // namespace Zorvane::Folian::COS::Testing
