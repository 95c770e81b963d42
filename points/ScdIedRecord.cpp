#include "points/ScdIedRecord.h"

#include "platform/Bytes.h"
#include "points/ScdNames.h"
#include "projectmodel/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace points::scdwalk {

namespace {

using scl::CtBase;
using scl::CtEleList;
using scl::CXmlReader;
using scl::XmlAttribute;

// The elements the record reads, by local name.
enum class Kind : std::uint8_t {
    Other,
    Fcda,
    AccessPoint,
    LDevice,
    Ln0,
    Ln,
    Doi,
    Sdi,
    Dai,
    Val,
    SettingControl
};

// The kind of an element by its name: its part after the last ':', as the tree's finds compare it.
[[gnu::noinline]] Kind KindOfPrefixed(std::string_view name) {
    const auto is = [name](std::string_view local) {
        return name.size() >= local.size() && name.substr(name.size() - local.size()) == local &&
               (name.size() == local.size() || name[name.size() - local.size() - 1] == ':');
    };
    if (name.empty())
        return Kind::Other;
    switch (name.back()) {
    case 'N':
        return is("LN") ? Kind::Ln : Kind::Other;
    case '0':
        return is("LN0") ? Kind::Ln0 : Kind::Other;
    case 'I':
        return is("DOI") ? Kind::Doi : is("SDI") ? Kind::Sdi : is("DAI") ? Kind::Dai : Kind::Other;
    case 'l':
        return is("Val") ? Kind::Val : is("SettingControl") ? Kind::SettingControl : Kind::Other;
    case 'A':
        return is("FCDA") ? Kind::Fcda : Kind::Other;
    case 'e':
        return is("LDevice") ? Kind::LDevice : Kind::Other;
    case 't':
        return is("AccessPoint") ? Kind::AccessPoint : Kind::Other;
    default:
        return Kind::Other;
    }
}

// The same, told at once for the names as the record's elements are mostly written (without a
// prefix): by their length, then their bytes; any other name as KindOfPrefixed tells it.
[[gnu::always_inline]] inline Kind KindOf(std::string_view name) {
    const auto is = [name]<std::size_t n>(const char(&local)[n]) {
        return std::memcmp(name.data(), local, n - 1) == 0;
    };
    switch (name.size()) {
    case 2:
        if (is("LN"))
            return Kind::Ln;
        break;
    case 3:
        if (is("DOI"))
            return Kind::Doi;
        if (is("LN0"))
            return Kind::Ln0;
        if (is("DAI"))
            return Kind::Dai;
        if (is("Val"))
            return Kind::Val;
        if (is("SDI"))
            return Kind::Sdi;
        break;
    case 4:
        if (is("FCDA"))
            return Kind::Fcda;
        break;
    case 7:
        if (is("LDevice"))
            return Kind::LDevice;
        break;
    case 11:
        if (is("AccessPoint"))
            return Kind::AccessPoint;
        break;
    case 14:
        if (is("SettingControl"))
            return Kind::SettingControl;
        break;
    default:
        break;
    }
    return KindOfPrefixed(name);
}

constexpr std::string_view kIedAttrs[] = {"name", "desc", "manufacturer", "type", "configVersion"};
constexpr std::string_view kNodeAttrs[] = {"lnType", "lnClass", "prefix", "inst"};
constexpr std::string_view kInstanceAttrs[] = {"name", "desc"};
constexpr std::string_view kNameAttr[] = {"name"};
constexpr std::string_view kInstAttr[] = {"inst"};
constexpr std::string_view kFcdaAttrs[] = {"ldInst", "prefix", "lnClass", "lnInst", "fc", "doName", "daName"};
constexpr std::size_t kMostAttrs = std::size(kFcdaAttrs);

// Whether the size bytes at a and b are the same, compared a word at a time without a call.
template <std::size_t size> bool SameBytes(const char* a, const char* b) {
    if constexpr (size >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x == y && SameBytes<size - 8>(a + 8, b + 8);
    } else if constexpr (size >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y && SameBytes<size - 4>(a + 4, b + 4);
    } else if constexpr (size > 0) {
        return a[0] == b[0] && SameBytes<size - 1>(a + 1, b + 1);
    } else {
        return true;
    }
}

// The attributes of the start tag a reader stands at: the first of each name, as the tree hands
// its value out.
class CScanAttributes {
public:
    explicit CScanAttributes(const CXmlReader& reader) : reader_(reader) {}
    // (The names known when compiled: each is compared without a loop or a call.)
    // The values of the attributes of these names, valid until the next Get.
    template <const auto& names> const std::string_view* Get() {
        constexpr std::size_t count = std::size(names);
        static_assert(count <= kMostAttrs);
        const XmlAttribute* found[count];
        for (std::size_t i = 0; i < count; ++i)
            found[i] = nullptr;
        // (Past the attributes once all names are found: the first of each is taken.)
        std::size_t left = count;
        const auto take = [&found, &left]<std::size_t i>(const XmlAttribute& attribute) {
            constexpr std::size_t size = names[i].size();
            if (found[i] || attribute.name.size() != size ||
                !SameBytes<size>(attribute.name.data(), names[i].data()))
                return false;
            found[i] = &attribute;
            --left;
            return true;
        };
        [&]<std::size_t... i>(std::index_sequence<i...>) {
            for (const XmlAttribute& attribute : reader_.Attributes()) {
                (take.template operator()<i>(attribute) || ...);
                if (left == 0)
                    break;
            }
        }
        (std::make_index_sequence<count>{});
        for (std::size_t i = 0; i < count; ++i) {
            values_[i] = found[i] ? reader_.ValueView(*found[i], room_[i]) : std::string_view();
            stable[i] = found[i] && values_[i].data() == found[i]->value.data();
        }
        return values_;
    }
    bool stable[kMostAttrs] = {}; // the value i views the bytes read

private:
    const CXmlReader& reader_;
    std::string_view values_[kMostAttrs];
    std::string room_[kMostAttrs];
};

// The attributes of an element of a tree.
class CTreeAttributes {
public:
    template <const auto& names> const std::string_view* Get() {
        element.GetAttrViews(names, values_, texts_, std::size(names));
        for (std::size_t i = 0; i < std::size(names); ++i)
            stable[i] = values_[i].data() != texts_[i].data();
        return values_;
    }
    CtBase element;
    bool stable[kMostAttrs] = {}; // the value i views the tree

private:
    std::string_view values_[kMostAttrs];
    std::string texts_[kMostAttrs];
};

} // namespace

