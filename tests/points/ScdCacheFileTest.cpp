// The cache file writer: its head, a commit that puts the file in place, and a discard or a failed
// write that keeps the old file and leaves no temporary one.
#include "points/ScdCacheFile.h"

#include "platform/Archive.h"
#include "platform/FileFaults.h"
#include "platform/TextFile.h"
#include "projectmodel/DeviceTemplate.h"
#include "projectmodel/ProjectContext.h"
#include "projectmodel/ScdCacheBound.h"
#include "tests/support/TestFiles.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace points;
namespace fs = std::filesystem;

namespace {

class ScdCacheFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        projectmodel::CProjectContext::Reset();
        projectmodel::CProjectContext::Instance().SetLibraryFolder(tmp.Path());
    }
    void TearDown() override { projectmodel::CProjectContext::Reset(); }
    testsupport::TempDir tmp;
};

} // namespace

TEST_F(ScdCacheFileTest, CommittedFileHoldsTheHeadAndTheModelsInOrder) {
    EXPECT_EQ(ScdCacheFilePath(), tmp / "UserDefine" / "IEDListFromSCD.dat");
    projectmodel::CDeviceTemplate a, b;
    a.m_strName = "A_T";
    b.m_strName = "B_T";
    platform::CArchive bytes;
    SerializeSCDIED(bytes, a);
    SerializeSCDIED(bytes, b);

    CScdCacheWriter writer;
    writer.Open(2, 3000);
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_TRUE(fs::exists(CScdCacheWriter::TempPath()));
    EXPECT_FALSE(fs::exists(ScdCacheFilePath()));
    writer.Write(bytes.Bytes());
    ASSERT_TRUE(writer.Commit());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(fs::exists(CScdCacheWriter::TempPath()));
    // The bound follows the models: the SCD file's size, the bytes before the bound, a tag.
    projectmodel::CScdCacheBound bound;
    bound.scdBytes = 3000;
    bound.cacheBytes = 5 + bytes.Bytes().size();
    const std::string trailer = bound.Trailer();
    EXPECT_EQ(trailer.substr(0, 8), std::string("\xb8\x0b\0\0\0\0\0\0", 8));
    EXPECT_EQ(trailer.substr(16), "SCDBOUND");
    EXPECT_EQ(testsupport::ReadBytes(ScdCacheFilePath()),
              std::string("\0\2\0\0\0", 5) + bytes.Bytes() + trailer);
    projectmodel::CScdCacheBound back;
    ASSERT_TRUE(projectmodel::CScdCacheBound::FromTrailer(trailer, back));
    EXPECT_EQ(back.scdBytes, 3000u);
    EXPECT_EQ(back.cacheBytes, bound.cacheBytes);
    EXPECT_FALSE(projectmodel::CScdCacheBound::FromTrailer(trailer.substr(1), back));
    EXPECT_FALSE(projectmodel::CScdCacheBound::FromTrailer(std::string(24, 'x'), back));

    platform::CArchive in;
    ASSERT_TRUE(platform::CArchive::LoadFromFile(ScdCacheFilePath(), in));
    in.Skip(1);
    ASSERT_EQ(in.ReadU32(), 2u);
    projectmodel::CDeviceTemplate first, second;
    SerializeSCDIED(in, first);
    SerializeSCDIED(in, second);
    EXPECT_TRUE(first == a);
    EXPECT_TRUE(second == b);
}

TEST_F(ScdCacheFileTest, DiscardedOrFailedFileKeepsTheOldOne) {
    {
        CScdCacheWriter writer;
        writer.Open(0, 100);
        ASSERT_TRUE(writer.Commit());
    }
    const std::string old = testsupport::ReadBytes(ScdCacheFilePath());
    ASSERT_EQ(old.size(), 5u + projectmodel::CScdCacheBound::kTrailerBytes);
    {
        CScdCacheWriter writer;
        writer.Open(3, 100);
        writer.Write("partial");
        writer.Discard();
        EXPECT_FALSE(fs::exists(CScdCacheWriter::TempPath()));
        writer.Open(3, 100);
        writer.Write("unfinished"); // and the writer goes without a commit
    }
    EXPECT_FALSE(fs::exists(CScdCacheWriter::TempPath()));
    EXPECT_EQ(testsupport::ReadBytes(ScdCacheFilePath()), old);

    std::optional<platform::CFileFaults> faults;
    faults.emplace().FailFrom(platform::FileStep::Write, 1);
    CScdCacheWriter writer;
    writer.Open(1, 100);
    writer.Write("x");
    EXPECT_FALSE(writer.Commit());
    faults.reset();
    EXPECT_FALSE(fs::exists(CScdCacheWriter::TempPath()));
    EXPECT_EQ(testsupport::ReadBytes(ScdCacheFilePath()), old);
    EXPECT_FALSE(CScdCacheWriter().Commit()); // nothing opened
}

