// The project's SCD list read in a single scan against the same list read from the file's trees:
// on every input the same result, the same IEDs and the same messages.
#include "FuzzSupport.h"

#include "platform/Prompt.h"
#include "scl/SclIedList.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every message box shown, caption and text.
class Recorder : public platform::IPrompt {
public:
    Recorder() : previous_(platform::CurrentPrompt()) { platform::SetPrompt(this); }
    ~Recorder() override { platform::SetPrompt(previous_); }
    platform::Answer Message(const std::string& text, const std::string& caption, platform::Icon,
                             platform::Buttons) override {
        shown.push_back(caption + "\n" + text);
        return platform::Answer::Ok;
    }
    std::vector<std::string> shown;

private:
    platform::IPrompt* previous_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = fuzzsupport::Scratch() / "list.scd";
    fuzzsupport::WriteFile(file, bytes);
    std::vector<scl::SclIed> scanned, trees;
    Recorder scanPrompt;
    const bool scanOk = scl::ReadScdIedList(file.string(), scanned);
    const std::vector<std::string> scanShown = scanPrompt.shown;
    scanPrompt.shown.clear();
    const bool treesOk = scl::ReadScdIedListFromTrees(file.string(), trees);
    if (scanOk != treesOk || scanned != trees || scanShown != scanPrompt.shown) {
        std::fprintf(stderr, "the scan %s %zu IEDs, the trees %s %zu IEDs\n", scanOk ? "lists" : "refuses",
                     scanned.size(), treesOk ? "list" : "refuse", trees.size());
        for (const std::string& m : scanShown)
            std::fprintf(stderr, "scan: %s\n", m.c_str());
        for (const std::string& m : scanPrompt.shown)
            std::fprintf(stderr, "trees: %s\n", m.c_str());
        std::abort();
    }
    return 0;
}