void MemberOf(const std::string_view* a, std::string& member) {
    // Sized once, then written in place.
    std::size_t size = 4; // "/" and three "$"
    for (std::size_t i = 0; i < std::size(kFcdaAttrs); ++i)
        size += a[i].size();
    const std::size_t from = member.size();
    member.resize(from + size);
    char* out = member.data() + from;
    const auto put = [&out](std::string_view text) { out = platform::PutBytes(out, text); };
    // The data object and attribute names with their dots as "$".
    const auto putPath = [&out, &put](std::string_view path) {
        char* const at = out;
        put(path);
        std::replace(at, out, '.', '$');
    };
    put(a[0]);
    *out++ = '/';
    put(a[1]);
    put(a[2]);
    put(a[3]);
    *out++ = '$';
    put(a[4]);
    *out++ = '$';
    putPath(a[5]);
    *out++ = '$';
    putPath(a[6]);
}

// The rules of what a record reads, fed one element at a time in document order (its start, its
// Val's text, its end) from the bytes or from a tree.
class CIedRecord::CBuilder {
public:
    CBuilder(CIedRecord& record, scl::CDataSetMembers& members, const TypeTest& typed)
        : r_(record), members_(members), typed_(typed) {
        r_.Clear();
        members_.Clear();
    }

    // An element starts (the IED first); true when it is the Val whose text the record holds. An
    // empty one (written "<.../>") has ended with it.
    template <class Attributes> bool Start(Kind kind, Attributes& attributes, bool empty) {
        empty_ = empty;
        if (kind == Kind::Fcda) {
            const std::string_view* a = attributes.template Get<kFcdaAttrs>();
            members_.AddWritten([&a](std::string& text) { MemberOf(a, text); });
        }
        if (open_.empty()) {
            const std::string_view* v = attributes.template Get<kIedAttrs>();
            for (std::size_t i = 0; i < std::size(kIedAttrs); ++i)
                r_.ied_[i] = Keep(v[i], attributes.stable[i]);
            Push(State::Ied);
            return false;
        }
        Open& parent = open_.back();
        if (parent.state == State::Ied && kind == Kind::AccessPoint) {
            const std::string_view* name = attributes.template Get<kNameAttr>();
            const auto devices = static_cast<std::uint32_t>(r_.devices_.size());
            r_.aps_.push_back({Keep(name[0], attributes.stable[0]), devices, devices});
            Push(State::InAccessPoint);
            return false;
        }
        if (parent.state == State::Ied || parent.state == State::Outside) {
            Push(State::Outside);
            return false;
        }
        // Below an access point: every LDevice however deep, and what the walk reads of each.
        switch (kind) {
        case Kind::LDevice: {
            const std::string_view* inst = attributes.template Get<kInstAttr>();
            const auto index = static_cast<std::uint32_t>(r_.devices_.size());
            r_.devices_.emplace_back().inst = Keep(inst[0], attributes.stable[0]);
            r_.aps_.back().endDevice = index + 1;
            Push(State::Device, index);
            return false;
        }
        case Kind::Ln0:
        case Kind::Ln:
            if (parent.state != State::Device)
                break;
            if (kind == Kind::Ln0) {
                // The first LN0 alone.
                if (r_.devices_[parent.index].ln0 != kNoElement)
                    break;
                r_.devices_[parent.index].ln0 = AddNode(attributes);
            } else {
                const std::uint32_t node = AddNode(attributes);
                (parent.last == kNoElement ? r_.devices_[parent.index].firstLn
                                           : r_.nodes_[parent.last].next) = node;
                parent.last = node;
            }
            Push(typedNode_ ? State::Node : State::UntypedNode,
                 static_cast<std::uint32_t>(r_.nodes_.size() - 1));
            return false;
        case Kind::SettingControl:
            if (parent.state == State::Node || parent.state == State::UntypedNode)
                r_.nodes_[parent.index].settingControl = true;
            break;
        case Kind::Doi:
        case Kind::Sdi: {
            if (parent.state != (kind == Kind::Doi ? State::Node : State::Instance))
                break;
            const std::string_view* v = attributes.template Get<kInstanceAttrs>();
            const auto index = static_cast<std::uint32_t>(r_.instances_.size());
            Instance& added = r_.instances_.emplace_back();
            added.name = Keep(v[0], attributes.stable[0]);
            added.desc = Keep(v[1], attributes.stable[1]);
            if (kind == Kind::Doi) {
                Node& node = r_.nodes_[parent.index];
                (parent.last == kNoElement ? node.firstDoi : r_.instances_[parent.last].next) = index;
                ++node.dois;
            } else {
                Instance& instance = r_.instances_[parent.index];
                (parent.last == kNoElement ? instance.firstSdi : r_.instances_[parent.last].next) = index;
                ++instance.sdis;
            }
            parent.last = index;
            Push(State::Instance, index);
            return false;
        }
        case Kind::Dai: {
            if (parent.state != State::Instance)
                break;
            const std::string_view* name = attributes.template Get<kNameAttr>();
            // The first DAI of each name the walk reads counts, with or without a Val.
            if (EqualsLowered(name[0], "dU") && !(parent.flags & kDuSeen)) {
                parent.flags |= kDuSeen;
                Push(State::DuDai, parent.index);
                return false;
            }
            if (EqualsLowered(name[0], "ctlModel") && !(parent.flags & kCtlModelSeen)) {
                parent.flags |= kCtlModelSeen;
                Push(State::CtlModelDai, parent.index);
                return false;
            }
            break;
        }
        case Kind::Val:
            if ((parent.state != State::DuDai && parent.state != State::CtlModelDai) ||
                (parent.flags & kValSeen))
                break;
            parent.flags |= kValSeen;
            value_.clear();
            // (An empty Val's text is empty: nothing is held.)
            Push(parent.state == State::DuDai ? State::DuVal : State::CtlModelVal, parent.index);
            return !empty;
        default:
            break;
        }
        Push(State::InAccessPoint);
        return false;
    }

