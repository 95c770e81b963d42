// SCD files imported into a project: parsed, every IED walked into device models. Each is imported
// twice, leaving out what the import does not read and keeping everything, and the two must agree
// (the verdict, its message, the points and the IEDs read, each IED's texts and each point's
// reference, description and control model).
#include "FuzzSupport.h"

#include "points/SCDImport.h"
#include "projectmodel/ConfigDoc.h"
#include "projectmodel/InfoModel.h"
#include "projectmodel/ProjectContext.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace points;

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::InstallQuietPrompt();
    const fs::path library = fuzzsupport::Scratch() / "library";
    const fs::path file = fuzzsupport::Scratch() / "station.scd";
    fs::create_directories(library);
    fuzzsupport::WriteFile(file, data, size);
    projectmodel::CProjectContext::Reset();
    projectmodel::CProjectContext::Instance().SetLibraryFolder(library);
    fuzzsupport::QuietPrompt& prompt = fuzzsupport::InstallQuietPrompt();
    struct Read {
        int loaded = 0;
        std::string message;
        std::size_t points = 0;
        std::vector<std::string> ieds;
        std::string texts;
        bool operator==(const Read&) const = default;
    };
    const auto read = [&](bool leaveOut) {
        projectmodel::CConfigDoc doc;
        CSCDImport import;
        import.SetUnreadLeftOut(leaveOut);
        prompt.last.clear();
        Read r;
        r.loaded = import.LoadSCDFile(doc, file.string());
        r.message = prompt.last;
        r.points = import.PointsRead();
        for (const auto& model : doc.m_infoModels) {
            r.ieds.push_back(model->m_strName);
            r.texts += model->m_strDesc + '\n' + model->m_strType + '\n' + model->m_strManufacturer + '\n' +
                       model->m_strConfigVersion + '\n';
            for (const auto& point : model->m_allPoints)
                r.texts += std::string(point->m_strReference.View()) + '\t' +
                           std::string(point->m_strDesc.View()) + '\t' +
                           std::string(point->m_strCtlModel.View()) + '\n';
        }
        return r;
    };
    if (!(read(true) == read(false))) {
        std::fprintf(stderr, "the import differs when it keeps what it does not read\n");
        std::abort();
    }
    projectmodel::CProjectContext::Reset();
    return 0;
}
