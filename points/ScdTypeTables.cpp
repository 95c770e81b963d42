#include "points/ScdTypeTables.h"

#include "points/ScdNames.h"

#include <algorithm>
#include <new>

namespace points {

namespace {

using scl::CtBase;
using scl::CXmlReader;
using Event = CXmlReader::Event;

std::uint64_t LoweredHash(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(AsciiLowered(c));
        hash *= 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

std::uint64_t ExactHash(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

// The kind of a child of the templates, or kKinds for one the walk does not read.
CScdTypeTables::Kind TypeKind(std::string_view local) {
    if (local == "LNodeType")
        return CScdTypeTables::LNodeTypes;
    if (local == "DOType")
        return CScdTypeTables::DOTypes;
    if (local == "DAType")
        return CScdTypeTables::DATypes;
    return CScdTypeTables::kKinds;
}

// The children of a type of kind the walk reads: 1 in the type's children, 2 among its SDOs, 0 not
// read.
int ChildOf(CScdTypeTables::Kind kind, std::string_view local) {
    switch (kind) {
    case CScdTypeTables::LNodeTypes:
        return local == "DO" ? 1 : 0;
    case CScdTypeTables::DOTypes:
        return local == "DA" ? 1 : local == "SDO" ? 2 : 0;
    case CScdTypeTables::DATypes:
        return local == "BDA" ? 1 : 0;
    default:
        return 0;
    }
}

// The place of an attribute an entry reads: a type's id and cdc, a child's name, type, bType and fc;
// -1 for the others.
int Slot(std::string_view name, bool child) {
    if (!child)
        return name == "id" ? 0 : name == "cdc" ? 1 : -1;
    switch (name.size()) {
    case 2:
        return name == "fc" ? 3 : -1;
    case 4:
        return name == "name" ? 0 : name == "type" ? 1 : -1;
    case 5:
        return name == "bType" ? 2 : -1;
    default:
        return -1;
    }
}

// An attribute's value as written plainly: printable ASCII without a reference, which the tree
// hands out as it stands in any encoding.
bool Plain(std::string_view value) {
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F || c == '&')
            return false;
    }
    return true;
}

} // namespace

void CScdTypeTables::Clear() {
    std::string().swap(arena_);
    std::deque<Span>().swap(texts_);
    texts_.push_back({}); // the empty text
    recent_.fill({});
    for (int k = 0; k < kKinds; ++k) {
        std::deque<Type>().swap(types_[k]);
        std::deque<Child>().swap(children_[k]);
        std::vector<std::uint32_t>().swap(slots_[k]);
    }
    std::deque<DoType>().swap(doTypes_);
    std::deque<Child>().swap(subObjects_);
}

CScdTypeTables::Text CScdTypeTables::Append(std::string_view text) {
    // Offsets are 32 bits: templates of 4 GB of distinct texts do not fit in memory anyway.
    if (arena_.size() + text.size() > UINT32_MAX || texts_.size() >= UINT32_MAX)
        throw std::bad_alloc();
    texts_.push_back({static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size())});
    arena_ += text;
    return static_cast<Text>(texts_.size() - 1);
}

CScdTypeTables::Text CScdTypeTables::Add(std::string_view text, bool shared) {
    if (text.empty())
        return 0;
    if (!shared)
        return Append(text);
    // The texts met lately, by their hash: the names, classes and types the entries repeat are held
    // once each, while texts met once cost no lookup in a table as big as the file's. The rest of
    // the hash tells most texts apart without reading the one held.
    const std::uint64_t hash = ExactHash(text);
    Recent& recent = recent_[hash & (kRecent - 1)];
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    if (recent.text == 0 || recent.tag != tag || TextOf(recent.text) != text)
        recent = {Append(text), tag};
    return recent.text;
}

void CScdTypeTables::AddType(Kind kind, Text id, Text cdc) {
    if (types_[kind].size() >= UINT32_MAX - 1)
        throw std::bad_alloc();
    // The id's hash while its text is at hand: the index compares hashes before texts.
    types_[kind].push_back({id, static_cast<std::uint32_t>(children_[kind].size()),
                            static_cast<std::uint32_t>(types_[kind].size()),
                            static_cast<std::uint32_t>(LoweredHash(TextOf(id)))});
    if (kind == DOTypes)
        doTypes_.push_back({cdc, static_cast<std::uint32_t>(subObjects_.size())});
}

