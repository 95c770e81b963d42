// The project's SCD list read in a single scan against the same list read from the file's trees:
// the same IEDs and the same messages on every file, and what the scan holds bounded by what is
// open at once, however much it passes.
#include "scl/SclIedList.h"
#include "platform/Gbk.h"
#include "tests/scl/ScdDocGenerator.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using scl::SclIed;
using scl::XmlReadCounts;

struct Listed {
    bool ok = false;
    std::vector<SclIed> ieds;
    std::vector<std::string> messages; // caption, then text
};

Listed FromTrees(const std::string& file) {
    testsupport::PromptRecorder prompt;
    Listed listed;
    listed.ok = scl::ReadScdIedListFromTrees(file, listed.ieds);
    for (const testsupport::RecordedMessage& m : prompt.Messages())
        listed.messages.push_back(m.caption + "\n" + m.text);
    return listed;
}

// scanned: the scan decided (its counts were given).
Listed Scanned(const std::string& file, bool* scanned = nullptr, XmlReadCounts* out = nullptr) {
    testsupport::PromptRecorder prompt;
    Listed listed;
    XmlReadCounts counts;
    listed.ok = scl::ReadScdIedList(file, listed.ieds, &counts);
    for (const testsupport::RecordedMessage& m : prompt.Messages())
        listed.messages.push_back(m.caption + "\n" + m.text);
    if (scanned)
        *scanned = counts.peakDepth > 0;
    if (out)
        *out = counts;
    return listed;
}

void ExpectSame(const std::string& file, const std::string& bytes, int* scannedCount = nullptr) {
    bool scanned = false;
    const Listed scan = Scanned(file, &scanned);
    const Listed trees = FromTrees(file);
    EXPECT_EQ(scan.ok, trees.ok) << bytes;
    EXPECT_EQ(scan.ieds, trees.ieds) << bytes;
    EXPECT_EQ(scan.messages, trees.messages) << bytes;
    if (scannedCount && scanned)
        ++*scannedCount;
}

TEST(ScdIedList, TheScanListsWhatTheTreesList) {
    const testsupport::TempDir dir;
    const std::string file = (dir / "g.scd").string();
    scdgen::ScdDocGenerator gen(61);
    int scanned = 0, listedIeds = 0;
    for (int k = 0; k < 900; ++k) {
        const int encoding = k % 3;
        std::string doc = gen.Document(encoding != 0);
        if (encoding != 0) {
            const std::size_t declEnd = doc.find("?>");
            std::string gbk;
            ASSERT_TRUE(
                platform::Utf8ToGbk(declEnd == std::string::npos ? doc : doc.substr(declEnd + 2), gbk));
            doc = (encoding == 1 ? "<?xml version=\"1.0\" encoding=\"GB18030\"?>" : "") + gbk;
        }
        if (k % 4 == 3)
            doc = gen.Mutate(doc);
        testsupport::WriteBytes(file, doc);
        ExpectSame(file, doc, &scanned);
        listedIeds += static_cast<int>(FromTrees(file).ieds.size());
    }
    // Most files are decided by the scan, and they list IEDs.
    EXPECT_GT(scanned, 300);
    EXPECT_GT(listedIeds, 250);
}

// A file declaring nothing whose bytes are GBK, with characters whose second byte is an ASCII one
// that ends no name ("`", "~"): "IE`D" is one element name of three characters, no IED, and
// an IED whose attribute is named so is listed.
TEST(ScdIedList, GbkCharactersInNamesAreReadWhole) {
    const testsupport::TempDir dir;
    const std::string file = (dir / "n.scd").string();
    const std::string bytes = "<SCL><IED name=\"A\"/><IE\xFC\x60"
                              "D name=\"B\"/>"
                              "<IED name=\"C\" x\xD5\x7E=\"1\"><P\xFC\x60/></IED></SCL>";
    testsupport::WriteBytes(file, bytes);
    ExpectSame(file, bytes);
    const Listed trees = FromTrees(file);
    EXPECT_TRUE(trees.ok);
    EXPECT_EQ((std::vector<SclIed>{{"A", "", ""}, {"C", "", ""}}), trees.ieds);
}

