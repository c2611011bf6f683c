/*
 * Builds an AC1015 drawing file in memory from a table frame and a stream of entities. Entities
 * are encoded as they arrive, and one stays open in a shared bit buffer until the handle of its
 * successor is known. Finishing closes the last one, then a second writer lays the header,
 * classes, tables and blocks before the entity bytes and the remaining objects and the handle map
 * after them. Layers without a table entry and one control object take their handles from the
 * drawing's seed, so the seed is written after those are handed out. The result is three spans
 * into storage the writer owns, to be joined in order while the writer lives.
 */
#include "vexel/writer/dwg/sections/DwgFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include <sys/mman.h>

#include "vexel/writer/dwg/bits/BitWriter.h"
#include "vexel/writer/dwg/bits/Crc.h"
#include "vexel/writer/dwg/reader/DxfReader.h"

namespace Zorvane::Vexel::Dwg {
namespace {

// A handle's hex digits after any blanks, as the pointer groups give it;
// text without them, or past 64 bits, is a DXF that cannot be read.
std::uint64_t HexHandle(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The cast matters: isspace is undefined for negative values, which a plain char holds for
    // bytes above 127. from_chars skips no blanks itself, so they have to go first.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    std::uint64_t value = 0;
    // Parsing stops at the first character that is not a hex digit, so "1F " gives 31 and what
    // follows the digits is ignored. No digits and a value past 64 bits both set an error code.
    // The message quotes at most 40 characters of the input.
    if (std::from_chars(begin, end, value, 16).ec != std::errc())
        Fail(kCannotRead, "not a handle: " + text.substr(0, 40));
    return value;
}

// Object type numbers of the R2000 layout.
enum Type : std::uint16_t {
    // These numbers open the objects and tell a reader which layout follows. 500 differs from the
    // rest: it is a class number, and ClassesSection declares the class under the same constant,
    // so the two change together.
    kBlock = 4, kEndBlk = 5, kDictionary = 42, kMText = 44, kBlockControl = 48, kBlockHeader = 49,
    kLayerControl = 50, kLayer = 51, kStyleControl = 52, kStyle = 53, kLtypeControl = 56, kLtype = 57,
    kViewControl = 60, kUcsControl = 62, kVportControl = 64, kVport = 65, kAppidControl = 66, kAppid = 67,
    kDimstyleControl = 68, kDimstyle = 69, kVpEntHdrControl = 70, kMlineStyle = 73, kLwPolyline = 77,
    kHatch = 78, kPlaceholder = 80, kLayout = 82, kDictionaryWithDefault = 500,
};

// A reference's code says how the object relates to its target: owning or pointing, hard or soft.
// Code 0, written as a plain number elsewhere, marks an object's own handle and the handle seed in
// the header.
constexpr std::uint8_t kSoftOwner = 2, kHardOwner = 3, kSoftPointer = 4, kHardPointer = 5;

// Framed puts a start mark before a section's size and the matching end mark after its check
// value. The marks lie outside the bytes the check covers.
constexpr std::uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                           0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr std::uint8_t kHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                         0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr std::uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                            0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr std::uint8_t kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                          0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};
// Closes the file header after its check value. Its 16 bytes are part of the sum that places the
// header section in FileWriter::Write.
constexpr std::uint8_t kFileHeaderEnd[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                             0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};

HandleRef Ref(std::uint8_t code, std::uint64_t value) { return {code, value}; }

// One object: its data, then its handle references, as one bit stream,
// written into the storage of the objects before it (handed back by Emit).
class ObjectBits {
public:
    // The caller adds the object's own data after this, then calls Handles once, then writes the
    // references. References written before Handles would be counted as data.
    ObjectBits(std::uint16_t type, std::uint64_t handle, BitWriter&& storage) : w(std::move(storage))
    {
        w.Clear();
        w.BS(type);
        // The position of the size depends on the type's code: a type below 256 takes 10 bits and
        // 500 takes 18, so it is noted here and not assumed.
        sizeAt_ = w.BitCount();
        w.RL(0);
        w.H(Ref(0, handle));
        w.BS(0);  // no extended data
    }
    // Marks where the handle references start.
    void Handles()
    {
        // The size is the number of bits from the type up to this point, so it can be filled in
        // only now. The swap puts the low byte first, as a raw long is stored: a count of 0x123 is
        // passed as 0x23010000.
        w.Patch(sizeAt_, __builtin_bswap32(static_cast<std::uint32_t>(w.BitCount())), 32);
    }
    BitWriter w;

private:
    std::uint64_t sizeAt_ = 0;
};

// Appends one object's bytes as the object stream holds them: its size,
// the bytes, their check value.
void AppendObject(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data)
{
    // Taken before the size prefix goes in, because the check value covers the prefix as well as
    // the data. The check is stored low byte first here, while ObjectMap stores its own high byte
    // first.
    const std::size_t at = out.size();
    AppendModularShort(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    const std::uint16_t crc = Crc16(out.data() + at, out.size() - at, 0xC0C1);
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// The start of every entity: the common data, ByLayer linetype and
// lineweight. Model space entities have no owner handle.
ObjectBits EntityStart(std::uint16_t type, std::uint64_t handle, unsigned mode, std::int16_t color,
                       bool explicitLtype, BitWriter&& storage)
{
    // Used for the block begin and end objects; EntityObjects has its own version with combined
    // writes, and the two must produce the same bits. Mode 0 announces an owner handle and 2 means
    // model space without one. With mode 2 the six bits below are 0x14: 0, 10, 10, 0.
    ObjectBits o(type, handle, std::move(storage));
    BitWriter& w = o.w;
    // No preview graphics (B 0), the mode (BB), no reactors (BL 0: 10),
    // links written (B 0).
    w.Bits((mode & 3u) << 3 | 0x4u, 6);
    // A colour of 256 means ByLayer and has a two-bit code of its own. The 16 bits written next
    // are 0x421D with the linetype ByLayer and 0x721D when a linetype handle is to follow.
    w.BS(static_cast<std::uint16_t>(color));
    // Linetype scale 1 (BD: 01), the linetype ByLayer or by handle (BB),
    // plot style ByLayer (BB 00), invisibility 0 (BS: 10), lineweight
    // ByLayer (RC 29).
    w.Bits(0x1u << 14 | (explicitLtype ? 3u : 0u) << 12 | 0x2u << 8 | 29u, 16);
    return o;
}

// Writes the common references in the order the reader expects. The choices must match what
// EntityStart announced: an owner exactly when the mode is 0, and a linetype handle exactly when
// explicitLtype was set. A mismatch would make the reader take one reference for another. The zero
// hard owner stands for no extension dictionary.
void EntityHandles(ObjectBits& o, unsigned mode, std::uint64_t owner, std::uint64_t layer, std::uint64_t ltype,
                   std::uint64_t previous, std::uint64_t next)
{
    o.Handles();
    if (mode == 0)
        o.w.H(Ref(kSoftPointer, owner));
    o.w.H(Ref(kHardOwner, 0));
    o.w.H(Ref(kSoftPointer, previous));
    o.w.H(Ref(kSoftPointer, next));
    o.w.H(Ref(kHardPointer, layer));
    if (ltype)
        o.w.H(Ref(kHardPointer, ltype));
}

// Rounds the start up and the end down to 2 MiB, so that only whole huge pages inside the buffer
// are advised. A buffer from 0x210000 to 0x650000 gives the one page from 0x400000 to 0x600000. A
// buffer that holds no whole page gives an end at or below the start and is left alone. The call
// is a hint, so its result is not looked at.
void AdviseHugePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(1) << 21;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// The entities' objects, written as the reader hands them on. An entity
// links to the one after it, so each waits for the next before it is
// written. Offsets are from the start of these objects.
class EntityObjects {
public:
    // With colored false, the entities are written with colour 256, ByLayer, whatever colour they
    // carry.
    explicit EntityObjects(bool colored) : colored_(colored) {}

    // Saves regrowth and page faults; the vectors still grow if the estimate is low. A DXF of
    // 1,000,000 bytes reserves 565,536 bytes and 10,016 map entries. The advice applies to
    // addresses, so it has to follow the reservation, and a later regrowth moves the data out of
    // the advised range.
    void Reserve(std::size_t dxfBytes)
    {
        // Some 60 bytes of objects for an entity of 100 to 150 DXF bytes.
        bytes_.reserve(dxfBytes / 2 + 65536);
        map_.reserve(dxfBytes / 100 + 16);
        // A large page's objects fill tens of megabytes once: in huge
        // pages that is a fault every 2 MiB, not every 4 KiB.
        AdviseHugePages(bytes_.data(), bytes_.capacity());
        AdviseHugePages(map_.data(), map_.capacity() * sizeof map_[0]);
    }

    void Add(Drawing& d, const Entity& e, std::span<const double> points, std::span<const std::uint32_t> paths,
             std::string_view text)
    {
        // The tables have to be read by the time the first entity comes, since Start looks up
        // handles that Open needs. The loop after it gives the layers known so far a handle in the
        // order of d.layers, so that the entity's layer index also finds its handle.
        if (d.entityCount == 0)
            Start(d);
        // A layer in use has its handle from its first entity on: the
        // table's, or the next from the seed for one the table leaves out.
        while (d.layerHandles.size() < d.layers.size())
            d.layerHandles.push_back(LayerHandle(d, d.layers[d.layerHandles.size()]));
        // The waiting entity must be closed before Open, which clears the bit buffer they share.
        // With handles 30, 31, 32, adding 31 completes 30 with a link to 31 and then opens 31 with
        // a link back to 30.
        if (d.entityCount > 0)
            Close(e.handle);
        else
            d.firstEntity = e.handle;
        ++d.entityCount;
        d.lastEntity = e.handle;
        Open(e, colored_ ? e.color : std::int16_t(256), d.layerHandles[e.layer], points, paths, text);
    }

    // Closes the last entity; then the objects are complete.
    void Finish(const Drawing& d)
    {
        // A zero link ends the chain of entities. This is to be called once, after the last Add,
        // as nothing marks the waiting entity as closed.
        if (d.entityCount > 0)
            Close(0);
        else
            Start(d);  // the same checks without entities
    }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Handed out for change: FileWriter::Write turns the offsets into file offsets in place, and
    // ObjectMap may sort the pairs.
    std::vector<std::pair<std::uint64_t, std::size_t>>& Map() { return map_; }

private:
    // Finds a table entry's handle by its exact name; of several entries with the name the last
    // counts. The table itself must exist, which Start checks first. A handle of 0 is taken as a
    // missing entry.
    static std::uint64_t Entry(const Drawing& d, const char* table, const char* name)
    {
        std::uint64_t handle = 0;
        for (const auto& e : d.FindTable(table)->entries)
            if (e.record.Text(2) == name)
                handle = e.handle;
        if (handle == 0)
            Fail(kCannotRead, std::string("no table entry ") + table + "/" + name);
        return handle;
    }

    // Fails early on a frame that lacks what the entities refer to. The check of LAYER also serves
    // LayerHandle, which uses the table without testing it.
    void Start(const Drawing& d)
    {
        for (const char* table : {"LAYER", "STYLE", "LTYPE"})
            if (!d.FindTable(table))
                Fail(kOutsideSubset, "entities before the tables");
        style_ = Entry(d, "STYLE", "Standard");
        continuous_ = Entry(d, "LTYPE", "Continuous");
    }

    // Takes a new handle from the seed when the table has none for the name: with a seed of 0x100
    // the layer gets 0x100 and the seed becomes 0x101. Add stores the result, so a layer draws
    // from the seed once.
    static std::uint64_t LayerHandle(Drawing& d, const std::string& name)
    {
        std::uint64_t handle = 0;
        for (const auto& e : d.FindTable("LAYER")->entries)
            if (e.record.Text(2) == name)
                handle = e.handle;
        return handle != 0 ? handle : d.handseed++;
    }

    // Writes the entity's object up to its link to the next entity, which
    // Close writes once that is known; nothing of the entity is kept but
    // these bits and the handles after the link.
    void Open(const Entity& e, std::int16_t color, std::uint64_t layer, std::span<const double> points,
              std::span<const std::uint32_t> paths, std::string_view text)
    {
        const double* p = points.data();
        const bool mtext = e.kind == EntityKind::MText, hatch = e.kind == EntityKind::Hatch;
        // These four values are what Close needs after the entity itself is gone. Zero in the
        // linetype or style means that no such reference is written.
        pending_ = e.handle;
        pendingLayer_ = layer;
        // A hatch names the Continuous linetype by handle. The same condition is passed to
        // EntityStart below, which announces the reference, so both must be changed together.
        pendingLtype_ = hatch ? continuous_ : 0;
        pendingStyle_ = mtext ? style_ : 0;
        BitWriter& w = EntityStart(mtext ? kMText : hatch ? kHatch : kLwPolyline, e.handle, 2, color, hatch);
        if (mtext) {
            w.BD3(e.x, e.y, 0);
            w.BD3(0, 0, 1);
            // The text's direction is written as a vector, with the rotation taken in radians: 0
            // gives (1, 0, 0).
            w.BD3(std::cos(e.rotation), std::sin(e.rotation), 0);
            w.BD(e.width);
            w.BD(e.height);
            w.BS(static_cast<std::uint16_t>(e.attachment));
            w.BS(1);
            w.BD(0), w.BD(0);
            w.TV(text);
            w.BS(1), w.BD(1.0), w.B(false);
        } else if (!hatch) {
            // Points are x, y pairs, so the count is half the number of values. No vertices gives
            // a count of 0 and nothing after it.
            const auto count = static_cast<std::uint32_t>(points.size() / 2);
            // For a polyline the entity's width is the constant line width, where for text it was
            // written as the box width. Zero clears the flag and leaves the width out altogether.
            if (e.width != 0.0) {
                // The flag of a constant width (BS 4), then the width.
                if (e.width == 1.0) {
                    // Ten bits hold the short 4 (prefix 01, then the byte 4), and the last two are
                    // the code 01, which alone means 1.0. Together that is 0x411 in 12 bits. For
                    // another width the last two bits are 00 and the full double follows.
                    w.Bits((0x100u | 4u) << 2 | 1u, 12);
                } else {
                    w.Bits((0x100u | 4u) << 2, 12);
                    w.RD(e.width);
                }
            } else {
                w.BS(0);
            }
            w.BL(count);
            for (std::uint32_t k = 0; k < count; ++k) {
                // The first vertex is written in full. Later coordinates are coded against the
                // same axis of the vertex before, for example p[2] against p[0] and p[3] against
                // p[1], which shortens those that repeat or lie close. A reader can thus decode
                // them only in order.
                if (k == 0)
                    w.RD2(p[0], p[1]);
                else
                    w.DD(p[2 * k], p[2 * k - 2]), w.DD(p[2 * k + 1], p[2 * k - 1]);
            }
        } else {
            w.BD(0);
            w.BD3(0, 0, 1);
            w.TV("SOLID");
            // Solid fill, and not associated with boundary objects; the zero after each path's
            // edges below agrees with that.
            w.B(true), w.B(false);
            w.BL(static_cast<std::uint32_t>(paths.size()));
            // One cursor runs through the points of all paths, four values to an edge: start x, y
            // and end x, y. Paths of 4 and 3 edges therefore need 28 values, and the edge counts
            // must add up to what points holds.
            const double* q = p;
            for (const std::uint32_t edges : paths) {
                w.BL(1);
                w.BL(edges);
                for (std::uint32_t j = 0; j < edges; ++j, q += 4) {
                    // The edge type: a straight line, given by its two ends.
                    w.RC(1);
                    w.RD2(q[0], q[1]);
                    w.RD2(q[2], q[3]);
                }
                w.BL(0);
            }
            w.BS(0), w.BS(1);
            w.BL(0);
        }
        // The handle references up to the link: no owner (model space),
        // no extension dictionary, the entity before.
        w.Patch(sizeAt_, __builtin_bswap32(static_cast<std::uint32_t>(w.BitCount())), 32);
        // The first entity has 0 as the one before it. The size was patched just above, so that
        // these references are not counted as data.
        w.H2(Ref(kHardOwner, 0), Ref(kSoftPointer, previous_));
        // Has to come after the link is written, or the entity would name itself as the one before
        // it.
        previous_ = e.handle;
    }

    // The waiting entity's link to the one after it and the handles after
    // the link, then its object.
    void Close(std::uint64_t next)
    {
        // Continues the bits Open left behind. The order is fixed: next entity, layer, then the
        // linetype if one was announced, and last the text style, which belongs to the text's own
        // data rather than to the common part.
        BitWriter& w = bits_;
        w.H2(Ref(kSoftPointer, next), Ref(kHardPointer, pendingLayer_));
        if (pendingLtype_)
            w.H(Ref(kHardPointer, pendingLtype_));
        if (pendingStyle_)
            w.H(Ref(kHardPointer, pendingStyle_));
        w.AlignByte();
        // Noted before the object is appended, so the offset is that of its size prefix, where the
        // map has to point.
        map_.emplace_back(pending_, bytes_.size());
        AppendObject(bytes_, w.Data());
    }

    // As ObjectBits and the common entity data of EntityStart, values
    // that follow each other in one write where they fit.
    BitWriter& EntityStart(std::uint16_t type, std::uint64_t handle, unsigned mode, std::int16_t color,
                           bool explicitLtype)
    {
        BitWriter& w = bits_;
        w.Clear();
        // The type, then the size to come (RL).
        const auto [typeBits, typeCount] = BitWriter::BSCode(type);
        // The type's code and 32 zero bits for the size go in together: 42 bits for a polyline,
        // type 77. The buffer was just cleared, so the size lies right after the type's bits. Mode
        // 2 makes the eight bits that follow the handle 0x94: 10, 0, 10, 10, 0.
        w.Bits(typeBits << 32, typeCount + 32);
        sizeAt_ = typeCount;
        // The handle, no extended data (BS 0), no preview graphics (B 0),
        // the mode (BB), no reactors (BL 0: 10), links written (B 0).
        w.H(Ref(0, handle), 2u << 6 | (mode & 3u) << 3 | 0x4u, 8);
        // The colour, linetype scale 1 (BD: 01), the linetype ByLayer or
        // by handle (BB), plot style ByLayer (BB 00), invisibility 0 (BS:
        // 10), lineweight ByLayer (RC 29).
        const auto [colorBits, colorCount] = BitWriter::BSCode(static_cast<std::uint16_t>(color));
        // The colour's code sits above the 16 fixed bits. ByLayer, 256, has the two-bit code 11,
        // so such an entity with its linetype ByLayer takes 18 bits of value 0x3421D.
        w.Bits(colorBits << 16 | 0x1u << 14 | (explicitLtype ? 3u : 0u) << 12 | 0x2u << 8 | 29u, colorCount + 16);
        return w;
    }

    bool colored_;
    // The first two are set by Start and stay as they are; previous_ moves on with each entity and
    // is 0 before the first.
    std::uint64_t style_ = 0, continuous_ = 0, previous_ = 0;
    // The entity whose object waits for its link to the next.
    std::uint64_t pending_ = 0, pendingLayer_ = 0, pendingLtype_ = 0, pendingStyle_ = 0;
    std::uint64_t sizeAt_ = 0;
    BitWriter bits_;
    std::vector<std::uint8_t> bytes_;
    // Handle and offset of each finished object. The offsets count from the start of bytes_ until
    // FileWriter::Write shifts them.
    std::vector<std::pair<std::uint64_t, std::size_t>> map_;
};

class FileWriter {
public:
    FileWriter(const Drawing& d, EntityObjects& entities) : d_(d), entities_(entities) {}

    // The file in three parts: what comes before the entities' objects,
    // those, and what comes after them.
    std::vector<std::span<const std::uint8_t>> Write()
    {
        // Has to come first: the sections below look up table entries and dictionaries through
        // what it collects.
        Index();
        // The two sections are built before anything is placed, because the offsets of the objects
        // after them depend on their sizes.
        const std::vector<std::uint8_t> header = HeaderSection();
        const std::vector<std::uint8_t> classes = ClassesSection();
        constexpr std::size_t kLocators = 3;
        // 0x19 is the 25 bytes before the locators: 6 of version text, 6 zeros, 1, 4, 2, 2 and 4.
        // Three locators of 9 bytes, the check value and the end mark bring the header section to
        // offset 70. A change in what f receives below has to be matched here.
        const std::size_t headerAt = 0x19 + 9 * kLocators + 2 + 16;
        const std::size_t classesAt = headerAt + header.size();
        // The first 70 bytes stay zero until the file header is copied in at the end, when the
        // place and size of the map are known.
        head_.assign(classesAt + classes.size(), 0);
        std::copy(header.begin(), header.end(), head_.begin() + static_cast<std::ptrdiff_t>(headerAt));
        std::copy(classes.begin(), classes.end(), head_.begin() + static_cast<std::ptrdiff_t>(classesAt));
        target_ = &head_;
        Tables();
        Blocks();
        // The entities' objects follow, then the rest.
        const std::size_t entitiesAt = head_.size();
        // The entity offsets become file offsets here, in place, so Write can run once for a set
        // of entities. It must happen after Blocks, when head_ has its final size.
        for (auto& entry : entities_.Map())
            entry.second += entitiesAt;
        target_ = &tail_;
        // The tail starts after the entity bytes, although these are never copied into it; offsets
        // noted by Emit include this distance.
        targetAt_ = entitiesAt + entities_.Bytes().size();
        ObjectsSection();
        const std::size_t mapAt = targetAt_ + tail_.size();
        ObjectMap();
        const std::size_t mapSize = targetAt_ + tail_.size() - mapAt;

        BitWriter f;
        f.Bytes("AC1015", 6);
        for (int i = 0; i < 6; ++i)
            f.RC(0);
        f.RC(1);
        f.RL(0);  // no preview image
        f.RC(0), f.RC(0);
        f.RS(30);  // ANSI_1252
        f.RL(kLocators);
        // A locator's number is its place in these arrays: header, classes, object map. The two
        // arrays must keep the same order.
        const std::size_t at[3] = {headerAt, classesAt, mapAt};
        const std::size_t size[3] = {header.size(), classes.size(), mapSize};
        for (std::size_t i = 0; i < kLocators; ++i) {
            f.RC(static_cast<std::uint8_t>(i));
            f.RL(static_cast<std::uint32_t>(at[i]));
            f.RL(static_cast<std::uint32_t>(size[i]));
        }
        // Covers the 52 bytes written so far, the fixed part and the locators, so it has to be
        // taken before the check value itself goes in.
        const std::uint16_t crc = static_cast<std::uint16_t>(Crc16(f.Data().data(), f.Data().size(), 0) ^ 0xA598);
        f.RS(crc);
        f.Bytes(kFileHeaderEnd, 16);
        std::copy(f.Data().begin(), f.Data().end(), head_.begin());
        // The spans point into head_, the entities' bytes and tail_. They hold as long as this
        // object and the entities live unchanged.
        return {head_, entities_.Bytes(), tail_};
    }

private:
    // Handles of what the header and the objects point at.
    void Index()
    {
        // Entries are found by table and name, as in "LAYER/0", with the case as written. A later
        // entry of the same name replaces an earlier one.
        for (const auto& table : d_.tables)
            for (const auto& e : table.entries)
                names_[table.name + "/" + e.record.Text(2)] = e.handle;
        // The root is the dictionary without an owner. Its handle decides below which names are
        // required and, in ObjectsSection, which objects are kept.
        for (const Record& r : d_.objects)
            if (r.type == "DICTIONARY" && r.Handle(330) == 0)
                namedObjects_ = r.Handle(5);
        if (namedObjects_ == 0)
            Fail(kCannotRead, "no named object dictionary");
        // Names and targets are paired by position, the first 3 with the first 350 and so on. A
        // name without a target gets 0 here and makes Dictionary fail later.
        for (const Record& r : d_.objects)
            if (r.Handle(5) == namedObjects_)
                for (std::size_t i = 0; const Group* name = r.Find(3, i); ++i)
                    dictionaries_[name->value] = r.Find(350, i) ? HexHandle(r.Find(350, i)->value) : 0;
        for (const char* kept : {"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MLINESTYLE", "ACAD_PLOTSETTINGS",
                                 "ACAD_PLOTSTYLENAME"})
            if (!dictionaries_.count(kept))
                Fail(kCannotRead, std::string("no dictionary ") + kept);
    }

    std::uint64_t Named(const std::string& key, bool required = true) const
    {
        const auto it = names_.find(key);
        if (it == names_.end()) {
            if (required)
                Fail(kCannotRead, "no table entry " + key);
            return 0;
        }
        return it->second;
    }
    std::uint64_t Control(const char* table) const { return d_.FindTable(table)->handle; }

    // Reads the nth group of a header variable, so the x, y and z of a point are nth 0, 1 and 2.
    // The group is wrapped in a record to use the record's own number reading. A variable that is
    // absent or has too few groups gives otherwise.
    double Var(const char* name, double otherwise = 0, int nth = 0) const
    {
        const auto* groups = d_.Variable(name);
        if (!groups || static_cast<int>(groups->size()) <= nth)
            return otherwise;
        Record r{"", {(*groups)[static_cast<std::size_t>(nth)]}};
        return r.Real(r.groups[0].code, otherwise);
    }
    std::string VarText(const char* name) const
    {
        const auto* groups = d_.Variable(name);
        return groups && !groups->empty() ? (*groups)[0].value : std::string();
    }
    bool Flag(const char* name, bool otherwise = false) const { return Var(name, otherwise) != 0; }
    // Goes through a signed short, since turning a negative double straight into an unsigned type
    // is undefined. A value of -2 becomes 65534, the same 16 bits.
    std::uint16_t Short(const char* name, double otherwise = 0) const
    {
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(Var(name, otherwise)));
    }
    void Point3(BitWriter& w, const char* name) const { w.BD3(Var(name, 0, 0), Var(name, 0, 1), Var(name, 0, 2)); }
    void Point2(BitWriter& w, const char* name) const { w.RD2(Var(name, 0, 0), Var(name, 0, 1)); }

    std::vector<std::uint8_t> HeaderSection() const
    {
        // The section carries no names or tags: a reader knows a value by its place alone. A value
        // added, left out or moved shifts what comes after it, so absent variables are still
        // written, with a default. The commas are operators and run left to right, which keeps the
        // writes in order.
        BitWriter w;
        w.BD(412148564080.0), w.BD(1.0), w.BD(1.0), w.BD(1.0);
        w.TV(""), w.TV(""), w.TV(""), w.TV("");
        w.BL(24), w.BL(0);
        w.H(Ref(kHardPointer, 0));  // current viewport entity header
        for (const char* name : {"$DIMASO", "$DIMSHO", "$PLINEGEN", "$ORTHOMODE", "$REGENMODE", "$FILLMODE",
                                 "$QTEXTMODE", "$PSLTSCALE", "$LIMCHECK", "$USRTIMER", "$SKPOLY", "$ANGDIR",
                                 "$SPLFRAME", "$MIRRTEXT", "$WORLDVIEW", "$TILEMODE", "$PLIMCHECK", "$VISRETAIN",
                                 "$DISPSILH", "$PELLIPSE"})
            w.B(Flag(name));
        w.BS(Short("$PROXYGRAPHICS"));
        w.BS(Short("$TREEDEPTH", 3020));
        w.BS(Short("$LUNITS", 2)), w.BS(Short("$LUPREC", 4)), w.BS(Short("$AUNITS")), w.BS(Short("$AUPREC"));
        w.BS(Short("$ATTMODE", 1)), w.BS(Short("$PDMODE"));
        for (const char* name : {"$USERI1", "$USERI2", "$USERI3", "$USERI4", "$USERI5"})
            w.BS(Short(name));
        w.BS(Short("$SPLINESEGS", 8)), w.BS(Short("$SURFU", 6)), w.BS(Short("$SURFV", 6));
        w.BS(Short("$SURFTYPE", 6)), w.BS(Short("$SURFTAB1", 6)), w.BS(Short("$SURFTAB2", 6));
        w.BS(Short("$SPLINETYPE", 6)), w.BS(Short("$SHADEDGE", 3)), w.BS(Short("$SHADEDIF", 70));
        w.BS(Short("$UNITMODE")), w.BS(Short("$MAXACTVP", 64)), w.BS(Short("$ISOLINES", 4));
        w.BS(Short("$CMLJUST")), w.BS(Short("$TEXTQLTY", 50));
        w.BD(Var("$LTSCALE", 1)), w.BD(Var("$TEXTSIZE", 2.5)), w.BD(Var("$TRACEWID", 1));
        w.BD(Var("$SKETCHINC", 1)), w.BD(Var("$FILLETRAD")), w.BD(Var("$THICKNESS")), w.BD(Var("$ANGBASE"));
        w.BD(Var("$PDSIZE")), w.BD(Var("$PLINEWID"));
        for (const char* name : {"$USERR1", "$USERR2", "$USERR3", "$USERR4", "$USERR5", "$CHAMFERA", "$CHAMFERB",
                                 "$CHAMFERC", "$CHAMFERD"})
            w.BD(Var(name));
        w.BD(Var("$FACETRES", 0.5)), w.BD(Var("$CMLSCALE", 20)), w.BD(Var("$CELTSCALE", 1));
        w.TV(VarText("$MENU"));
        for (const char* name : {"$TDCREATE", "$TDUPDATE", "$TDINDWG", "$TDUSRTIMER"}) {
            // A date or duration in days is split into whole days and milliseconds: 2451545.5
            // gives 2451545 and 43200000.
            const double value = Var(name);
            const double day = std::floor(value);
            w.BL(static_cast<std::uint32_t>(day));
            w.BL(static_cast<std::uint32_t>(std::lround((value - day) * 86400000.0)));
        }
        w.BS(Short("$CECOLOR", 256));
        // The next free handle. DwgWriter::Finish and the layers have taken theirs by now, so the
        // value lies past the handles drawn from the seed.
        w.H(Ref(0, d_.handseed));
        // The current layer, text style, linetype and dimension style are stored by name in the
        // DXF and by handle here. A name that no table lists ends the writing.
        w.H(Ref(kHardPointer, Named("LAYER/" + VarText("$CLAYER"))));
        w.H(Ref(kHardPointer, Named("STYLE/" + VarText("$TEXTSTYLE"))));
        w.H(Ref(kHardPointer, Named("LTYPE/" + VarText("$CELTYPE"))));
        w.H(Ref(kHardPointer, Named("DIMSTYLE/" + VarText("$DIMSTYLE"))));
        w.H(Ref(kHardPointer, MlineStyle()));
        w.BD(Var("$PSVPSCALE"));
        // Paper space, then model space.
        for (const char* p : {"$P", "$"}) {
            // The prefix builds the variable names: "$P" and "INSBASE" give "$PINSBASE", while "$"
            // gives "$INSBASE". The limits and extents are spelled out below.
            const std::string s(p);
            Point3(w, (s + "INSBASE").c_str());
            if (s == "$P") {
                Point3(w, "$PEXTMIN"), Point3(w, "$PEXTMAX"), Point2(w, "$PLIMMIN"), Point2(w, "$PLIMMAX");
                w.BD(Var("$PELEVATION"));
            } else {
                Point3(w, "$EXTMIN"), Point3(w, "$EXTMAX"), Point2(w, "$LIMMIN"), Point2(w, "$LIMMAX");
                w.BD(Var("$ELEVATION"));
            }
            const std::string u = s == "$P" ? "$PUCS" : "$UCS";
            Point3(w, (u + "ORG").c_str());
            // The axes fall back coordinate by coordinate to (1, 0, 0) and, on the next line, (0,
            // 1, 0), so a DXF without a user coordinate system gets the world axes and not zero
            // vectors.
            w.BD3(Var((u + "XDIR").c_str(), 1, 0), Var((u + "XDIR").c_str(), 0, 1), Var((u + "XDIR").c_str(), 0, 2));
            w.BD3(Var((u + "YDIR").c_str(), 0, 0), Var((u + "YDIR").c_str(), 1, 1), Var((u + "YDIR").c_str(), 0, 2));
            w.H(Ref(kHardPointer, 0));  // UCSNAME
            w.H(Ref(kHardPointer, 0));  // UCSORTHOREF
            w.BS(Short((u + "ORTHOVIEW").c_str()));
            w.H(Ref(kHardPointer, 0));  // UCSBASE
            for (const char* side : {"TOP", "BOTTOM", "LEFT", "RIGHT", "FRONT", "BACK"})
                Point3(w, (u + "ORG" + side).c_str());
        }
        w.TV(VarText("$DIMPOST")), w.TV(VarText("$DIMAPOST"));
        w.BD(Var("$DIMSCALE", 1)), w.BD(Var("$DIMASZ")), w.BD(Var("$DIMEXO")), w.BD(Var("$DIMDLI"));
        w.BD(Var("$DIMEXE")), w.BD(Var("$DIMRND")), w.BD(Var("$DIMDLE")), w.BD(Var("$DIMTP")), w.BD(Var("$DIMTM"));
        for (const char* name : {"$DIMTOL", "$DIMLIM", "$DIMTIH", "$DIMTOH", "$DIMSE1", "$DIMSE2"})
            w.B(Flag(name));
        w.BS(Short("$DIMTAD")), w.BS(Short("$DIMZIN")), w.BS(Short("$DIMAZIN"));
        w.BD(Var("$DIMTXT")), w.BD(Var("$DIMCEN")), w.BD(Var("$DIMTSZ")), w.BD(Var("$DIMALTF"));
        w.BD(Var("$DIMLFAC", 1)), w.BD(Var("$DIMTVP")), w.BD(Var("$DIMTFAC", 1)), w.BD(Var("$DIMGAP"));
        w.BD(Var("$DIMALTRND"));
        w.B(Flag("$DIMALT")), w.BS(Short("$DIMALTD")), w.B(Flag("$DIMTOFL")), w.B(Flag("$DIMSAH"));
        w.B(Flag("$DIMTIX")), w.B(Flag("$DIMSOXD"));
        w.BS(Short("$DIMCLRD")), w.BS(Short("$DIMCLRE")), w.BS(Short("$DIMCLRT"));
        w.BS(Short("$DIMADEC")), w.BS(Short("$DIMDEC")), w.BS(Short("$DIMTDEC")), w.BS(Short("$DIMALTU"));
        w.BS(Short("$DIMALTTD")), w.BS(Short("$DIMAUNIT")), w.BS(Short("$DIMFRAC")), w.BS(Short("$DIMLUNIT"));
        w.BS(Short("$DIMDSEP")), w.BS(Short("$DIMTMOVE")), w.BS(Short("$DIMJUST"));
        w.B(Flag("$DIMSD1")), w.B(Flag("$DIMSD2"));
        w.BS(Short("$DIMTOLJ")), w.BS(Short("$DIMTZIN")), w.BS(Short("$DIMALTZ")), w.BS(Short("$DIMALTTZ"));
        w.B(Flag("$DIMUPT")), w.BS(Short("$DIMATFIT", 3));
        w.H(Ref(kHardPointer, Named("STYLE/" + VarText("$DIMTXSTY"))));
        for (int i = 0; i < 4; ++i)
            w.H(Ref(kHardPointer, 0));  // DIMLDRBLK, DIMBLK, DIMBLK1, DIMBLK2
        w.BS(Short("$DIMLWD", -2)), w.BS(Short("$DIMLWE", -2));
        w.H(Ref(kHardOwner, Control("BLOCK_RECORD")));
        w.H(Ref(kHardOwner, Control("LAYER")));
        w.H(Ref(kHardOwner, Control("STYLE")));
        w.H(Ref(kHardOwner, Control("LTYPE")));
        w.H(Ref(kHardOwner, Control("VIEW")));
        w.H(Ref(kHardOwner, Control("UCS")));
        w.H(Ref(kHardOwner, Control("VPORT")));
        w.H(Ref(kHardOwner, Control("APPID")));
        w.H(Ref(kHardOwner, Control("DIMSTYLE")));
        // This handle is not in the DXF. DwgWriter::Finish sets it before the header is built, and
        // Tables writes the object it names.
        w.H(Ref(kHardOwner, d_.viewportEntityControl));
        // The lookups by at cannot fail here, as Index has refused a drawing without these names.
        w.H(Ref(kHardPointer, dictionaries_.at("ACAD_GROUP")));
        w.H(Ref(kHardPointer, dictionaries_.at("ACAD_MLINESTYLE")));
        w.H(Ref(kHardOwner, namedObjects_));
        w.BS(1), w.BS(70);
        w.TV(VarText("$HYPERLINKBASE")), w.TV(VarText("$STYLESHEET"));
        w.H(Ref(kHardPointer, dictionaries_.at("ACAD_LAYOUT")));
        w.H(Ref(kHardPointer, dictionaries_.at("ACAD_PLOTSETTINGS")));
        w.H(Ref(kHardPointer, dictionaries_.at("ACAD_PLOTSTYLENAME")));
        // Lineweight in bits 0 to 4, end caps in 5 and 6, joins in 7 and 8, then single flags.
        // 0x200 and 0x400 are inverted: they are set when the variable is off. With none of the
        // variables present the result is 0x1D + 0x200 + 0x800 + 0x2000 = 0x2A1D.
        std::uint32_t flags = LineweightIndex(static_cast<int>(Var("$CELWEIGHT", -1)));
        flags |= (static_cast<std::uint32_t>(Var("$ENDCAPS")) & 3) << 5;
        flags |= (static_cast<std::uint32_t>(Var("$JOINSTYLE")) & 3) << 7;
        if (!Flag("$LWDISPLAY"))
            flags |= 0x200;
        if (!Flag("$XEDIT", true))
            flags |= 0x400;
        if (Flag("$EXTNAMES", true))
            flags |= 0x800;
        if (Flag("$PSTYLEMODE", true))
            flags |= 0x2000;
        if (Flag("$OLESTARTUP"))
            flags |= 0x4000;
        w.BL(flags);
        w.BS(Short("$INSUNITS")), w.BS(Short("$CEPSNTYPE"));
        w.TV(VarText("$FINGERPRINTGUID")), w.TV(VarText("$VERSIONGUID"));
        w.H(Ref(kHardPointer, Named("BLOCK_RECORD/*Paper_Space")));
        w.H(Ref(kHardPointer, Named("BLOCK_RECORD/*Model_Space")));
        w.H(Ref(kHardPointer, Named("LTYPE/ByLayer")));
        w.H(Ref(kHardPointer, Named("LTYPE/ByBlock")));
        w.H(Ref(kHardPointer, Named("LTYPE/Continuous")));
        w.BS(0), w.BS(0), w.BS(0), w.BS(0);
        return Framed(kHeaderStart, w, kHeaderEnd);
    }

    static std::vector<std::uint8_t> Framed(const std::uint8_t (&start)[16], const BitWriter& body,
                                            const std::uint8_t (&end)[16])
    {
        // Lays out the start mark, the body's size with the low byte first, the body, its check
        // value and the end mark. The size counts the body alone.
        std::vector<std::uint8_t> out(start, start + 16);
        const std::uint32_t size = static_cast<std::uint32_t>(body.Data().size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        out.insert(out.end(), body.Data().begin(), body.Data().end());
        // Skips the 16 bytes of the start mark: the check covers the size and the body.
        const std::uint16_t crc = Crc16(out.data() + 16, out.size() - 16, 0xC0C1);
        out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        out.push_back(static_cast<std::uint8_t>(crc >> 8));
        out.insert(out.end(), end, end + 16);
        return out;
    }

    // Turns a DXF lineweight into the five-bit index the file stores, so 25 becomes 7. The
    // negative values are ByLayer, ByBlock and the default. A weight that is not in the list is
    // written as the default, not rounded to a near one.
    static std::uint32_t LineweightIndex(int lineweight)
    {
        static const int kWeights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                       53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
        if (lineweight == -1)
            return 29;
        if (lineweight == -2)
            return 30;
        if (lineweight == -3)
            return 31;
        for (std::uint32_t i = 0; i < 24; ++i)
            if (kWeights[i] == lineweight)
                return i;
        return 31;
    }

    std::vector<std::uint8_t> ClassesSection() const
    {
        BitWriter w;
        // Must be the number Dictionary uses for a dictionary with a default. The class is
        // declared whether or not such a dictionary follows.
        w.BS(kDictionaryWithDefault);
        w.BS(0);
        w.TV("ObjectDBX Classes");
        w.TV("AcDbDictionaryWithDefault");
        w.TV("ACDBDICTIONARYWDFLT");
        w.B(false);
        w.BS(0x1F3);
        return Framed(kClassesStart, w, kClassesEnd);
    }

    std::uint64_t MlineStyle() const
    {
        // Looks for the style the header variable names, as there is no table for these; the first
        // match counts.
        for (const Record& r : d_.objects)
            if (r.type == "MLINESTYLE" && r.Text(2) == VarText("$CMLSTYLE"))
                return r.Handle(5);
        Fail(kCannotRead, "no current multiline style");
    }

    // Appends one object and notes where it lies; its storage serves the
    // next object.
    void Emit(std::uint64_t handle, ObjectBits& o)
    {
        o.w.AlignByte();
        // The offset is taken before the append, so it names the start of the object in the file.
        // target_ and targetAt_ decide which part that is.
        map_.emplace_back(handle, targetAt_ + target_->size());
        AppendObject(*target_, o.w.Data());
        // The object has given up its buffer after this, so nothing more may be written through o.
        spare_ = std::move(o.w);
    }

    // The reactors a DXF record names in its {ACAD_REACTORS group.
    static std::vector<std::uint64_t> Reactors(const Record& r)
    {
        std::vector<std::uint64_t> out;
        bool inside = false;
        // The opening 102 of the group turns collecting on, and the closing one, having another
        // value, turns it off. The same code 330 outside the group names the owner, which is why
        // the two must be told apart.
        for (const Group& g : r.groups) {
            if (g.code == 102)
                inside = g.value == "{ACAD_REACTORS";
            else if (inside && g.code == 330)
                out.push_back(HexHandle(g.value));
        }
        return out;
    }
    // The owner: the 330 outside the reactor group.
    static std::uint64_t Owner(const Record& r)
    {
        bool inside = false;
        // The first 330 outside the reactors counts. The root dictionary has none that names an
        // object, and an absent owner gives 0.
        for (const Group& g : r.groups) {
            if (g.code == 102)
                inside = g.value == "{ACAD_REACTORS";
            else if (!inside && g.code == 330)
                return HexHandle(g.value);
        }
        return 0;
    }

    static void CommonHandles(ObjectBits& o, std::uint64_t owner, const std::vector<std::uint64_t>& reactors)
    {
        // Ends the object's data, so everything else must be written before this call and
        // type-specific references after it.
        o.Handles();
        o.w.H(Ref(kSoftPointer, owner));
        for (std::uint64_t r : reactors)
            o.w.H(Ref(kSoftPointer, r));
        o.w.H(Ref(kHardOwner, 0));
    }

    // An object of the OBJECTS section: its own handle and reactors, and
    // after its data its owner, reactors and (no) extension dictionary.
    ObjectBits ObjectStart(std::uint16_t type, const Record& r)
    {
        ObjectBits o(type, r.Handle(5), std::move(spare_));
        // The count stands in the data and the handles far behind it. Both come from Reactors on
        // the same record, which keeps them equal.
        o.w.BL(static_cast<std::uint32_t>(Reactors(r).size()));
        return o;
    }
    static void ObjectHandles(ObjectBits& o, const Record& r) { CommonHandles(o, Owner(r), Reactors(r)); }

    void Control(std::uint16_t type, std::uint64_t handle, const std::vector<std::uint64_t>& entries,
                 const std::vector<std::uint64_t>& extra = {})
    {
        ObjectBits o(type, handle, std::move(spare_));
        o.w.BL(0);
        // Counts entries alone. The extra handles, model and paper space or ByBlock and ByLayer,
        // follow uncounted, and a reader expects them by the type of the control object.
        o.w.BL(static_cast<std::uint32_t>(entries.size()));
        // The dimension style control carries one more byte than the others; without it the data
        // would end early.
        if (type == kDimstyleControl)
            o.w.RC(0);
        CommonHandles(o, 0, {});
        for (std::uint64_t e : entries)
            o.w.H(Ref(kSoftOwner, e));
        for (std::uint64_t e : extra)
            o.w.H(Ref(kHardOwner, e));
        Emit(handle, o);
    }

    // The start of every table entry.
    ObjectBits Entry(std::uint16_t type, std::uint64_t handle, const std::string& name)
    {
        ObjectBits o(type, handle, std::move(spare_));
        // The values around the name are no reactors and no external reference, the same for all
        // the tables. The caller then adds its own data and calls EntryHandles before its own
        // references.
        o.w.BL(0);
        o.w.TV(name);
        o.w.B(false);
        o.w.BS(0);
        o.w.B(false);
        return o;
    }
    static void EntryHandles(ObjectBits& o, std::uint64_t control)
    {
        CommonHandles(o, control, {});
        o.w.H(Ref(kHardPointer, 0));  // external reference block
    }

    std::vector<std::uint64_t> EntryHandlesOf(const char* table, std::initializer_list<const char*> except = {}) const
    {
        // Keeps the table's order. The excepted names are those a control object lists apart, and
        // they are compared with their case.
        std::vector<std::uint64_t> out;
        for (const auto& e : d_.FindTable(table)->entries) {
            bool skip = false;
            for (const char* name : except)
                skip = skip || e.record.Text(2) == name;
            if (!skip)
                out.push_back(e.handle);
        }
        return out;
    }

    void Tables()
    {
        Control(kBlockControl, Control("BLOCK_RECORD"),
                EntryHandlesOf("BLOCK_RECORD", {"*Model_Space", "*Paper_Space"}),
                {Named("BLOCK_RECORD/*Model_Space"), Named("BLOCK_RECORD/*Paper_Space")});
        // The table's layers come first, then those met on entities alone. A layer found in the
        // table already carries the table's handle, so the search keeps it from being listed
        // twice.
        std::vector<std::uint64_t> layers = EntryHandlesOf("LAYER");
        for (std::size_t i = 0; i < d_.layers.size(); ++i)
            if (std::find(layers.begin(), layers.end(), d_.layerHandles[i]) == layers.end())
                layers.push_back(d_.layerHandles[i]);
        Control(kLayerControl, Control("LAYER"), layers);
        Control(kStyleControl, Control("STYLE"), EntryHandlesOf("STYLE"));
        Control(kLtypeControl, Control("LTYPE"), EntryHandlesOf("LTYPE", {"ByLayer", "ByBlock"}),
                {Named("LTYPE/ByBlock"), Named("LTYPE/ByLayer")});
        Control(kViewControl, Control("VIEW"), {});
        Control(kUcsControl, Control("UCS"), {});
        Control(kVportControl, Control("VPORT"), EntryHandlesOf("VPORT"));
        Control(kAppidControl, Control("APPID"), EntryHandlesOf("APPID"));
        Control(kDimstyleControl, Control("DIMSTYLE"), EntryHandlesOf("DIMSTYLE"));
        Control(kVpEntHdrControl, d_.viewportEntityControl, {});
        for (const auto& table : d_.tables)
            for (const auto& e : table.entries)
                TableEntryObject(table, e);
        // Layers the table leaves out: on, plotted, the default lineweight,
        // with layer 0's plot style.
        std::uint64_t plotStyle = 0;
        // Group 390 of layer 0 names its plot style, which the added layers share; 0 stays if the
        // record has none.
        for (const auto& e : d_.FindTable("LAYER")->entries)
            if (e.record.Text(2) == "0")
                plotStyle = e.record.Handle(390);
        // Compared by handle, as above, so that exactly the layers added to the control object get
        // an object here. Their flags 0x3F0 are the default lineweight 31 shifted by 5, 0x3E0, and
        // the plotted bit 0x10.
        const std::vector<std::uint64_t> listed = EntryHandlesOf("LAYER");
        for (std::size_t i = 0; i < d_.layers.size(); ++i)
            if (std::find(listed.begin(), listed.end(), d_.layerHandles[i]) == listed.end())
                LayerObject(d_.layerHandles[i], d_.layers[i], 7, Named("LTYPE/Continuous"), plotStyle, 0x3F0);
    }

    void LayerObject(std::uint64_t handle, const std::string& name, int color, std::uint64_t ltype,
                     std::uint64_t plotStyle, std::uint16_t flags)
    {
        ObjectBits o = Entry(kLayer, handle, name);
        o.w.BS(flags);
        // A negative colour marks a layer that is off in the DXF. That state goes into the flags,
        // so the colour itself is written positive.
        o.w.BS(static_cast<std::uint16_t>(std::abs(color)));
        EntryHandles(o, Control("LAYER"));
        o.w.H(Ref(kHardPointer, plotStyle));
        o.w.H(Ref(kHardPointer, ltype));
        Emit(handle, o);
    }

    void TableEntryObject(const Drawing::Table& table, const TableEntry& e)
    {
        const Record& r = e.record;
        const std::string name = r.Text(2);
        if (table.name == "LAYER") {
            // Lineweight index from bit 5 up, then frozen 1, off 2, locked 8 and plotted 0x10. A
            // plotted layer with weight 25 and colour -3 gets 7 * 32 + 0x10 + 2 = 0xF2. Without
            // group 370 the default weight is taken, and without 290 the layer plots.
            std::uint16_t flags = static_cast<std::uint16_t>(LineweightIndex(static_cast<int>(r.Int(370, -3))) << 5);
            const long long f = r.Int(70);
            if (f & 1)
                flags |= 1;
            if (f & 4)
                flags |= 8;
            if (r.Int(290, 1))
                flags |= 0x10;
            // Set when the layer is off: AutoCAD's files and the readers
            // of them use the bit so, where the published layout calls it
            // "on".
            if (r.Int(62, 7) < 0)
                flags |= 2;
            LayerObject(e.handle, name, static_cast<int>(r.Int(62, 7)), Named("LTYPE/" + r.Text(6, "Continuous")),
                        r.Handle(390), flags);
        } else if (table.name == "LTYPE") {
            // Dash data is not written below, so a linetype that has dashes is refused rather than
            // changed into a plain line.
            if (r.Int(73) != 0)
                Outside("linetype with dashes");
            ObjectBits o = Entry(kLtype, e.handle, name);
            o.w.TV(r.Text(3));
            o.w.BD(r.Real(40));
            o.w.RC(static_cast<std::uint8_t>(r.Int(72, 65)));
            o.w.RC(0);
            // The text area of 256 bytes is part of the layout even without dashes.
            for (int i = 0; i < 256; ++i)
                o.w.RC(0);
            EntryHandles(o, table.handle);
            Emit(e.handle, o);
        } else if (table.name == "STYLE") {
            ObjectBits o = Entry(kStyle, e.handle, name);
            const long long f = r.Int(70);
            // The vertical flag, bit 4, comes before the shape file flag, bit 1, contrary to their
            // order in the DXF value.
            o.w.B(f & 4);
            o.w.B(f & 1);
            o.w.BD(r.Real(40)), o.w.BD(r.Real(41, 1)), o.w.BD(r.Real(50));
            o.w.RC(static_cast<std::uint8_t>(r.Int(71)));
            o.w.BD(r.Real(42, 0.2));
            o.w.TV(r.Text(3)), o.w.TV(r.Text(4));
            EntryHandles(o, table.handle);
            Emit(e.handle, o);
        } else if (table.name == "APPID") {
            ObjectBits o = Entry(kAppid, e.handle, name);
            o.w.RC(0);
            EntryHandles(o, table.handle);
            Emit(e.handle, o);
        } else if (table.name == "VPORT") {
            VportObject(table, e);
        } else if (table.name == "DIMSTYLE") {
            DimstyleObject(table, e);
        } else if (table.name == "BLOCK_RECORD") {
            BlockRecordObject(table, e);
        } else {
            Outside("entry of table " + table.name);
        }
    }

    [[noreturn]] static void Outside(const std::string& what) { Fail(kOutsideSubset, what); }

    void VportObject(const Drawing::Table& table, const TableEntry& e)
    {
        const Record& r = e.record;
        ObjectBits o = Entry(kVport, e.handle, r.Text(2));
        BitWriter& w = o.w;
        const double height = r.Real(40, 1);
        w.BD(height);
        // The DXF gives the width as a ratio to the height and the file holds the width itself:
        // ratio 1.5 at height 10 is written as 15.
        w.BD(r.Real(41, 1) * height);
        w.RD2(r.Real(12), r.Real(22));
        w.BD3(r.Real(17), r.Real(27), r.Real(37));
        w.BD3(r.Real(16), r.Real(26), r.Real(36, 1));
        // Angles are in degrees in the DXF and in radians here; the one further down is treated
        // the same way.
        w.BD(r.Real(51) * 3.14159265358979323846 / 180.0);
        w.BD(r.Real(42, 50)), w.BD(r.Real(43)), w.BD(r.Real(44));
        // The low four bits of group 71 go in together, and bit 4 of the same group is written
        // again on its own further down.
        w.Bits(static_cast<std::uint64_t>(r.Int(71)) & 0xF, 4);
        w.RC(static_cast<std::uint8_t>(r.Int(281)));
        w.RD2(r.Real(10), r.Real(20));
        w.RD2(r.Real(11, 1), r.Real(21, 1));
        w.B((r.Int(71) & 4) != 0);
        w.BS(static_cast<std::uint16_t>(r.Int(72, 1000)));
        w.B(r.Int(73, 1) != 0);
        w.BB(static_cast<unsigned>(r.Int(74, 3)));
        w.B(r.Int(76) != 0);
        w.RD2(r.Real(15), r.Real(25));
        w.B(r.Int(75) != 0);
        w.B(r.Int(77) != 0);
        w.BS(static_cast<std::uint16_t>(r.Int(78)));
        w.BD(r.Real(50) * 3.14159265358979323846 / 180.0);
        w.RD2(r.Real(13), r.Real(23));
        w.RD2(r.Real(14), r.Real(24));
        w.B(r.Int(65, 1) != 0);
        w.B(false);
        w.BD3(r.Real(110), r.Real(120), r.Real(130));
        w.BD3(r.Real(111, 1), r.Real(121), r.Real(131));
        w.BD3(r.Real(112), r.Real(122, 1), r.Real(132));
        w.BD(r.Real(146));
        w.BS(static_cast<std::uint16_t>(r.Int(79)));
        EntryHandles(o, table.handle);
        w.H(Ref(kHardPointer, 0));  // named UCS
        w.H(Ref(kHardPointer, 0));  // base UCS
        Emit(e.handle, o);
    }

    void DimstyleObject(const Drawing::Table& table, const TableEntry& e)
    {
        const Record& r = e.record;
        ObjectBits o = Entry(kDimstyle, e.handle, r.Text(2));
        BitWriter& w = o.w;
        // The header's dimension values stand for what the record leaves
        // out, as the DXF reference gives them.
        auto real = [&](int code, const char* name, double otherwise = 0) { w.BD(r.Real(code, Var(name, otherwise))); };
        auto flag = [&](int code, const char* name) { w.B(r.Int(code, Flag(name)) != 0); };
        auto shortv = [&](int code, const char* name, double otherwise = 0) {
            w.BS(static_cast<std::uint16_t>(static_cast<std::int16_t>(r.Int(code, static_cast<long long>(Var(name, otherwise))))));
        };
        // The order is that of the file and not that of the group codes, and a reader depends on
        // it. It also has to be kept apart from HeaderSection, where the same variables go in with
        // other values between them.
        w.TV(r.Text(3, VarText("$DIMPOST"))), w.TV(r.Text(4, VarText("$DIMAPOST")));
        real(40, "$DIMSCALE", 1), real(41, "$DIMASZ"), real(42, "$DIMEXO"), real(43, "$DIMDLI"), real(44, "$DIMEXE");
        real(45, "$DIMRND"), real(46, "$DIMDLE"), real(47, "$DIMTP"), real(48, "$DIMTM");
        flag(71, "$DIMTOL"), flag(72, "$DIMLIM"), flag(73, "$DIMTIH"), flag(74, "$DIMTOH"), flag(75, "$DIMSE1");
        flag(76, "$DIMSE2");
        shortv(77, "$DIMTAD"), shortv(78, "$DIMZIN"), shortv(79, "$DIMAZIN");
        real(140, "$DIMTXT"), real(141, "$DIMCEN"), real(142, "$DIMTSZ"), real(143, "$DIMALTF");
        real(144, "$DIMLFAC", 1), real(145, "$DIMTVP"), real(146, "$DIMTFAC", 1), real(147, "$DIMGAP");
        real(148, "$DIMALTRND");
        flag(170, "$DIMALT"), shortv(171, "$DIMALTD"), flag(172, "$DIMTOFL"), flag(173, "$DIMSAH");
        flag(174, "$DIMTIX"), flag(175, "$DIMSOXD");
        shortv(176, "$DIMCLRD"), shortv(177, "$DIMCLRE"), shortv(178, "$DIMCLRT");
        shortv(179, "$DIMADEC"), shortv(271, "$DIMDEC"), shortv(272, "$DIMTDEC"), shortv(273, "$DIMALTU");
        shortv(274, "$DIMALTTD"), shortv(275, "$DIMAUNIT"), shortv(276, "$DIMFRAC"), shortv(277, "$DIMLUNIT");
        shortv(278, "$DIMDSEP"), shortv(279, "$DIMTMOVE"), shortv(280, "$DIMJUST");
        flag(281, "$DIMSD1"), flag(282, "$DIMSD2");
        shortv(283, "$DIMTOLJ"), shortv(284, "$DIMTZIN"), shortv(285, "$DIMALTZ"), shortv(286, "$DIMALTTZ");
        flag(288, "$DIMUPT"), shortv(289, "$DIMATFIT", 3);
        shortv(371, "$DIMLWD", -2), shortv(372, "$DIMLWE", -2);
        w.B(false);
        EntryHandles(o, table.handle);
        // The text style comes first, then four empty references for the arrow blocks.
        w.H(Ref(kHardPointer, r.Handle(340)));
        for (int i = 0; i < 4; ++i)
            w.H(Ref(kHardPointer, 0));
        Emit(e.handle, o);
    }

    const Record* BlockOf(const char* type, std::uint64_t owner) const
    {
        // A block's begin and end records name their block record as owner. The result is never
        // null, as a missing record fails; it points into the drawing and is not to be kept beyond
        // it.
        for (const Record& b : d_.blocks)
            if (b.type == type && b.Handle(330) == owner)
                return &b;
        Fail(kCannotRead, std::string("no ") + type + " of a block record");
    }

    void BlockRecordObject(const Drawing::Table& table, const TableEntry& e)
    {
        const Record& r = e.record;
        const bool model = r.Text(2) == "*Model_Space";
        ObjectBits o = Entry(kBlockHeader, e.handle, r.Text(2));
        BitWriter& w = o.w;
        w.B(true);  // anonymous (the * names)
        w.B(false), w.B(false), w.B(false), w.B(false);
        w.BD3(0, 0, 0);
        w.TV("");
        w.RC(0);
        w.TV("");
        w.BL(0);
        EntryHandles(o, table.handle);
        const Record* begin = BlockOf("BLOCK", e.handle);
        const Record* end = BlockOf("ENDBLK", e.handle);
        w.H(Ref(kHardOwner, begin->Handle(5)));
        // Entities belong to model space alone, so another block, or a drawing without entities,
        // gets zeros for its first and last. The values are final because the entities were closed
        // before this writer was made.
        const bool any = model && d_.entityCount > 0;
        w.H(Ref(kSoftPointer, any ? d_.firstEntity : 0));
        w.H(Ref(kSoftPointer, any ? d_.lastEntity : 0));
        // The end of the block follows the first and last entity, not the block's begin, and the
        // layout's handle comes last.
        w.H(Ref(kHardOwner, end->Handle(5)));
        w.H(Ref(kHardPointer, r.Handle(340)));
        Emit(e.handle, o);
    }

    void Blocks()
    {
        for (const Record& b : d_.blocks) {
            const std::uint64_t handle = b.Handle(5);
            const std::uint64_t layer = Named("LAYER/" + b.Text(8, "0"));
            // Mode 0 has the owner written, here the block record, unlike the streamed entities.
            // Records other than BLOCK are written as block ends, which carry no name.
            ObjectBits o = EntityStart(b.type == "BLOCK" ? kBlock : kEndBlk, handle, 0, 256, false, std::move(spare_));
            if (b.type == "BLOCK")
                o.w.TV(b.Text(2));
            EntityHandles(o, 0, b.Handle(330), layer, 0, 0, 0);
            Emit(handle, o);
        }
    }

    void Dictionary(const Record& r, bool withDefault)
    {
        const std::uint64_t handle = r.Handle(5);
        const bool named = handle == namedObjects_;
        // Collected before anything is written, because the number of items stands ahead of them
        // in the object.
        std::vector<std::pair<std::string, std::uint64_t>> items;
        for (std::size_t i = 0; const Group* name = r.Find(3, i); ++i) {
            const Group* value = r.Find(350, i);
            if (!value)
                Fail(kCannotRead, "dictionary entry without object");
            const std::uint64_t target = HexHandle(value->value);
            // An entry is dropped when its object is not written, so that no reference leads
            // nowhere. The root dictionary goes by the names below instead.
            if (!written_.count(target) && !named)
                continue;
            if (named && !(name->value == "ACAD_GROUP" || name->value == "ACAD_LAYOUT" ||
                           name->value == "ACAD_MLINESTYLE" || name->value == "ACAD_PLOTSETTINGS" ||
                           name->value == "ACAD_PLOTSTYLENAME"))
                continue;
            items.emplace_back(name->value, target);
        }
        ObjectBits o = ObjectStart(withDefault ? kDictionaryWithDefault : kDictionary, r);
        o.w.BL(static_cast<std::uint32_t>(items.size()));
        o.w.BS(static_cast<std::uint16_t>(r.Int(281, 0)));
        o.w.RC(0);
        // Names go into the data and handles into the references. They are matched by position, so
        // both loops have to run over the same list.
        for (const auto& item : items)
            o.w.TV(item.first);
        ObjectHandles(o, r);
        for (const auto& item : items)
            o.w.H(Ref(kSoftOwner, item.second));
        if (withDefault)
            o.w.H(Ref(kHardPointer, r.Handle(340)));
        Emit(handle, o);
    }

    void Layout(const Record& r)
    {
        ObjectBits o = ObjectStart(kLayout, r);
        BitWriter& w = o.w;
        // The plot settings come first, then the layout's own groups; the
        // name (1) and flags (70) appear in both parts.
        const Group* layoutMark = nullptr;
        for (const Group& g : r.groups)
            if (g.code == 100 && g.value == "AcDbLayout")
                layoutMark = &g;
        if (!layoutMark)
            Fail(kCannotRead, "LAYOUT without its subclass");
        Record plot{"", {}}, own{"", {}};
        bool second = false;
        // Cuts the record at the marker, because code 1 or 70 before it means something else than
        // after it. The addresses can be compared since r.groups is not changed in between. The
        // marker itself lands in own, where its code is not asked for.
        for (const Group& g : r.groups) {
            if (&g == layoutMark)
                second = true;
            (second ? own : plot).groups.push_back(g);
        }
        w.TV(plot.Text(1)), w.TV(plot.Text(2));
        w.BS(static_cast<std::uint16_t>(plot.Int(70)));
        w.BD(plot.Real(40)), w.BD(plot.Real(41)), w.BD(plot.Real(42)), w.BD(plot.Real(43));
        w.BD(plot.Real(44)), w.BD(plot.Real(45));
        w.TV(plot.Text(4));
        w.BD2(plot.Real(46), plot.Real(47));
        w.BS(static_cast<std::uint16_t>(plot.Int(72))), w.BS(static_cast<std::uint16_t>(plot.Int(73)));
        w.BS(static_cast<std::uint16_t>(plot.Int(74)));
        w.BD2(plot.Real(48), plot.Real(49));
        w.BD2(plot.Real(140), plot.Real(141));
        w.TV(plot.Text(6));
        w.BD(plot.Real(142, 1)), w.BD(plot.Real(143, 1));
        w.TV(plot.Text(7));
        w.BS(static_cast<std::uint16_t>(plot.Int(75)));
        w.BD(plot.Real(147, 1));
        w.BD2(plot.Real(148), plot.Real(149));
        w.TV(own.Text(1));
        w.BS(static_cast<std::uint16_t>(own.Int(71)));
        w.BS(static_cast<std::uint16_t>(own.Int(70)));
        w.BD3(own.Real(13), own.Real(23), own.Real(33));
        w.RD2(own.Real(10), own.Real(20));
        w.RD2(own.Real(11), own.Real(21));
        w.BD3(own.Real(12), own.Real(22), own.Real(32));
        w.BD3(own.Real(16, 1), own.Real(26), own.Real(36));
        w.BD3(own.Real(17), own.Real(27, 1), own.Real(37));
        w.BD(own.Real(146));
        w.BS(static_cast<std::uint16_t>(own.Int(76)));
        w.BD3(own.Real(14), own.Real(24), own.Real(34));
        w.BD3(own.Real(15), own.Real(25), own.Real(35));
        ObjectHandles(o, r);
        // The block record follows the layout's subclass marker.
        std::uint64_t block = 0;
        for (const Group& g : own.groups)
            if (g.code == 330)
                block = HexHandle(g.value);
        w.H(Ref(kSoftPointer, block));
        w.H(Ref(kSoftPointer, 0));
        w.H(Ref(kHardPointer, 0));
        w.H(Ref(kHardPointer, 0));
        Emit(r.Handle(5), o);
    }

    void MlineStyleObject(const Record& r)
    {
        ObjectBits o = ObjectStart(kMlineStyle, r);
        BitWriter& w = o.w;
        w.TV(r.Text(2)), w.TV(r.Text(3));
        w.BS(static_cast<std::uint16_t>(r.Int(70)));
        w.BS(static_cast<std::uint16_t>(r.Int(62, 256)));
        w.BD(r.Real(51, 90) * 3.14159265358979323846 / 180.0);
        w.BD(r.Real(52, 90) * 3.14159265358979323846 / 180.0);
        const long long lines = r.Int(71);
        // The bound is checked before the count is cut down to one byte, and it also limits the
        // loop.
        if (lines < 0 || lines > 16)
            Outside("multiline style lines");
        w.RC(static_cast<std::uint8_t>(lines));
        for (long long i = 0; i < lines; ++i) {
            const Group* offset = r.Find(49, static_cast<std::size_t>(i));
            const Group* color = r.Find(62, static_cast<std::size_t>(i + 1));
            w.BD(offset ? Record{"", {*offset}}.Real(49) : 0);
            w.BS(color ? static_cast<std::uint16_t>(Record{"", {*color}}.Int(62)) : 256);
            w.BS(32767);  // by layer
        }
        ObjectHandles(o, r);
        Emit(r.Handle(5), o);
    }

    void Placeholder(const Record& r)
    {
        ObjectBits o = ObjectStart(kPlaceholder, r);
        ObjectHandles(o, r);
        Emit(r.Handle(5), o);
    }

    void ObjectsSection()
    {
        // What is kept: the dictionaries the named object dictionary keeps
        // and what they hold, in the DXF's order.
        std::set<std::uint64_t> keep{namedObjects_};
        for (const char* kept : {"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MLINESTYLE", "ACAD_PLOTSETTINGS",
                                 "ACAD_PLOTSTYLENAME"})
            keep.insert(dictionaries_.at(kept));
        // Adds what the kept dictionaries point at. The root's own targets are left out, or every
        // dictionary it lists would be kept along with the required ones.
        for (const Record& r : d_.objects)
            if (keep.count(r.Handle(5)))
                for (std::size_t i = 0; const Group* target = r.Find(350, i); ++i)
                    if (r.Handle(5) != namedObjects_)
                        keep.insert(HexHandle(target->value));
        // Complete before the first object is written, because a dictionary may stand ahead of the
        // objects it lists and asks written_ about them.
        for (const Record& r : d_.objects)
            if (keep.count(r.Handle(5)))
                written_.insert(r.Handle(5));
        // An object nobody kept is passed over, while a kept one of an unknown type fails: leaving
        // it out would break the dictionary that names it.
        for (const Record& r : d_.objects) {
            if (!keep.count(r.Handle(5)))
                continue;
            if (r.type == "DICTIONARY")
                Dictionary(r, false);
            else if (r.type == "ACDBDICTIONARYWDFLT")
                Dictionary(r, true);
            else if (r.type == "LAYOUT")
                Layout(r);
            else if (r.type == "MLINESTYLE")
                MlineStyleObject(r);
            else if (r.type == "ACDBPLACEHOLDER")
                Placeholder(r);
            else
                Outside("object " + r.type + " in a kept dictionary");
        }
    }

    void ObjectMap()
    {
        // The entities' handles rise as a rule: only the rest needs sorting.
        std::sort(map_.begin(), map_.end());
        // Both lists must be in order for the merge below. Handles then rise through the whole
        // map, and a handle used twice shows up as two equal neighbours, even when one is an
        // entity and the other is not.
        auto& entities = entities_.Map();
        if (!std::is_sorted(entities.begin(), entities.end()))
            std::sort(entities.begin(), entities.end());
        std::vector<std::pair<std::uint64_t, std::size_t>> all(map_.size() + entities.size());
        std::merge(map_.begin(), map_.end(), entities.begin(), entities.end(), all.begin());
        for (std::size_t i = 1; i < all.size(); ++i)
            if (all[i].first == all[i - 1].first)
                Fail(kCannotRead, "handle used twice");
        std::uint64_t lastHandle = 0;
        std::int64_t lastAt = 0;
        // A piece ends once it holds 2020 bytes; a pair takes at most 20.
        std::uint8_t block[2020 + 20];
        std::uint8_t* end = block;
        auto flush = [&] {
            // The size counts its own two bytes but not the check value after the piece, and is
            // stored high byte first.
            const std::size_t size = static_cast<std::size_t>(end - block) + 2;
            const std::size_t at = tail_.size();
            tail_.push_back(static_cast<std::uint8_t>(size >> 8));
            tail_.push_back(static_cast<std::uint8_t>(size & 0xFF));
            tail_.insert(tail_.end(), block, end);
            const std::uint16_t crc = Crc16(tail_.data() + at, tail_.size() - at, 0xC0C1);
            tail_.push_back(static_cast<std::uint8_t>(crc >> 8));
            tail_.push_back(static_cast<std::uint8_t>(crc & 0xFF));
            end = block;
            // Differences start again from zero, so the first pair of a piece holds the full
            // handle and offset and a piece can be read without those before it.
            lastHandle = 0;
            lastAt = 0;
        };
        for (const auto& [handle, at] : all) {
            // Pairs hold differences from the pair before. Handle 0x10 at 500 and 0x12 at 460 give
            // 16, 500 and then 2, -40. The offset needs the signed form because objects do not lie
            // in the order of their handles.
            end = PutModularChar(end, static_cast<std::int64_t>(handle - lastHandle), false);
            end = PutModularChar(end, static_cast<std::int64_t>(at) - lastAt, true);
            lastHandle = handle;
            lastAt = static_cast<std::int64_t>(at);
            // Tested after the pair is in: a pair starts at 2019 bytes at the latest and ends by
            // 2039, inside the block's 2040.
            if (end - block >= 2020)
                flush();
        }
        if (end != block)
            flush();
        // The piece with no pairs, whose size is 2, ends the map. It is written even when the loop
        // has just flushed a full piece.
        flush();
    }

    // Held by reference, like the entities: the drawing must stay in place until Write has
    // returned.
    const Drawing& d_;
    EntityObjects& entities_;
    std::map<std::string, std::uint64_t> names_;
    std::map<std::string, std::uint64_t> dictionaries_;
    // Handles of the objects that ObjectsSection writes, which Dictionary uses to drop entries.
    std::set<std::uint64_t> written_;
    std::uint64_t namedObjects_ = 0;
    // Objects other than the entities, with their offsets in the file.
    std::vector<std::pair<std::uint64_t, std::size_t>> map_;
    // The file before the entities' objects and after them; the part being
    // written and its offset in the file.
    std::vector<std::uint8_t> head_, tail_;
    // Points into this same object, so a copied or moved writer would still write to the old one's
    // buffer. DwgWriter holds it by pointer and builds it in place.
    std::vector<std::uint8_t>* target_ = &head_;
    std::size_t targetAt_ = 0;
    // The bit buffer passed from object to object: taken when one starts and given back by Emit,
    // so two objects cannot be under way with it at once.
    BitWriter spare_;
};

} // namespace

struct DwgWriter::State {
    explicit State(bool colored) : entities(colored) {}
    // Declared before file, which refers to it: members are destroyed in reverse, so the reference
    // does not outlive its target.
    EntityObjects entities;
    std::unique_ptr<FileWriter> file;
};

DwgWriter::DwgWriter(bool colored) : state_(std::make_unique<State>(colored)) {}

// Defined here because destroying the pointer needs State to be a complete type.
DwgWriter::~DwgWriter() = default;

void DwgWriter::Reserve(std::size_t dxfBytes) { state_->entities.Reserve(dxfBytes); }

void DwgWriter::Add(Drawing& drawing, const Entity& entity, std::span<const double> points,
                    std::span<const std::uint32_t> paths, std::string_view text)
{
    // The entity is turned into bits before this returns, so the spans and the text need to last
    // only for the call.
    state_->entities.Add(drawing, entity, points, paths, text);
}

std::vector<std::span<const std::uint8_t>> DwgWriter::Finish(Drawing& drawing)
{
    // The order matters: the last entity is closed first, then the control object takes its
    // handle, and after that the file is written with the seed past it. From a seed of 0x200 the
    // control gets 0x200 and the header says 0x201.
    state_->entities.Finish(drawing);
    drawing.viewportEntityControl = drawing.handseed++;
    state_->file = std::make_unique<FileWriter>(drawing, state_->entities);
    // The spans lead into state_ and are lost with the writer, so a caller has to use or copy them
    // before that.
    return state_->file->Write();
}

std::vector<std::uint8_t> DwgOfDxf(const std::string& text, bool colored)
{
    DwgWriter writer(colored);
    // The writer is the reader's sink, so the entities are already encoded when the drawing comes
    // back. Finish then needs that same drawing for the layer handles and the seed.
    Drawing drawing = ReadDxf(text, writer);
    std::vector<std::uint8_t> bytes;
    // Joined in order into one buffer, since the offsets in the file assume the three parts follow
    // each other without a gap and the writer ends with this function.
    for (const std::span<const std::uint8_t> part : writer.Finish(drawing))
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

} // namespace Zorvane::Vexel::Dwg
