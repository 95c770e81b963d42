// A line the readers cannot take leaves the project not read whole: each line of every file of the
// saved sample is replaced in turn by one no reader takes, and whenever the reopened project holds
// anything else than the intact one, the open counted it (UnreadFileCount), named it, and a save
// says what it would drop before it writes anything.
#include "DocFixture.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace fs = std::filesystem;
using namespace projectmodel;
using namespace doctest;

namespace {

class BadLineSweep : public DocFixture {};

TEST_F(BadLineSweep, EveryLineTheReaderCannotTakeCountsTheFileAsNotReadWhole) {
    const fs::path demo = root / "Project/Demo", v1 = demo / "ProjectV1.00";
    {
        CConfigDoc doc;
        doc.OnNewDocument();
        BuildSampleProject(doc, false);
        ASSERT_EQ(doc.SaveProject(false), 1);
    }
    std::string intact;
    {
        CConfigDoc doc;
        prompts.Clear();
        ASSERT_TRUE(doc.OnOpenDocument(v1 / "QXM7740.ini"));
        ASSERT_EQ(prompts.Count(), 0u) << prompts.LastText();
        ASSERT_EQ(doc.UnreadFileCount(), 0);
        intact = doc.ConfigImage();
    }
    int lines = 0, lost = 0;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(v1))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string bytes = testsupport::ReadBytes(file);
        const std::string text = testsupport::ReadGbkText(file);
        std::vector<std::string> rows;
        std::istringstream in(text);
        for (std::string row; std::getline(in, row);)
            rows.push_back(row);
        for (std::size_t n = 0; n < rows.size(); ++n) {
            ++lines;
            std::string changed;
            for (std::size_t k = 0; k < rows.size(); ++k)
                changed += (k == n ? std::string("  坏行") : rows[k]) + "\n";
            testsupport::WriteGbkText(file, changed);
            CConfigDoc doc;
            prompts.Clear();
            doc.OnOpenDocument(v1 / "QXM7740.ini");
            if (doc.ConfigImage() != intact) {
                ++lost;
                EXPECT_GT(doc.UnreadFileCount(), 0) << file.filename() << " line " << n + 1 << " \""
                                                    << rows[n] << "\": the project lost something "
                                                    << "without counting it";
                if (doc.UnreadFileCount() > 0) {
                    // The save names what it would drop and, with No (the default), writes nothing.
                    prompts.Clear();
                    prompts.AnswerWithDefaultButton();
                    shell.answerVersion = "1.01";
                    EXPECT_EQ(doc.SaveProject(false), 0);
                    EXPECT_FALSE(fs::exists(demo / "ProjectV1.01"));
                    EXPECT_NE(prompts.LastText().find("行起"), std::string::npos) << prompts.LastText();
                }
            }
            testsupport::WriteBytes(file, bytes);
        }
    }
    std::cout << "lines replaced: " << lines << ", reopened with something lost: " << lost << "\n";
    EXPECT_GT(lost, 0);
}

} // namespace

namespace {

// A text the writer cannot put into GBK (one from before the editors refused it) refuses the save
// before anything is asked, and the message names the text, not a temporary file.
TEST_F(BadLineSweep, ASaveThatMeetsATextGbkCannotHoldNamesTheTextAndAsksNothing) {
    CConfigDoc doc;
    doc.OnNewDocument();
    BuildSampleProject(doc, false);
    for (CDevice& d : doc.m_devices)
        if (!d.IsVirtual()) {
            d.m_strDescription = "한국변전소";
            break;
        }
    prompts.Clear();
    EXPECT_EQ(doc.SaveProject(false), 0);
    EXPECT_TRUE(shell.proposals.empty()) << "the version was asked for";
    ASSERT_EQ(prompts.Count(), 1u);
    EXPECT_EQ(prompts.LastText().rfind("输入内容含有无法转换的字符!\n", 0), 0u) << prompts.LastText();
    EXPECT_NE(prompts.LastText().find("한국변전소"), std::string::npos) << prompts.LastText();
    EXPECT_EQ(prompts.LastText().find(".saving"), std::string::npos) << prompts.LastText();
    EXPECT_FALSE(fs::exists(root / "Project/Demo/ProjectV1.00"));
}

} // namespace
