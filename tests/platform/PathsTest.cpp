#include "platform/Paths.h"

#include "platform/FileFaults.h"
#include "tests/support/TestFiles.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace platform;

TEST(Paths, RootFolderIsCutBeforeTheLastBinComponent) {
    EXPECT_EQ(std::filesystem::path("/opt/QXM7740"), RootFolderFrom("/opt/QXM7740/Bin"));
    EXPECT_EQ(std::filesystem::path("/home/robin/qxm"), RootFolderFrom("/home/robin/qxm/bin/"));
    EXPECT_EQ(std::filesystem::path("/srv/tools"), RootFolderFrom("/srv/tools"));
    EXPECT_EQ(std::filesystem::path("/a/bin/b"), RootFolderFrom("/a/bin/b/BIN"));
    // "binary" or "robin" are not "bin".
    EXPECT_EQ(std::filesystem::path("/robin/binary"), RootFolderFrom("/robin/binary"));
}

TEST(Paths, WindowsStylePathsResolveWithoutRegardToCase) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "Ini" / "二次装置");
    testsupport::WriteBytes(dir / "Ini" / "二次装置" / "Model.TXT", "x");
    int error = -1;
    EXPECT_EQ(dir / "Ini" / "二次装置" / "Model.TXT",
              JoinPath(dir.Path(), "\\ini\\二次装置\\model.txt", error));
    EXPECT_EQ(0, error);
    EXPECT_EQ(dir / "Ini" / "new.txt",
              JoinPath(dir.Path(), "INI/new.txt", error).parent_path().parent_path() / "Ini" / "new.txt");
    EXPECT_EQ(0, error) << "a name not there is no failure";
    EXPECT_EQ("c.cfg", FileNameOf("a\\b/c.cfg"));
    EXPECT_TRUE(IsSafeFileName("工程1"));
    EXPECT_FALSE(IsSafeFileName(".."));
    EXPECT_FALSE(IsSafeFileName("a/b"));
    EXPECT_FALSE(IsSafeFileName(""));
}

// Every look-up gives its listing's failure: a library written as "ini" and looked up as "Ini" is
// found only by the listing, and a listing that fails is no absence.
TEST(Paths, ALookUpWhoseListingFailsSaysSo) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "ini" / "sub");
    for (const int planted : {EIO, EMFILE, EACCES}) {
        SCOPED_TRACE(planted);
        int error = 0;
        {
            platform::CFileFaults faults;
            faults.FailNth(platform::FileStep::List, 1, {}, planted);
            EXPECT_EQ(dir / "Ini", FindNoCase(dir.Path(), "Ini", error));
        }
        EXPECT_EQ(planted, error);
        {
            platform::CFileFaults faults;
            faults.FailNth(platform::FileStep::List, 1, {}, planted);
            JoinPath(dir.Path(), "Ini\\Sub\\x.txt", error);
        }
        EXPECT_EQ(planted, error);
    }
    int error = -1;
    EXPECT_EQ(dir / "ini", FindNoCase(dir.Path(), "Ini", error));
    EXPECT_EQ(0, error);
    EXPECT_EQ(dir / "nothing" / "Ini", FindNoCase(dir / "nothing", "Ini", error));
    EXPECT_EQ(0, error) << "a folder not there holds nothing";
}