    // Whether the element open last is the Val whose text the record holds.
    bool InValue() const {
        return !open_.empty() &&
               (open_.back().state == State::DuVal || open_.back().state == State::CtlModelVal);
    }
    // Where that Val's character data goes.
    std::string& Value() { return value_; }

    // The element open last ends; true when it was the Val whose text the record holds.
    bool End() {
        const Open ended = open_.back();
        open_.pop_back();
        if (ended.state != State::DuVal && ended.state != State::CtlModelVal)
            return false;
        Instance& instance = r_.instances_[ended.index];
        (ended.state == State::DuVal ? instance.dU : instance.ctlModel) =
            r_.arena_.Add(projectmodel::TrimView(value_));
        return true;
    }

private:
    enum class State : std::uint8_t {
        Ied,
        Outside,       // below the IED outside its access points
        InAccessPoint, // below an access point
        Device,
        Node,        // of a type the file defines
        UntypedNode, // without one: its DOIs are not read
        Instance,
        DuDai, // the first DAI named dU of an instance
        CtlModelDai,
        DuVal, // the first Val of such a DAI
        CtlModelVal,
    };
    static constexpr std::uint8_t kDuSeen = 1, kCtlModelSeen = 2, kValSeen = 4;
    struct Open {
        State state;
        std::uint8_t flags;
        std::uint32_t index; // of the record's device, node or instance
        std::uint32_t last;  // the child LN, DOI or SDI added last
    };
    // The element started opens (an empty one has ended already).
    void Push(State state, std::uint32_t index = kNoElement) {
        if (!empty_)
            open_.push_back({state, 0, index, kNoElement});
    }