TEST_F(ScdCacheFileTest, FailedRenameKeepsTheOldFileAndRemovesTheNewOne) {
    {
        CScdCacheWriter writer;
        writer.Open(0, 100);
        ASSERT_TRUE(writer.Commit());
    }
    const std::string old = testsupport::ReadBytes(ScdCacheFilePath());
    platform::CFileFaults faults;
    faults.FailNth(platform::FileStep::Rename, 1);
    CScdCacheWriter writer;
    writer.Open(1, 100);
    writer.Write("x");
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(faults.Failed(platform::FileStep::Rename), 1);
    EXPECT_FALSE(fs::exists(CScdCacheWriter::TempPath()));
    EXPECT_EQ(testsupport::ReadBytes(ScdCacheFilePath()), old);
}

// Pieces of every size, smaller than a block, filling one exactly, bigger than one, come out in
// the file in their order, and the file is written in blocks rather than a write a piece.
TEST_F(ScdCacheFileTest, PiecesOfAnySizeAreWrittenInBlocks) {
    const std::size_t block = CScdCacheWriter::kBlockBytes;
    std::vector<std::string> pieces;
    for (int i = 0; i < 3000; ++i)
        pieces.push_back(
            std::string(static_cast<std::size_t>(97 + i % 300), static_cast<char>('a' + i % 26)));
    pieces.push_back(std::string(block - 5, 'B'));
    pieces.push_back(std::string(2 * block + 3, 'C'));
    pieces.push_back("tail");
    pieces.push_back(std::string(block, 'D'));
    std::string all;
    for (const std::string& p : pieces)
        all += p;

    platform::CFileFaults counted;
    CScdCacheWriter writer;
    writer.Open(1, 7);
    for (const std::string& p : pieces)
        writer.Write(p);
    ASSERT_TRUE(writer.Commit());
    projectmodel::CScdCacheBound bound;
    bound.scdBytes = 7;
    bound.cacheBytes = 5 + all.size();
    EXPECT_EQ(testsupport::ReadBytes(ScdCacheFilePath()),
              std::string("\0\1\0\0\0", 5) + all + bound.Trailer());
    // A block, or a piece bigger than one, a write.
    EXPECT_LE(static_cast<std::size_t>(counted.Calls(platform::FileStep::Write)),
              2 * (all.size() / block + 2));
}

// Models stored straight into the file, between pieces handed as bytes: the file holds each in
// order as the model stores itself, however the models fall across the blocks, and its bound
// counts every byte before it.
TEST_F(ScdCacheFileTest, ModelsStoredIntoTheFileFollowThePiecesBeforeThem) {
    auto model = [](const std::string& name, int entries) {
        projectmodel::CDeviceTemplate m;
        m.m_strName = name;
        projectmodel::CInfoGroup g;
        g.m_strName = "遥信";
        for (int n = 1; n <= entries; ++n)
            g.AddEntryFromText(std::to_string(n) + ",1," + std::to_string(n) + ",开关" + std::to_string(n) +
                               "位置,,5,合,分,FCDA=LD0/XCBR1$ST$Pos$stVal;CDC=DPC");
        m.m_groups.Add(std::move(g));
        return m;
    };
    // The large ones each fill blocks of the file, the small ones none.
    const projectmodel::CDeviceTemplate models[] = {model("A_T", 9000), model("B_T", 3), model("C_T", 14000),
                                                    model("D_T", 0)};
    const std::string between(CScdCacheWriter::kBlockBytes - 1000, 'x');

    CScdCacheWriter writer;
    writer.Open(std::size(models), 42);
    std::string want = std::string("\0", 1) + std::string("\4\0\0\0", 4);
    for (const projectmodel::CDeviceTemplate& m : models) {
        writer.WriteModel(m);
        platform::CArchive ar;
        m.Store(ar);
        want += ar.Bytes();
        writer.Write("piece");
        want += "piece";
        if (&m == &models[1]) {
            writer.Write(between);
            want += between;
        }
    }
    ASSERT_GT(want.size(), 3 * CScdCacheWriter::kBlockBytes);
    ASSERT_TRUE(writer.Commit());
    projectmodel::CScdCacheBound bound;
    bound.scdBytes = 42;
    bound.cacheBytes = want.size();
    const std::string file = testsupport::ReadBytes(ScdCacheFilePath());
    EXPECT_EQ(file.size(), want.size() + bound.Trailer().size());
    EXPECT_TRUE(file == want + bound.Trailer());
}
