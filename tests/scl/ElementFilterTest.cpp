// The element filter against the parse of the whole element: an IED parsed with a keep rule and
// without one is accepted or refused alike, with the same error, and the reader's view of the two
// trees (the elements the rule keeps and the paths to them, their names and attributes, the text
// of what is kept whole) is the same, for generated IEDs, broken ones and big padding.
#include "scl/ElementFilter.h"
#include "platform/Gbk.h"
#include "scl/SclScan.h"
#include "scl/SCLService.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using scl::CSCLService;
using scl::CtBase;
using scl::kCheckedRunBytes;
using scl::KeptChild;
using scl::LeaveOutUnread;
using testsupport::TempDir;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A rule of the shape the import reads an IED with: below the IED only data-set members and the
// access points are read; below an access point every member and device is searched for; a
// device's nodes, a node's instances and an instance's values are read, and a value whole.
enum State : std::uint8_t { Ied, Outside, Search, Device, Node, Instance, Whole };

KeptChild TestRule(std::uint8_t parent, std::string_view name) {
    const auto kept = [](State s) { return KeptChild{s, true}; };
    if (parent == Whole)
        return kept(Whole);
    if (parent == Ied || parent == Outside) {
        if (name == "FCDA")
            return kept(Outside);
        if (parent == Ied && name == "AccessPoint")
            return kept(Search);
        return {Outside, false};
    }
    if (name == "FCDA")
        return kept(Search);
    if (name == "LDevice")
        return kept(Device);
    if (parent == Device && (name == "LN" || name == "LN0"))
        return kept(Node);
    if (parent == Node && name == "DOI")
        return kept(Instance);
    if (parent == Instance && name == "SDI")
        return kept(Instance);
    if (parent == Instance && name == "Val")
        return kept(Whole);
    return {Search, false};
}

// One line of the reader's view: an element's depth, name as written, a few attributes and, kept
// whole, its text.
std::string Line(const CtBase& e, std::uint8_t state, int depth) {
    static const char* const kAttrs[] = {"name", "inst", "a", "b", "desc"};
    std::string line = std::to_string(depth) + " " + e.GetEleName();
    for (const char* attr : kAttrs)
        line += " " + std::string(attr) + "=[" + e.GetAttrValByName(attr) + "]";
    if (state == Whole)
        line += " text=[" + e.GetValue() + "]";
    return line;
}

// Appends the view below e, in state at depth: the line of each element the rule keeps, or that
// holds one at any depth, in document order.
void ViewBelow(const CtBase& e, std::uint8_t state, int depth, std::vector<std::string>& out) {
    for (const CtBase& child : e.GetChildEles()) {
        const KeptChild k = TestRule(state, scl::scan::LocalName(child.GetEleName()));
        const std::size_t at = out.size();
        out.emplace_back();
        ViewBelow(child, k.state, depth + 1, out);
        if (k.kept || out.size() > at + 1)
            out[at] = Line(child, k.state, depth + 1);
        else
            out.resize(at);
    }
}

// One parse of a streamed element: accepted or not, the error, the view, and how many bytes the
// parser was given (fewer with the rule when the filter left something out).
struct Parsed {
    bool ok = false;
    std::string error;
    std::vector<std::string> view;
    std::size_t bytes = 0;
    std::size_t elements = 0; // in the parsed tree
};

std::size_t CountElements(const CtBase& e) {
    std::size_t count = 1;
    for (const CtBase& child : e.GetChildEles())
        count += CountElements(child);
    return count;
}

Parsed Parse(const CSCLService& service, int index, scl::KeepRule keep) {
    Parsed p;
    CSCLService::CPart part;
    const std::function<bool(std::string_view)> seen = [&](std::string_view bytes) {
        p.bytes = bytes.size();
        return true;
    };
    const scl::CNameRule rule(keep);
    const CtBase ied = service.ParseStreamed(index, part, p.error, seen, keep ? &rule : nullptr);
    p.ok = static_cast<bool>(ied);
    if (ied) {
        p.view.push_back(Line(ied, Ied, 0));
        ViewBelow(ied, Ied, 0, p.view);
        p.elements = CountElements(ied);
    }
    return p;
}

// Generated IEDs: the names the rule keeps and others (prefixed ones, look-alikes), attribute
// values in both quotes holding markup characters and the other quote, references, text,
// comments, CDATA sections, processing instructions, empty and nested elements.
class IedGenerator {
public:
    IedGenerator(std::uint32_t seed, bool gbk) : rng_(seed), gbk_(gbk) {}

    int Pick(int n) { return n > 1 ? std::uniform_int_distribution<int>(0, n - 1)(rng_) : 0; }

    std::string Ied(int k) {
        budget_ = 600 + Pick(3000);
        const std::string name = Pick(8) == 0 ? "scl:IED" : "IED";
        std::string s = "<" + name + " name=\"I" + std::to_string(k) + "\"" + Attrs() + Blank() + ">";
        const int items = 1 + Pick(6);
        for (int i = 0; i < items; ++i)
            s += Item(name, 1);
        s += "</" + name + ">";
        return s;
    }