    template <class Attributes> std::uint32_t AddNode(Attributes& attributes) {
        const std::string_view* v = attributes.template Get<kNodeAttrs>();
        const auto index = static_cast<std::uint32_t>(r_.nodes_.size());
        Node& node = r_.nodes_.emplace_back();
        node.lnType = Keep(v[0], attributes.stable[0]);
        node.lnClass = Keep(v[1], attributes.stable[1]);
        node.prefix = Keep(v[2], attributes.stable[2]);
        node.inst = Keep(v[3], attributes.stable[3]);
        // The walk reads nothing below a node without a type the file defines but its
        // SettingControl.
        if (!v[0].empty())
            node.type = typed_ ? typed_(v[0]) : 0;
        typedNode_ = node.type != kNoElement;
        return index;
    }

    // A text kept as the view it is when stable (of the bytes or the tree), otherwise copied.
    RecordText Keep(std::string_view text, bool stable) { return stable ? text : r_.arena_.Add(text); }

    CIedRecord& r_;
    scl::CDataSetMembers& members_;
    const TypeTest& typed_;
    bool typedNode_ = false;
    bool empty_ = false; // the element starting is empty
    std::vector<Open> open_;
    std::string value_;
};

CXmlReader::Event CIedRecord::Read(CXmlReader& reader, scl::CDataSetMembers& members, const TypeTest& typed) {
    using Event = CXmlReader::Event;
    CBuilder build(*this, members, typed);
    CScanAttributes attributes(reader);
    Event event = reader.Next(); // the IED's start tag
    if (event != Event::Start)
        return event;
    build.Start(Kind::Other, attributes, reader.IsEmpty());
    for (;;) {
        event = reader.Next();
        switch (event) {
        case Event::Start:
            if (build.Start(KindOf(reader.Name()), attributes, reader.IsEmpty()))
                reader.SetTextReported(true); // the texts of the Val the record holds
            break;
        case Event::End:
            if (build.End())
                reader.SetTextReported(false);
            break;
        case Event::Text:
            if (build.InValue())
                reader.AppendCharacterData(build.Value());
            break;
        default:
            return event;
        }
    }
}

void CIedRecord::Read(const CtBase& ied, scl::CDataSetMembers& members, const TypeTest& typed) {
    CBuilder build(*this, members, typed);
    CTreeAttributes attributes;
    // Depth first, without recursion: deep files cannot exhaust the stack.
    struct Level {
        CtEleList children;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    attributes.element = ied;
    build.Start(Kind::Other, attributes, false);
    levels.push_back({ied.GetChildEles()});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.children.size()) {
            levels.pop_back();
            build.End();
            continue;
        }
        const CtBase element = level.children[level.next++];
        attributes.element = element;
        if (build.Start(KindOf(element.GetEleName()), attributes, false))
            build.Value() = element.GetValue();
        levels.push_back({element.GetChildEles()});
    }
}