TEST(ScdIedList, TheSamplesAndFilesNotThereListAsFromTheirTrees) {
    const std::filesystem::path source = QXM_SOURCE_DIR;
    std::vector<std::filesystem::path> files;
    for (const char* folder :
         {"tests/data", "resources", "tests/fuzz/seeds/ScdImport", "tests/fuzz/seeds/Cid"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder))
            if (entry.is_regular_file() && entry.file_size() < (std::uintmax_t{64} << 20)) {
                const std::string ext = entry.path().extension().string();
                const bool seeds = std::string_view(folder).find("seeds") != std::string_view::npos;
                if (ext == ".scd" || ext == ".icd" || ext == ".cid" || ext == ".xml" || seeds)
                    files.push_back(entry.path());
            }
    ASSERT_GT(files.size(), 5u);
    int scanned = 0;
    for (const std::filesystem::path& file : files)
        ExpectSame(file.string(), file.string(), &scanned);
    EXPECT_GT(scanned, 0);
    const testsupport::TempDir dir;
    ExpectSame((dir / "none.scd").string(), "a file not there");
    ExpectSame(dir.Path().string(), "a folder");
    testsupport::WriteBytes(dir / "empty.scd", "");
    ExpectSame((dir / "empty.scd").string(), "an empty file");
}

// What a reading of the list held stays within a few hundred bytes for each element open, each
// namespace declaration in scope and each attribute of one tag at once: nothing of what it passed.
bool HeldWithinBound(const XmlReadCounts& counts) {
    return counts.heldBytes <= 4096 + 256 * (counts.peakDepth + counts.peakBindings + counts.peakAttributes);
}

// Padding at depth in every section, wide as well as deep.
std::string DeepPadding(int depth, int wide) {
    std::string pad;
    for (int i = 0; i < depth; ++i)
        pad += "<P a=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < wide; ++i)
        pad += "<Q n=\"" + std::to_string(i) + "\" desc=\"保护测控\"/>text";
    for (int i = 0; i < depth; ++i)
        pad += "</P>";
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SCL xmlns=\"http://www.iec.ch/61850/2003/SCL\">";
    for (const char* section : {"Header", "Substation", "Communication", "Private"})
        s += std::string("<") + section + ">" + pad + "</" + section + ">";
    s += "<IED name=\"A\" type=\"T\">" + pad + "</IED><IED name=\"B\"/>";
    s += "<DataTypeTemplates>" + pad + "</DataTypeTemplates></SCL>";
    return s;
}

// A reader that keeps the name of every element it passes.
class KeepingReader : public scl::CXmlReader {
public:
    using CXmlReader::CXmlReader;
    Event Next() {
        const Event e = CXmlReader::Next();
        if (e == Event::Start)
            kept_.emplace_back(Name());
        return e;
    }
    XmlReadCounts Counts() const {
        XmlReadCounts counts = CXmlReader::Counts();
        for (const std::string& name : kept_)
            counts.heldBytes += sizeof name + name.capacity();
        return counts;
    }

private:
    std::vector<std::string> kept_;
};

TEST(ScdIedList, TheScanHoldsNothingOfWhatItPasses) {
    const testsupport::TempDir dir;
    const std::string file = (dir / "deep.scd").string();
    for (const auto& [depth, wide] : {std::pair{33, 2000}, std::pair{2000, 3000}, std::pair{3, 20000}}) {
        const std::string doc = DeepPadding(depth, wide);
        testsupport::WriteBytes(file, doc);
        bool scanned = false;
        XmlReadCounts counts;
        const Listed listed = Scanned(file, &scanned, &counts);
        ASSERT_TRUE(scanned);
        ASSERT_EQ(listed.ieds, (std::vector<SclIed>{{"A", "T", ""}, {"B", "", ""}}));
        EXPECT_EQ(counts.peakDepth, static_cast<std::size_t>(depth) + 3);
        EXPECT_TRUE(HeldWithinBound(counts)) << counts.heldBytes;

        // Planted: a reader that keeps what it passes is caught by the same bound.
        KeepingReader keeping(doc, false);
        std::vector<SclIed> ieds;
        ASSERT_EQ(scl::ListSclIeds(keeping, ieds, [](std::size_t) {}), scl::IedListRead::Read);
        EXPECT_EQ(ieds, listed.ieds);
        EXPECT_FALSE(HeldWithinBound(keeping.Counts())) << keeping.Counts().heldBytes;
    }
}

} // namespace
