#pragma once
// A fixture for tests that import SCD texts written to a scratch file, with the library folder in
// the fixture's own temporary folder and every box recorded.
#include "points/SCDImport.h"
#include "projectmodel/ConfigDoc.h"
#include "projectmodel/ProjectContext.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace scdtest {

class ScdFileFixture : public ::testing::Test {
protected:
    // fileName: the scratch file's name, which the import's messages may name.
    explicit ScdFileFixture(std::string fileName) : fileName_(std::move(fileName)) {}
    void SetUp() override {
        projectmodel::CProjectContext::Reset();
        projectmodel::CProjectContext::Instance().SetLibraryFolder(tmp.Path());
    }
    void TearDown() override { projectmodel::CProjectContext::Reset(); }

    // Writes the text as an SCD file and loads it.
    int Load(projectmodel::CConfigDoc& doc, points::CSCDImport& import, const std::string& text) {
        const std::filesystem::path scd = tmp / fileName_;
        testsupport::WriteBytes(scd, text);
        prompts.Clear();
        return import.LoadSCDFile(doc, scd.string());
    }

    testsupport::TempDir tmp;
    testsupport::PromptRecorder prompts;

private:
    std::string fileName_;
};

} // namespace scdtest