void CScdTypeTables::AddChild(Kind kind, bool subObject, const Child& child) {
    std::deque<Child>& list = subObject ? subObjects_ : children_[kind];
    if (list.size() >= UINT32_MAX)
        throw std::bad_alloc();
    list.push_back(child);
}

CScdTypeTables::Children CScdTypeTables::ChildrenOf(Kind kind, const Type& type) const {
    const std::deque<Child>& list = children_[kind];
    const std::size_t to =
        type.index + 1 < types_[kind].size() ? types_[kind][type.index + 1].first : list.size();
    return {list.begin() + type.first, list.begin() + static_cast<std::ptrdiff_t>(to)};
}

CScdTypeTables::Children CScdTypeTables::SubObjects(const Type& doType) const {
    const std::size_t from = doTypes_[doType.index].subFirst;
    const std::size_t to =
        doType.index + 1 < doTypes_.size() ? doTypes_[doType.index + 1].subFirst : subObjects_.size();
    return {subObjects_.begin() + static_cast<std::ptrdiff_t>(from),
            subObjects_.begin() + static_cast<std::ptrdiff_t>(to)};
}

Event CScdTypeTables::Read(CXmlReader& reader, const scl::CUnusedTypes* reached) {
    Clear();
    Event event = reader.Next(); // the templates' start tag
    if (event != Event::Start)
        return event;
    const std::size_t top = reader.Depth();
    const auto value = [this, &reader](const scl::XmlAttribute* attribute, bool shared = true) {
        if (!attribute)
            return Text{0};
        if (Plain(attribute->value))
            return Add(attribute->value, shared);
        return Add(reader.Value(*attribute), shared);
    };
    // The first attribute of each name an entry reads (in the order of Slot), found in one pass.
    const scl::XmlAttribute* found[4];
    const auto findAttributes = [&reader, &found](bool child) {
        std::fill(std::begin(found), std::end(found), nullptr);
        for (const scl::XmlAttribute& attribute : reader.Attributes())
            if (const int slot = Slot(attribute.name, child); slot >= 0 && !found[slot])
                found[slot] = &attribute;
    };
    Kind kind = kKinds; // of the type being read
    if (!reader.IsEmpty()) {
        for (;;) {
            event = reader.Next();
            if (event == Event::Done || event == Event::Fault)
                return event;
            const std::size_t depth = reader.Depth();
            if (event == Event::End) {
                if (depth == top)
                    break;
                if (depth == top + 1)
                    kind = kKinds;
                continue;
            }
            if (event != Event::Start)
                continue;
            const std::string_view local = LocalPart(reader.Name());
            if (depth == top + 1) {
                const Kind met = TypeKind(local);
                if (met != kKinds) {
                    findAttributes(false);
                    if (reached && !reached->UsedId(local, found[0] ? &found[0]->value : nullptr)) {
                        event = reader.SkipElement();
                        if (event == Event::Fault)
                            return event;
                        continue;
                    }
                    const Text id = value(found[0], false);
                    AddType(met, id, met == DOTypes ? value(found[1]) : Text{});
                    if (!reader.IsEmpty())
                        kind = met;
                    continue;
                }
            } else if (depth == top + 2 && kind != kKinds) {
                if (const int read = ChildOf(kind, local)) {
                    findAttributes(true);
                    Child child;
                    child.name = value(found[0]);
                    child.type = value(found[1]);
                    if (kind != LNodeTypes)
                        child.bType = value(found[2]);
                    if (kind == DOTypes && read == 1)
                        child.fc = value(found[3]);
                    AddChild(kind, read == 2, child);
                }
            }
            event = reader.SkipElement();
            if (event == Event::Fault)
                return event;
        }
    }
    Index();
    return event;
}