    // Changes a few bytes between the IED's start tag and its end tag.
    std::string Mutate(std::string s) {
        static const char* const kInserts[] = {"<",
                                               "&",
                                               "<!DOCTYPE x>",
                                               "<?xml version=\"1.0\"?>",
                                               "</LN>",
                                               "</FCDA>",
                                               "</Zz>",
                                               "<!-- open",
                                               "<![CDATA[ open",
                                               "<?pi open",
                                               "<x a=1/>",
                                               "<LN/ >",
                                               "<Val>",
                                               "<!x>",
                                               "<? x?>",
                                               "\"",
                                               "'",
                                               ">",
                                               "/",
                                               "<FCDA a='m'/>",
                                               "</AccessPoint>",
                                               "<LDevice>",
                                               "<!-->",
                                               "<!--->",
                                               "]]>",
                                               "-->"};
        const std::size_t from = s.find('>') + 1;
        const int changes = 1 + Pick(2);
        for (int c = 0; c < changes; ++c) {
            const std::size_t to = s.rfind("</"); // the IED's end tag
            const std::size_t at = from + static_cast<std::size_t>(Pick(static_cast<int>(to - from) + 1));
            const std::size_t len = std::min<std::size_t>(1 + static_cast<std::size_t>(Pick(8)), to - at);
            switch (Pick(5)) {
            case 0:
                s.erase(at, len);
                break;
            case 1:
                s.insert(at, s.substr(at, len));
                break;
            case 2:
                s.insert(at, 1, Pick(12) == 0 ? '\0' : "<>&\"'/=! \n-?]"[Pick(13)]);
                break;
            default:
                s.insert(at, kInserts[Pick(sizeof kInserts / sizeof *kInserts)]);
                break;
            }
        }
        return s;
    }

private:
    std::string Blank() {
        static const char* const kBlanks[] = {"", "", " ", "\n", "\t ", "\r\n"};
        return kBlanks[Pick(6)];
    }

    std::string Chinese() { return gbk_ ? platform::ToGbk("主变间隔") : std::string("主变间隔"); }

    std::string AttrValue(char quote) {
        // Written as XML allows (a "<" as a reference): the mutations make the faults.
        static const char* const kPieces[] = {"x",    ">",        "&lt;",     "/",      "/>",     "&amp;",
                                              "&lt;", "&#65;",    "&#x4E2D;", "&quot;", "&apos;", " ",
                                              "a b",  "&lt;LN/>", "-->",      "]]>",    "?>",     "="};
        std::string v;
        const int pieces = Pick(4);
        for (int i = 0; i < pieces; ++i) {
            const int k = Pick(21);
            if (k < 18)
                v += kPieces[k];
            else if (k == 18)
                v += quote == '"' ? '\'' : '"';
            else
                v += Chinese();
        }
        return v;
    }

    std::string Attrs() {
        static const char* const kNames[] = {"name", "inst", "a", "b", "desc", "c", "scl:b"};
        std::string s;
        const int count = Pick(4);
        const int first = Pick(7);
        for (int i = 0; i < count; ++i) {
            // Each name once in a tag.
            const char quote = Pick(2) ? '"' : '\'';
            s += (Pick(4) ? " " : "\n\t") + std::string(kNames[(first + 2 * i) % 7]) +
                 (Pick(5) ? "=" : " = ") + quote + AttrValue(quote) + quote;
        }
        return s;
    }

    std::string Text() {
        static const char* const kPieces[] = {"abc",      " ",    "\n",     "&amp;", "&lt;x&gt;", "&#20108;",
                                              "&#x4E00;", ">",    "]]",     "'",     "\"",        "/",
                                              "a=b",      "&gt;", "&amp; ", "-->",   "?>",        "  7.5 "};
        std::string s;
        const int pieces = 1 + Pick(3);
        for (int i = 0; i < pieces; ++i) {
            const int k = Pick(19);
            s += k < 18 ? std::string(kPieces[k]) : Chinese();
        }
        return s;
    }

    std::string Misc() {
        static const char* const kMisc[] = {"<!-- c -->",
                                            "<!---->",
                                            "<!-->-->",
                                            "<!--->-->",
                                            "<!--> <FCDA a='c'/> </LN> -->",
                                            "<!---> </X> <LDevice> -->",
                                            "<!-- <LN inst='c'/> </IED> -->",
                                            "<![CDATA[<FCDA a='1'/> ]] > ]]>",
                                            "<![CDATA[]]>",
                                            "<?pi <LN/> ?>",
                                            "<?xml-stylesheet href='x'?>",
                                            "<?x?>"};
        return kMisc[Pick(sizeof kMisc / sizeof *kMisc)];
    }

    // A name: mostly the one the reader looks for below parent, else any from the pool.
    std::string Name(const std::string& parent) {
        static const char* const kPool[] = {"AccessPoint",   "LDevice",     "LN",     "LN0",      "DOI",
                                            "SDI",           "Val",         "FCDA",   "DAI",      "Private",
                                            "DataSet",       "Services",    "X",      "FCDAx",    "xFCDA",
                                            "fcda",          "LNx",         "Vals",   "scl:FCDA", "scl:LN",
                                            "a:AccessPoint", "scl:LDevice", "Server", "a.b-c_d"};
        std::string_view local = scl::scan::LocalName(parent);
        if (Pick(5) < 3) {
            if (local == "IED")
                return Pick(3) ? "AccessPoint" : "FCDA";
            if (local == "AccessPoint")
                return Pick(2) ? "Server" : "LDevice";
            if (local == "Server")
                return "LDevice";
            if (local == "LDevice")
                return Pick(3) ? "LN" : "LN0";
            if (local == "LN" || local == "LN0")
                return Pick(3) ? "DOI" : "DataSet";
            if (local == "DataSet")
                return "FCDA";
            if (local == "DOI" || local == "SDI")
                return Pick(2) ? "Val" : "SDI";
        }
        return kPool[Pick(sizeof kPool / sizeof *kPool)];
    }