std::string_view CTextArena::Add(std::string_view text) {
    if (text.empty())
        return {};
    // A chunk never grows past its room: the texts in it stay where they are.
    while (current_ < chunks_.size() && chunks_[current_].capacity() - chunks_[current_].size() < text.size())
        ++current_;
    if (current_ == chunks_.size())
        chunks_.emplace_back().reserve(std::max(kChunkBytes, text.size()));
    std::string& chunk = chunks_[current_];
    const std::size_t at = chunk.size();
    chunk.append(text);
    return {chunk.data() + at, text.size()};
}

void CTextArena::Clear() {
    for (std::string& chunk : chunks_)
        chunk.clear();
    current_ = 0;
}

std::size_t CTextArena::UsedBytes() const {
    std::size_t used = 0;
    for (const std::string& chunk : chunks_)
        used += chunk.size();
    return used;
}

std::size_t CTextArena::HeldBytes() const {
    std::size_t held = chunks_.capacity() * sizeof(std::string);
    for (const std::string& chunk : chunks_)
        held += chunk.capacity();
    return held;
}

void CTextArena::LetRoomGo() {
    if (chunks_.size() > 1)
        chunks_.resize(1);
    if (!chunks_.empty() && chunks_[0].capacity() > kChunkBytes)
        std::string().swap(chunks_[0]);
    chunks_.shrink_to_fit();
    Clear();
}

void CIedRecord::Clear() {
    arena_.Clear();
    for (RecordText& text : ied_)
        text = {};
    aps_.clear();
    devices_.clear();
    nodes_.clear();
    instances_.clear();
}

std::size_t CIedRecord::HeldBytes() const {
    return arena_.HeldBytes() + aps_.capacity() * sizeof(AccessPoint) + devices_.capacity() * sizeof(Device) +
           nodes_.capacity() * sizeof(Node) + instances_.capacity() * sizeof(Instance);
}

std::size_t CIedRecord::Bytes() const {
    return arena_.UsedBytes() + aps_.size() * sizeof(AccessPoint) + devices_.size() * sizeof(Device) +
           nodes_.size() * sizeof(Node) + instances_.size() * sizeof(Instance);
}

void CIedRecord::LetBigRoomGo() {
    if (HeldBytes() <= kKeptBytes)
        return;
    arena_.LetRoomGo();
    std::vector<AccessPoint>().swap(aps_);
    std::vector<Device>().swap(devices_);
    std::vector<Node>().swap(nodes_);
    std::vector<Instance>().swap(instances_);
}

std::uint32_t CRecordLookup::Find(const CIedRecord& record, std::uint32_t first, std::uint32_t count,
                                  std::string_view name) {
    if (count <= kSearchedInOrder) {
        for (std::uint32_t i = first; i != kNoElement; i = record.InstanceAt(i).next)
            if (EqualsLowered(record.Text(record.InstanceAt(i).name), name))
                return i; // the first of the name
        return kNoElement;
    }
    Range range;
    if (first == lastFirst_) {
        range = lastRange_;
    } else {
        const auto [known, added] = ranges_.try_emplace(first);
        if (added) {
            Range& read = known->second;
            read.begin = static_cast<std::uint32_t>(sorted_.size());
            for (std::uint32_t i = first; i != kNoElement; i = record.InstanceAt(i).next)
                sorted_.push_back(i);
            read.end = static_cast<std::uint32_t>(sorted_.size());
            std::stable_sort(sorted_.begin() + read.begin, sorted_.end(),
                             [&record](std::uint32_t a, std::uint32_t b) {
                                 return LessLowered(record.Text(record.InstanceAt(a).name),
                                                    record.Text(record.InstanceAt(b).name));
                             });
        }
        range = known->second;
        lastFirst_ = first;
        lastRange_ = range;
    }
    const auto begin = sorted_.begin() + range.begin;
    const auto end = sorted_.begin() + range.end;
    const auto found = std::lower_bound(begin, end, name, [&record](std::uint32_t i, std::string_view n) {
        return LessLowered(record.Text(record.InstanceAt(i).name), n);
    });
    return found != end && EqualsLowered(record.Text(record.InstanceAt(*found).name), name) ? *found
                                                                                            : kNoElement;
}

void CRecordLookup::Clear() {
    sorted_.clear();
    if (!ranges_.empty()) // (a map cleared empties all its buckets, however many)
        ranges_.clear();
    lastFirst_ = kNoElement;
}

} // namespace points::scdwalk