void CScdTypeTables::Fill(const CtBase& templates) {
    Clear();
    for (const CtBase& element : templates ? templates.GetChildEles() : scl::CtEleList()) {
        const Kind kind = TypeKind(LocalPart(element.GetEleName()));
        if (kind == kKinds)
            continue;
        const Text id = Add(element.GetAttrValByName("id"), false);
        AddType(kind, id, kind == DOTypes ? Add(element.GetAttrValByName("cdc")) : Text{});
        for (const CtBase& c : element.GetChildEles()) {
            const int read = ChildOf(kind, LocalPart(c.GetEleName()));
            if (!read)
                continue;
            Child child;
            child.name = Add(c.GetAttrValByName("name"));
            child.type = Add(c.GetAttrValByName("type"));
            if (kind != LNodeTypes)
                child.bType = Add(c.GetAttrValByName("bType"));
            if (kind == DOTypes && read == 1)
                child.fc = Add(c.GetAttrValByName("fc"));
            AddChild(kind, read == 2, child);
        }
    }
    Index();
}

void CScdTypeTables::Index() {
    for (int k = 0; k < kKinds; ++k) {
        const std::deque<Type>& types = types_[k];
        std::vector<std::uint32_t>& slots = slots_[k];
        // At most three quarters of the slots taken.
        std::size_t size = 8;
        while (3 * size < 4 * types.size())
            size *= 2;
        slots.assign(size, 0);
        const std::size_t mask = size - 1;
        // A batch of ids hashed and their slots fetched ahead, then entered in file order.
        constexpr std::size_t kBatch = 32;
        std::size_t at[kBatch];
        for (std::size_t from = 0; from < types.size(); from += kBatch) {
            const std::size_t batch = std::min(kBatch, types.size() - from);
            for (std::size_t b = 0; b < batch; ++b) {
                at[b] = types[from + b].hash & mask;
                __builtin_prefetch(&slots[at[b]]);
            }
            for (std::size_t b = 0; b < batch; ++b) {
                const Type& type = types[from + b];
                for (std::size_t s = at[b];; s = (s + 1) & mask) {
                    if (slots[s] == 0) {
                        slots[s] = static_cast<std::uint32_t>(from + b + 1);
                        break;
                    }
                    // The first of an id stays.
                    const Type& held = types[slots[s] - 1];
                    if (held.hash == type.hash && EqualsLowered(TextOf(held.id), TextOf(type.id)))
                        break;
                }
            }
        }
    }
}

const CScdTypeTables::Type* CScdTypeTables::Find(Kind kind, std::string_view id) const {
    const std::vector<std::uint32_t>& slots = slots_[kind];
    if (slots.empty())
        return nullptr;
    const std::size_t mask = slots.size() - 1;
    const auto hash = static_cast<std::uint32_t>(LoweredHash(id));
    for (std::size_t s = hash & mask; slots[s] != 0; s = (s + 1) & mask) {
        const Type& type = types_[kind][slots[s] - 1];
        if (type.hash == hash && EqualsLowered(TextOf(type.id), id))
            return &type;
    }
    return nullptr;
}

namespace {

// What a deque of n entries holds: its blocks (of 512 bytes in the library in use, at least one
// entry), each with its pointer in the map.
template <typename T> std::uint64_t DequeBytes(const std::deque<T>& list) {
    constexpr std::uint64_t kBlock = sizeof(T) < 512 ? 512 : sizeof(T);
    constexpr std::uint64_t kPerBlock = kBlock / sizeof(T);
    return (list.size() / kPerBlock + 1) * (kBlock + 2 * sizeof(void*)) + sizeof(list);
}

} // namespace

std::uint64_t CScdTypeTables::HeldBytes() const {
    std::uint64_t bytes = arena_.capacity() + DequeBytes(texts_) + sizeof(recent_) + DequeBytes(doTypes_) +
                          DequeBytes(subObjects_);
    for (int k = 0; k < kKinds; ++k)
        bytes +=
            DequeBytes(types_[k]) + DequeBytes(children_[k]) + slots_[k].capacity() * sizeof(std::uint32_t);
    return bytes;
}

} // namespace points