    std::string Item(const std::string& parent, int depth) {
        const int k = Pick(10);
        if (k < 5 && budget_ > 0 && depth < 14)
            return Element(parent, depth);
        if (k < 8)
            return Text();
        return Misc();
    }

    std::string Element(const std::string& parent, int depth) {
        const std::string name = Name(parent);
        std::string s = "<" + name + Attrs() + Blank();
        budget_ -= static_cast<int>(s.size()) + 8;
        if (Pick(4) == 0 || budget_ <= 0)
            return s + "/>";
        s += ">";
        const int items = Pick(5);
        for (int i = 0; i < items; ++i)
            s += Item(name, depth + 1);
        return s + "</" + name + (Pick(6) ? "" : " ") + ">";
    }

    std::mt19937 rng_;
    bool gbk_;
    int budget_ = 0;
};

// A file holding the IEDs between other children of the root, loaded with its IEDs streamed. The
// file is written plainly (thousands of them are written), in a folder that outlives the station.
struct Station {
    Station(const std::filesystem::path& file, const std::vector<std::string>& ieds, bool gbk) {
        std::string text = gbk ? "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" : "<?xml version=\"1.0\"?>\n";
        text += "<SCL xmlns:scl=\"u\" xmlns:a=\"ua\">\n<Header id=\"h\"/>\n";
        for (const std::string& ied : ieds)
            text += ied + "\n";
        text += "<DataTypeTemplates/>\n</SCL>\n";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        service.SetXmlFileName(file.string());
        service.SetStreamedElement("IED");
        service.SetThreads(1);
        loaded = service.LoadFromXmlFile() == 1;
    }
    CSCLService service;
    bool loaded = false;
};

struct Tally {
    int accepted = 0, refused = 0, filtered = 0;
};

// Parses every streamed IED of the station with the rule and without, and compares.
void CompareStation(const Station& s, Tally& tally, const std::string& what) {
    for (int i = 0; i < s.service.GetStreamedCount(); ++i) {
        const Parsed whole = Parse(s.service, i, nullptr);
        const Parsed kept = Parse(s.service, i, &TestRule);
        ASSERT_EQ(kept.ok, whole.ok) << what << " IED " << i << "\nwhole: " << whole.error
                                     << "\nwith the rule: " << kept.error;
        if (!whole.ok) {
            ASSERT_EQ(kept.error, whole.error) << what << " IED " << i;
            ++tally.refused;
            continue;
        }
        ASSERT_EQ(kept.view, whole.view) << what << " IED " << i;
        ++tally.accepted;
        if (kept.bytes < whole.bytes)
            ++tally.filtered;
    }
}

void RunDifferential(std::uint32_t seed, bool gbk, int files, Tally& tally) {
    IedGenerator gen(seed, gbk);
    const TempDir dir;
    const std::filesystem::path file = dir / "s.scd";
    for (int f = 0; f < files; ++f) {
        std::vector<std::string> ieds;
        const int count = 4 + gen.Pick(5);
        for (int k = 0; k < count; ++k) {
            std::string ied = gen.Ied(k);
            if (gen.Pick(3) == 0)
                ied = gen.Mutate(ied);
            ieds.push_back(ied);
        }
        const std::string what = "seed " + std::to_string(seed) + " file " + std::to_string(f);
        Station station(file, ieds, gbk);
        if (station.loaded) {
            CompareStation(station, tally, what);
            continue;
        }
        // A change that broke the file's structure: each IED in a file of its own, so that the
        // others are compared still.
        for (std::size_t k = 0; k < ieds.size(); ++k) {
            Station alone(file, {ieds[k]}, gbk);
            if (alone.loaded)
                CompareStation(alone, tally, what + " alone " + std::to_string(k));
        }
    }
}

} // namespace

// Thousands of generated IEDs, a third of them with bytes changed: parsed with the rule and
// without, each is accepted or refused alike, with the same error text, and the reader's view
// is the same. The tallies show that both roads were taken and that the filter left out bytes.
TEST(ElementFilter, GeneratedIedsParseAsWholeWithTheRule) {
    Tally tally;
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        RunDifferential(seed, false, 100, tally);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(tally.accepted, 1200);
    EXPECT_GT(tally.refused, 150);
    EXPECT_GT(tally.filtered, tally.accepted / 2);
}

