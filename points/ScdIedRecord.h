#pragma once
// What the SCD import's walk reads of one IED, held compactly instead of the IED's tree: the
// IED's own attributes, its access points and, below each, every logical device at any depth (in
// document order), each device's first LN0 and its LNs, each node's DOIs, and each DOI's and SDI's
// SDIs with the values of its first "dU" and "ctlModel" DAIs. Its texts lie in one arena; the
// record keeps its room from one IED to the next on a thread.
//
// A record is read either from the IED's bytes, in the scan that judges them (no tree is made), or
// from the IED's tree when the IED was parsed into one; both by the same rules, so that the walk
// sees the same texts either way, byte for byte as the tree's queries hand them out (elements by
// their local name, attributes by their whole name and the first of a name, values as
// CtBase::GetAttrValByName and a Val's text as CtBase::GetValue give them). The data-set members
// (the FCDAs at any depth below the IED) are read in the same pass.
#include "scl/CtBase.h"
#include "scl/DataSetMembers.h"
#include "scl/XmlReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace points::scdwalk {

// No element: the end of a list, a device without an LN0.
constexpr std::uint32_t kNoElement = ~std::uint32_t(0);

// A text of a record: a view of the IED's bytes when they hold it as the tree hands it out, otherwise
// of the record's arena. Valid while the record and the bytes (or the tree) it was read from are.
using RecordText = std::string_view;

// Texts kept at stable places: chunks that never grow past their room, kept from one IED to the next.
class CTextArena {
public:
    std::string_view Add(std::string_view text);
    void Clear();
    std::size_t UsedBytes() const;
    std::size_t HeldBytes() const;
    // The room beyond the first chunk is let go.
    void LetRoomGo();

private:
    static constexpr std::size_t kChunkBytes = std::size_t{16} << 10;
    std::vector<std::string> chunks_;
    std::size_t current_ = 0;
};

// Whether the walk reads the DOIs of a node of this lnType: kNoElement when the file does not
// define the type, otherwise a number of the caller's for it, which the node keeps. It refers to
// the caller's test (called directly, without a copy), which outlives the read it is given to.
class CNodeTypeTest {
public:
    CNodeTypeTest() = default;
    template <class Test>
    requires(!std::is_same_v<Test, CNodeTypeTest> &&
             std::is_invocable_r_v<std::uint32_t, const Test&, std::string_view>)
        CNodeTypeTest(const Test& test)
        : test_(&test), call_([](const void* t, std::string_view lnType) -> std::uint32_t {
              return (*static_cast<const Test*>(t))(lnType);
          }) {}
    explicit operator bool() const { return call_ != nullptr; }
    std::uint32_t operator()(std::string_view lnType) const { return call_(test_, lnType); }

private:
    const void* test_ = nullptr;
    std::uint32_t (*call_)(const void*, std::string_view) = nullptr;
};

class CIedRecord {
public:
    // A DOI or an SDI: its name and description, the values of the Val of its first DAI named "dU"
    // and of its first named "ctlModel" (names without regard to ASCII case; empty without such a
    // DAI or Val), and its SDI children.
    struct Instance {
        RecordText name, desc, dU, ctlModel;
        std::uint32_t firstSdi = kNoElement;
        std::uint32_t next = kNoElement; // the next SDI (DOI) of the same parent
        std::uint32_t sdis = 0;
    };
    // An LN0 or LN.
    struct Node {
        RecordText lnType, lnClass, prefix, inst;
        std::uint32_t firstDoi = kNoElement;
        std::uint32_t next = kNoElement; // the next LN of the device
        std::uint32_t dois = 0;
        // What the type test told of lnType (kNoElement: no type the file defines; its DOIs are
        // not read).
        std::uint32_t type = kNoElement;
        bool settingControl = false; // it has a SettingControl child
    };
    struct Device {
        RecordText inst;
        std::uint32_t ln0 = kNoElement;     // the first LN0 child
        std::uint32_t firstLn = kNoElement; // the LN children, in order
    };
    // An access point (a child of the IED) and its devices [firstDevice, endDevice).
    struct AccessPoint {
        RecordText name;
        std::uint32_t firstDevice = 0, endDevice = 0;
    };
    enum IedText { Name, Desc, Manufacturer, Type, ConfigVersion, IedTexts };

    // Whether the walk reads the DOIs of a node of this lnType (CNodeTypeTest).
    using TypeTest = CNodeTypeTest;

    // Reads the IED the reader stands before (its start tag comes next) and every data-set member
    // below it into members (emptied first): the last event read (Done when the IED ended as XML
    // allows, or Fault). The DOIs of a node are read when typed says its type is defined (all of
    // them without typed, the nodes' type then 0).
    scl::CXmlReader::Event Read(scl::CXmlReader& reader, scl::CDataSetMembers& members,
                                const TypeTest& typed = {});
    // The same from the IED's tree.
    void Read(const scl::CtBase& ied, scl::CDataSetMembers& members, const TypeTest& typed = {});

    static std::string_view Text(RecordText text) { return text; }
    std::string_view Ied(IedText which) const { return Text(ied_[which]); }
    const std::vector<AccessPoint>& AccessPoints() const { return aps_; }
    const Device& DeviceAt(std::uint32_t i) const { return devices_[i]; }
    const Node& NodeAt(std::uint32_t i) const { return nodes_[i]; }
    const Instance& InstanceAt(std::uint32_t i) const { return instances_[i]; }

    // The bytes the record holds (its room included), and those of the IED read last.
    std::size_t HeldBytes() const;
    std::size_t Bytes() const;
    // Lets the room of a record bigger than kKeptBytes go.
    void LetBigRoomGo();
    static constexpr std::size_t kKeptBytes = std::size_t{1} << 20;

    class CBuilder;

private:
    void Clear();

    CTextArena arena_;
    RecordText ied_[IedTexts];
    std::vector<AccessPoint> aps_;
    std::vector<Device> devices_;
    std::vector<Node> nodes_;
    std::vector<Instance> instances_;
};

// A data-set member from an FCDA's attributes ldInst, prefix, lnClass, lnInst, fc, doName and
// daName (in that order): "ldInst/prefix lnClass lnInst$fc$doName$daName", dots turned into "$",
// appended to member.
void MemberOf(const std::string_view* attributes, std::string& member);

// The first of the children (linked by next from first) of a record whose name is name without
// regard to ASCII case: DOIs of a node or SDIs of a DOI or SDI. Children of many are sorted once
// per parent and looked up by halves; the index is kept until Clear.
class CRecordLookup {
public:
    std::uint32_t Find(const CIedRecord& record, std::uint32_t first, std::uint32_t count,
                       std::string_view name);
    void Clear();

private:
    static constexpr std::uint32_t kSearchedInOrder = 8;
    struct Range {
        std::uint32_t begin = 0, end = 0;
    };
    std::vector<std::uint32_t> sorted_;
    std::unordered_map<std::uint32_t, Range> ranges_; // by first child
    std::uint32_t lastFirst_ = kNoElement;
    Range lastRange_;
};

} // namespace points::scdwalk
