#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/core/Memory.h"

namespace Zorvane::Folian::ADP {
class Document;
class Dictionary_Page;
class Stream_XObject_Form;
} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL {

class Core;

// The parsed content of one page or one form XObject. The engine and the
// renderer walk `operators` directly; the core's cache shares it with them.
class Content {
public:
    // Saved state of an edit; nothing in the conversion path records
    // entries, so snapshots stay empty.
    struct Snapshot {
        struct Entry {
            std::int32_t first = 0;
            std::unique_ptr<ADP::Content::Operator> op;
            std::int64_t second = 0;
        };

        Snapshot() = default;
        Snapshot(bool modified_, bool writeBackSuppressed_)
            : modified(modified_), writeBackSuppressed(writeBackSuppressed_)
        {
        }
        // Entries are copied through Operator::Clone.
        Snapshot(const Snapshot& other);
        Snapshot& operator=(const Snapshot& other);
        Snapshot(Snapshot&&) noexcept = default;
        Snapshot& operator=(Snapshot&&) noexcept = default;

        std::vector<Entry> entries;
        bool modified = false;
        bool writeBackSuppressed = false;
    };

    // Parse the page's content streams (one, or an array joined with a
    // space before each element) or the form's data; an empty handle
    // raises "Folian::ERR_WRONG_PARAM", a joined array beyond the stream
    // size limit "Folian::ERR_NOT_ENOUGH_RESOURCES". The parse is tolerant
    // (ParseContentStreamTolerant): damaged operators are left out, and
    // damage the reader cannot pass ends the content where it is; the
    // report says what was lost.
    Content(ADP::Document* document, const ADP::SwapablePtr<ADP::Dictionary_Page>& page,
            std::uint64_t snapshotLimit);
    Content(ADP::Document* document, const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form,
            std::uint64_t snapshotLimit);
    // Writes a modified content back into its page or form, unless write
    // back is suppressed, the parse lost anything (an edit must not drop
    // what it never saw) or the core that made it is gone; never raises.
    virtual ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    // Starts a new undo snapshot (the oldest goes at the limit) and drops
    // the redo ones; the number of undo snapshots, 0 when disabled.
    std::uint64_t OpenSnapshot();

    const std::list<Snapshot>& GetUndoSnapshots() const { return undo_; }
    const std::list<Snapshot>& GetRedoSnapshots() const { return redo_; }
    // Whether a snapshot holds an entry (such a content stays cached).
    bool HasSnapshotEntries() const;
    // The core that holds the content in its cache; null once it is gone.
    Core* GetOwner() const { return owner_; }

private:
    friend class Core;

    void WriteBack();

    // Null once the core went while someone else still held the content.
    ADP::Document* document_;

public:
    bool modified = false;
    bool writeBackSuppressed = false;

private:
    std::uint64_t snapshotLimit_;
    std::list<Snapshot> undo_;
    std::list<Snapshot> redo_;

public:
    ADP::SwapablePtr<ADP::Dictionary_Page> page;
    ADP::SwapablePtr<ADP::Stream_XObject_Form> form;
    ADP::Content::Operators operators;
    // What the parse left out.
    ADP::Content::ParseReport parseReport;

private:
    Core* owner_ = nullptr;
};

} // namespace Zorvane::Folian::DAL