// A file declared GBK is parsed without expanding references, its texts converted when read.
TEST(ElementFilter, GeneratedGbkIedsParseAsWholeWithTheRule) {
    Tally tally;
    for (const std::uint32_t seed : {11u, 12u}) {
        RunDifferential(seed, true, 70, tally);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(tally.accepted, 350);
    EXPECT_GT(tally.refused, 50);
    EXPECT_GT(tally.filtered, tally.accepted / 2);
}

namespace {

// Padding of several levels, each bigger than a checked run: a level holds runs of empty
// elements around the next level. bad, when given, is put in the middle of the deepest level.
std::string Padding(int levels, const std::string& bad) {
    std::string run;
    for (std::size_t k = 0; run.size() <= kCheckedRunBytes + (16 << 10); ++k) {
        run += "<q a=\"" + std::to_string(k) + "\"/><r><s b='>'/></r>t &amp;\n";
        // Now and then a comment and a section (a search past them costs the whole rest of the
        // element in a sanitizer build).
        if (k % 64 == 0)
            run += "<r><!-- </r> --></r><![CDATA[<q>]]>\n";
    }
    std::string inner = run + bad + run;
    for (int level = levels; level > 0; --level) {
        const std::string name = "P" + std::to_string(level);
        inner =
            "<" + name + " n=\"" + std::to_string(level) + "\">\n" + run + inner + run + "</" + name + ">\n";
    }
    return inner;
}

std::string PaddedIed(const std::string& padding) {
    return "<IED name=\"Big\"><AccessPoint name=\"AP\"><LDevice inst=\"L\"><LN inst=\"1\"><Private>" +
           padding +
           "</Private><DOI name=\"Pos\"><Val>on</Val></DOI></LN></LDevice><FCDA "
           "a=\"1\"/></AccessPoint></IED>";
}

} // namespace

// An unread element holding 1.5 MB of nested padding: with the rule the padding is not in the
// tree and the view is that of the whole; a malformed tag or a wrong end tag deep inside it
// refuses the IED with the whole parse's error, line and column.
TEST(ElementFilter, BigPaddingIsLeftOutAndStillChecked) {
    const TempDir dir;
    const std::string padding = Padding(6, "");
    ASSERT_GT(padding.size(), std::size_t{1} << 20);
    {
        Station s(dir / "s.scd", {PaddedIed(padding)}, false);
        ASSERT_TRUE(s.loaded) << s.service.GetErrorText();
        ASSERT_EQ(s.service.GetStreamedCount(), 1);
        const Parsed whole = Parse(s.service, 0, nullptr);
        const Parsed kept = Parse(s.service, 0, &TestRule);
        ASSERT_TRUE(whole.ok) << whole.error;
        ASSERT_TRUE(kept.ok) << kept.error;
        EXPECT_EQ(kept.view, whole.view);
        EXPECT_GT(whole.elements, 30000u);
        // The IED, access point, device, node, DOI, Val and FCDA.
        EXPECT_EQ(kept.elements, 7u);
        EXPECT_LT(kept.bytes, 1000u);
    }
    for (const char* bad : {"<x a=1/>", "<y></z>", "<y><z></y></z>", "</r><r>"}) {
        const std::string ied = PaddedIed(Padding(6, bad));
        Station s(dir / "s.scd", {ied}, false);
        ASSERT_TRUE(s.loaded) << bad << ": " << s.service.GetErrorText();
        ASSERT_EQ(s.service.GetStreamedCount(), 1);
        const Parsed whole = Parse(s.service, 0, nullptr);
        const Parsed kept = Parse(s.service, 0, &TestRule);
        ASSERT_FALSE(whole.ok) << bad;
        EXPECT_FALSE(kept.ok) << bad;
        EXPECT_EQ(kept.error, whole.error) << bad;
        // The file's fourth line holds the IED; the error is on the line of the bad tag.
        const std::size_t at = ied.find(bad);
        const int line =
            4 + static_cast<int>(std::count(ied.begin(), ied.begin() + static_cast<long>(at), '\n'));
        EXPECT_NE(whole.error.find("第" + std::to_string(line) + "行"), std::string::npos) << whole.error;
    }
    // Bytes changed anywhere in the padding: accepted or refused alike, with the same view or error.
    IedGenerator gen(31, false);
    int refused = 0;
    for (int k = 0; k < 20; ++k) {
        Station s(dir / "s.scd", {gen.Mutate(PaddedIed(padding))}, false);
        if (!s.loaded)
            continue;
        ASSERT_EQ(s.service.GetStreamedCount(), 1);
        const Parsed whole = Parse(s.service, 0, nullptr);
        const Parsed kept = Parse(s.service, 0, &TestRule);
        ASSERT_EQ(kept.ok, whole.ok) << k << "\nwhole: " << whole.error << "\nwith the rule: " << kept.error;
        EXPECT_EQ(kept.error, whole.error) << k;
        EXPECT_EQ(kept.view, whole.view) << k;
        refused += whole.ok ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
}

namespace {

// LeaveOutUnread on a copy of bytes with a check that records what it is given and accepts it.
struct Filtered {
    explicit Filtered(const std::string& bytes) : buffer(bytes) {
        left = LeaveOutUnread(buffer.data(), buffer.size(), scl::CNameRule(&TestRule),
                              [&](std::string_view run) {
                                  runs.emplace_back(run);
                                  return true;
                              });
    }
    std::string buffer;
    std::size_t left = 0;
    std::vector<std::string> runs;
};

// Start tags each followed at once by its end tag: the tags of big elements, checked together.
// pairs gets each pair's two tags.
bool IsTagPairs(const std::string& run, std::vector<std::pair<std::string, std::string>>* pairs = nullptr) {
    if (run.empty())
        return false;
    for (std::size_t at = 0; at < run.size();) {
        if (run[at] != '<' || run.compare(at, 2, "</") == 0)
            return false;
        const std::size_t startEnd = scl::scan::TagEnd(run.data(), run.size(), at);
        if (startEnd == npos || startEnd + 2 > run.size() || run.compare(startEnd, 2, "</") != 0)
            return false;
        const std::size_t end = scl::scan::TagEnd(run.data(), run.size(), startEnd);
        if (end == npos)
            return false;
        if (pairs)
            pairs->emplace_back(run.substr(at, startEnd - at), run.substr(startEnd, end - startEnd));
        at = end;
    }
    return true;
}

// A single comment, section, instruction or empty element, or text alone.
bool IsOneItem(const std::string& run) {
    if (run.find('<') == npos)
        return true;
    if (run[0] != '<')
        return false;
    std::size_t end = npos;
    if (run.compare(0, 4, "<!--") == 0)
        end = run.find("-->", 4) + 3;
    else if (run.compare(0, 9, "<![CDATA[") == 0)
        end = run.find("]]>", 9) + 3;
    else if (run.compare(0, 2, "<?") == 0)
        end = run.find("?>", 2) + 2;
    else if (run.size() >= 2 && run[run.size() - 2] == '/')
        end = scl::scan::TagEnd(run.data(), run.size(), 0);
    return end == run.size();
}

// Whether small is what is left of big with some bytes taken out, in order.
bool IsSubsequence(std::string_view small, std::string_view big) {
    std::size_t k = 0;
    for (const char c : big)
        if (k < small.size() && small[k] == c)
            ++k;
    return k == small.size();
}

void ExpectAccounted(const std::string& original, const Filtered& f, const std::string& what) {
    ASSERT_NE(f.left, npos) << what;
    std::size_t checked = 0;
    for (const std::string& run : f.runs) {
        checked += run.size();
        std::vector<std::pair<std::string, std::string>> pairs;
        const bool tagPairs = original.find(run) == npos && IsTagPairs(run, &pairs);
        EXPECT_TRUE(run.size() <= kCheckedRunBytes || tagPairs || IsOneItem(run))
            << what << ": a run of " << run.size() << " bytes: " << run.substr(0, 80);
        // A run is bytes of the element as they stand; a big element's tags are checked together.
        if (tagPairs) {
            for (const auto& [start, end] : pairs) {
                EXPECT_NE(original.find(start), std::string::npos) << what << ": " << start;
                EXPECT_NE(original.find(end), std::string::npos) << what << ": " << end;
            }
        } else {
            EXPECT_NE(original.find(run), std::string::npos) << what << ": " << run.substr(0, 80);
        }
    }
    EXPECT_EQ(checked + f.left, original.size()) << what;
    EXPECT_TRUE(IsSubsequence(std::string_view(f.buffer.data(), f.left), original)) << what;
}

} // namespace

// Every byte left out is handed to the check, in runs no longer than a checked run unless it is
// the start and end tag of a big element, or a single longer comment, empty element or text; a NUL
// byte or a document type anywhere in the element leaves it as it was.
TEST(ElementFilter, LeftOutBytesAreCheckedInBoundedRuns) {
    IedGenerator gen(21, false);
    int filtered = 0;
    for (int k = 0; k < 300; ++k) {
        const std::string ied = gen.Ied(k);
        const Filtered f(ied);
        ExpectAccounted(ied, f, ied);
        if (f.left < ied.size())
            ++filtered;
    }
    EXPECT_GT(filtered, 100);

    const std::string big = PaddedIed(Padding(6, ""));
    const Filtered f(big);
    ExpectAccounted(big, f, "padding");
    EXPECT_GT(f.runs.size(), 5u * 3u);

    // Long text, comments and empty elements among what is left out.
    const std::string text(kCheckedRunBytes + 100, 't');
    const std::string comment = "<!--" + text + "-->";
    const std::string empty = "<e a=\"" + text + "\"/>";
    for (const std::string& between : {text, comment, empty, text + comment, comment + text, empty + text}) {
        const std::string bytes = "<IED><x/>" + between + "<y/><AccessPoint/><z>" + between + "</z></IED>";
        const Filtered g(bytes);
        ExpectAccounted(bytes, g, "long items between elements");
        ASSERT_NE(g.left, npos);
        const std::string_view kept(g.buffer.data(), g.left);
        EXPECT_EQ(kept.find("<z>"), npos);
        EXPECT_NE(kept.find("<AccessPoint/></IED>"), npos);
    }

    const std::string inPadding = PaddedIed(Padding(2, std::string("<q>") + '\0' + "</q>"));
    for (const std::string& bytes :
         {inPadding, PaddedIed(Padding(2, "<!DOCTYPE x>")), std::string("<IED><X>a\0b</X></IED>", 22),
          std::string("<IED><LDevice/><X><!DOCTYPE y []></X></IED>")}) {
        const Filtered n(bytes);
        EXPECT_EQ(n.left, npos);
        EXPECT_TRUE(n.buffer == bytes);
    }
}

// Padding nested far deeper than any real file, each level bigger than a checked run because it
// holds the next: left out at every depth (the tags of the levels checked together), with the
// whole parse's view; a wrong end tag at the bottom is refused with the whole parse's error.
TEST(ElementFilter, DeeplyNestedPaddingIsLeftOutAtAnyDepth) {
    const TempDir dir;
    std::string core;
    for (std::size_t k = 0; core.size() <= kCheckedRunBytes + 1024; ++k)
        core += "<q a=\"" + std::to_string(k) + "\"/>";
    for (const int levels : {33, 40, 2'000}) {
        for (const std::string bad : {"", "<y></z>"}) {
            std::string padding = core + bad;
            std::string opening, closing;
            for (int level = 0; level < levels; ++level) {
                opening += "<d n=\"" + std::to_string(level) + "\">";
                closing += "</d>";
            }
            const std::string ied = PaddedIed(opening + padding + closing);
            const Filtered f(ied);
            if (bad.empty()) {
                ExpectAccounted(ied, f, "levels " + std::to_string(levels));
                EXPECT_LT(f.left, 1000u) << levels;
            }
            Station s(dir / "s.scd", {ied}, false);
            ASSERT_TRUE(s.loaded) << s.service.GetErrorText();
            const Parsed whole = Parse(s.service, 0, nullptr);
            const Parsed kept = Parse(s.service, 0, &TestRule);
            ASSERT_EQ(kept.ok, whole.ok) << levels << bad;
            EXPECT_EQ(kept.error, whole.error) << levels;
            EXPECT_EQ(kept.view, whole.view) << levels;
            EXPECT_EQ(whole.ok, bad.empty()) << levels;
            if (whole.ok) {
                EXPECT_EQ(kept.elements, 7u) << levels;
            }
        }
    }
}

// The types the import never reaches are left out: a node type no "lnType" names, and the data
// object and attribute types only it reaches, directly or through a chain; a type reached through
// a chain from a named node type stays (ids compared without regard to ASCII case), and so does a
// type whose id is not written plainly, with what it names. Unknown node types keep every one.
TEST(ElementFilter, TypesNoNamedNodeTypeReachesAreLeftOut) {
    const std::string templates = "<DataTypeTemplates>"
                                  "<LNodeType id=\"Used\"><DO name=\"a\" type=\"d1\"/></LNodeType>"
                                  "<LNodeType id=\"Unused\"><DO name=\"a\" type=\"D9\"/></LNodeType>"
                                  "<DOType id=\"D1\"><SDO name=\"s\" type=\"D2\"/></DOType>"
                                  "<DOType id=\"D2\"><DA name=\"v\" type=\"A1\"/></DOType>"
                                  "<DOType id=\"D9\"><DA name=\"v\" type=\"A9\"/></DOType>"
                                  "<DAType id=\"A1\"><BDA name=\"b\" type=\"A2\"/></DAType>"
                                  "<DAType id=\"A2\"/>"
                                  "<DAType id=\"A9\"/>"
                                  "<DAType id=\"&#65;8\"><BDA name=\"b\" type=\"A7\"/></DAType>"
                                  "<DAType id=\"A7\"/>"
                                  "<EnumType id=\"E\"/>"
                                  "</DataTypeTemplates>";
    const auto leftOut = [&](const std::vector<std::uint64_t>* nodeTypes) {
        std::string bytes = templates;
        const std::size_t left = scl::LeaveOutUnreferencedTypes(
            bytes.data(), bytes.size(), [](std::string_view) { return true; }, nodeTypes);
        bytes.resize(left);
        return bytes;
    };
    std::vector<std::uint64_t> named;
    const std::string iedBytes = "<LN lnType=\"used\"/><LN\nlnType = 'other'/><LN xlnType=\"Unused\"/>";
    ASSERT_TRUE(scl::NodeTypeReferences(iedBytes.data(), iedBytes.size(), named));
    EXPECT_EQ(named.size(), 2u);

    const std::string kept = leftOut(&named);
    for (const char* id :
         {"\"Used\"", "\"D1\"", "\"D2\"", "\"A1\"", "\"A2\"", "\"&#65;8\"", "\"A7\"", "\"E\""})
        EXPECT_NE(kept.find(std::string("id=") + id), npos) << id;
    for (const char* id : {"\"Unused\"", "\"D9\"", "\"A9\""})
        EXPECT_EQ(kept.find(std::string("id=") + id), npos) << id;
    EXPECT_NE(leftOut(nullptr).find("id=\"Unused\""), npos);
    EXPECT_NE(leftOut(nullptr).find("id=\"A9\""), npos);

    std::vector<std::uint64_t> unknown;
    const std::string referenced = "<LN lnType=\"a&amp;b\"/>";
    EXPECT_FALSE(scl::NodeTypeReferences(referenced.data(), referenced.size(), unknown));
}

namespace {

// Templates written in the many ways a tag may be, with what the import reaches known from how
// they were made: each type has an id, names other types, and is written with blanks of every
// kind around "=" and between attributes, either quote, values holding ">" or the other quote,
// attributes of like names ("xtype", "Type", "ID") and a second "type" after the first, empty
// elements written "/>" or " />", comments, sections and instructions between them.
struct GeneratedTemplates {
    std::string bytes;
    struct Type {
        std::string kind, id, startTag; // the id as written
        bool plainId = true;            // written without a reference
        std::vector<std::string> names; // the types it names (the first "type" of each child)
    };
    std::vector<Type> types;
    bool followed = true; // false: a "type" attribute not written plainly makes every type reached
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// unfollowed: the tags may hold what cannot be told (an attribute without a value, a "type" not
// written plainly).
GeneratedTemplates GenerateTemplates(std::mt19937& random, bool unfollowed) {
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const auto blanks = [&](bool atLeastOne) {
        static const char* const kBlanks[] = {" ", "  ", "\n", "\t", "\r\n ", " \t"};
        std::string b = atLeastOne || below(2) ? kBlanks[below(6)] : "";
        return b;
    };
    const auto quoted = [&](const std::string& value) {
        // Either quote, but never the one the value holds.
        const char q = value.find('"') != std::string::npos    ? '\''
                       : value.find('\'') != std::string::npos ? '"'
                       : below(3) == 0                         ? '\''
                                                               : '"';
        return q + value + q;
    };
    const auto attribute = [&](const std::string& name, const std::string& value) {
        return blanks(below(8) != 0) + name + blanks(false) + "=" + blanks(false) + quoted(value);
    };
    const auto noise = [&]() -> std::string {
        switch (below(12)) {
        case 0:
            return attribute("xtype", "T" + std::to_string(below(9)));
        case 1:
            return attribute("Type", "T" + std::to_string(below(9)));
        case 2:
            return attribute("desc", below(3) == 0 ? "a>b" : below(2) ? "x'y>" : "x\"y");
        case 3:
            return attribute("typex", "T1");
        case 4:
            return attribute("ID", "T2");
        default:
            return "";
        }
    };
    const auto between = [&]() -> std::string {
        switch (below(10)) {
        case 0:
            return "<!-- <DOType id=\"T0\"><DA type=\"T1\"/></DOType> -->";
        case 1:
            return "<?pi <DA type=\"T3\"/> ?>";
        case 2:
            return "\n  ";
        default:
            return "";
        }
    };
    static const char* const kKinds[] = {"LNodeType", "DOType", "DAType", "EnumType"};
    GeneratedTemplates g;
    const unsigned count = 1 + below(12);
    g.bytes = "<DataTypeTemplates" + blanks(true) + noise() + ">";
    for (unsigned k = 0; k < count; ++k) {
        GeneratedTemplates::Type t;
        t.kind = kKinds[below(4)];
        // Ids of a few letters, so that several types share one, in either case.
        t.id = std::string(1, "TtU"[below(3)]) + std::to_string(below(8));
        std::string id = t.id;
        if (below(12) == 0) {
            id = "&#" + std::to_string(static_cast<int>(t.id[0])) + ";" + t.id.substr(1);
            t.plainId = false;
        }
        const std::string prefix = below(6) == 0 ? "scl:" : "";
        std::string tag = "<" + prefix + t.kind + blanks(true) + noise();
        tag += below(4) == 0 ? noise() + attribute("id", id) : attribute("id", id) + noise();
        if (unfollowed && below(10) == 0) {
            // An attribute without a value: nothing can be told past it, the "type" looked for in
            // every tag included.
            tag += blanks(true) + "bad" + blanks(false);
            g.followed = false;
        }
        if (unfollowed && below(12) == 0) {
            // A value in single quotes that holds what reads as attributes in double quotes, and
            // a stray quote after it: no attribute past it can be told.
            tag += blanks(true) + "desc='x\" id=\"U0\" y=\"'\"";
            g.followed = false;
        }
        const unsigned children = below(4);
        const bool empty = children == 0 && below(2);
        // A "/" not right before the ">" does not make the element empty.
        tag += empty ? blanks(false) + "/>" : blanks(false) + (below(8) == 0 ? "/ >" : ">");
        t.startTag = tag;
        g.bytes += between() + tag;
        if (empty) {
            g.types.push_back(t);
            continue;
        }
        for (unsigned c = 0; c < children; ++c) {
            std::string child = "<" + prefix + (below(2) ? "DO" : "BDA") + blanks(true) +
                                attribute("name", "n" + std::to_string(c));
            const std::string named = std::string(1, "TtU"[below(3)]) + std::to_string(below(8));
            switch (below(unfollowed ? 14 : 12)) {
            case 0: // none
                break;
            case 1: // two: the first counts
                child += attribute("type", named) + attribute("type", "U9");
                t.names.push_back(named);
                break;
            case 12: // not written plainly: nothing can be told
                child += blanks(true) + "type=" + named;
                g.followed = false;
                break;
            case 13:
                child += attribute("type", named + "&amp;");
                g.followed = false;
                break;
            default:
                child += noise() + attribute("type", named) + noise();
                t.names.push_back(named);
                break;
            }
            if (below(3) == 0) {
                // A child of its own, its "type" named by the type too.
                const std::string inner = std::string(1, "TtU"[below(3)]) + std::to_string(below(8));
                child += "><SDO" + blanks(true) + attribute("type", inner) + blanks(false) + "/>" +
                         between() + "</" + prefix +
                         (child.compare(1 + prefix.size(), 2, "DO") == 0 ? "DO" : "BDA") + ">";
                t.names.push_back(inner);
            } else {
                child += blanks(false) + "/>";
            }
            g.bytes += child + between();
        }
        g.bytes += "</" + prefix + t.kind + blanks(false) + ">";
        g.types.push_back(t);
    }
    g.bytes += "</DataTypeTemplates>";
    return g;
}

// Whether each type is reached, as the import tells it: node types when named (or when nothing
// tells which are), any other child of the templates when a reached one names its id (compared
// without regard to ASCII case), and one whose id is not written plainly always, with what they
// name; what is not a type is kept whether reached or not.
std::vector<bool> ReachedTypes(const GeneratedTemplates& g, const std::set<std::string>* namedNodes) {
    if (!g.followed)
        return std::vector<bool>(g.types.size(), true);
    std::vector<bool> followed(g.types.size(), false);
    std::set<std::string> names;
    std::vector<std::size_t> todo;
    for (std::size_t k = 0; k < g.types.size(); ++k) {
        const auto& t = g.types[k];
        if (!t.plainId || (t.kind == "LNodeType" && (!namedNodes || namedNodes->count(Lower(t.id))))) {
            followed[k] = true;
            todo.push_back(k);
        }
    }
    while (!todo.empty()) {
        const std::size_t k = todo.back();
        todo.pop_back();
        for (const std::string& name : g.types[k].names) {
            if (!names.insert(Lower(name)).second)
                continue;
            for (std::size_t j = 0; j < g.types.size(); ++j) {
                const auto& t = g.types[j];
                if (t.plainId && t.kind != "LNodeType" && Lower(t.id) == Lower(name) && !followed[j]) {
                    followed[j] = true;
                    todo.push_back(j);
                }
            }
        }
    }
    std::vector<bool> reached(g.types.size());
    for (std::size_t k = 0; k < g.types.size(); ++k)
        reached[k] = followed[k] || g.types[k].kind == "EnumType";
    return reached;
}

} // namespace

// The pass over the templates tells each type reached or not as the templates were made, whatever
// way their tags are written: the types' start tags and their ids as written, and the templates
// with the types not reached taken out.
TEST(ElementFilter, TheTypesReachedAreFoundWhateverWayTheTagsAreWritten) {
    std::mt19937 random(20261213);
    int followedRounds = 0;
    for (int round = 0; round < 4000; ++round) {
        const GeneratedTemplates g = GenerateTemplates(random, round % 4 == 0);
        followedRounds += g.followed;
        // The node types an IED names: some of the ids, in either case.
        std::string ied;
        std::set<std::string> namedNodes;
        for (const char* id : {"T1", "t2", "U3", "T4"})
            if (random() % 2) {
                ied += "<LN lnType=\"" + std::string(id) + "\"/>";
                namedNodes.insert(Lower(id));
            }
        std::vector<std::uint64_t> nodeTypes;
        ASSERT_TRUE(scl::NodeTypeReferences(ied.data(), ied.size(), nodeTypes));
        const bool told = random() % 4 != 0;
        const std::vector<bool> expected = ReachedTypes(g, told ? &namedNodes : nullptr);

        scl::CUnusedTypes unused;
        EXPECT_EQ(unused.Read(g.bytes.data(), g.bytes.size(), told ? &nodeTypes : nullptr), g.followed)
            << g.bytes;
        std::string kept = g.bytes;
        kept.resize(scl::LeaveOutUnreferencedTypes(
            kept.data(), kept.size(), [](std::string_view) { return true; }, told ? &nodeTypes : nullptr));
        for (std::size_t k = 0; k < g.types.size(); ++k) {
            const auto& t = g.types[k];
            std::string_view id;
            ASSERT_EQ(scl::StartTagAttribute(t.startTag, "id", id), 1) << t.startTag;
            EXPECT_EQ(unused.Used(t.kind, t.startTag), expected[k]) << t.startTag << "\n" << g.bytes;
            EXPECT_EQ(unused.UsedId(t.kind, &id), expected[k]) << t.startTag << "\n" << g.bytes;
            EXPECT_EQ(kept.find(t.startTag) != npos, expected[k]) << t.startTag << "\n" << g.bytes;
        }
    }
    EXPECT_GT(followedRounds, 2500);
}

// The "lnType" values of a long text are found wherever they stand, among names that are almost
// it: each as the same value alone gives it.
TEST(ElementFilter, NodeTypeNamesAreFoundAtEveryPlaceOfALongText) {
    const auto keysOf = [](const std::string& text) {
        std::vector<std::uint64_t> keys;
        EXPECT_TRUE(scl::NodeTypeReferences(text.data(), text.size(), keys));
        return keys;
    };
    static const char* const kDecoys[] = {"lnTyp=\"D1\" ",  "lnClass=\"D2\" ", "xlnType=\"D3\" ",
                                          "lnTypE=\"D4\" ", "lntype=\"D5\" ",  "l T  e lnT ",
                                          "lnTypes=\"D6\" "};
    std::mt19937 random(7);
    for (std::size_t offset = 0; offset < 48; ++offset) {
        std::string text(offset, 'l');
        std::vector<std::uint64_t> expected;
        for (int k = 0; k < 24; ++k) {
            text += kDecoys[random() % 7];
            if (random() % 3 == 0) {
                const std::string attribute = " lnType=\"V" + std::to_string(random() % 10) + "\"";
                text += attribute;
                const std::vector<std::uint64_t> alone = keysOf(attribute);
                EXPECT_EQ(alone.size(), 1u);
                expected.insert(expected.end(), alone.begin(), alone.end());
            }
        }
        // One at the very end, where fewer bytes are left than a block.
        const std::string last = " lnType=\"Z" + std::to_string(offset) + "\"";
        text += last;
        const std::vector<std::uint64_t> alone = keysOf(last);
        expected.insert(expected.end(), alone.begin(), alone.end());
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(keysOf(text), expected) << text;
    }
}
