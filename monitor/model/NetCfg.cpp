#include "monitor/model/NetCfg.h"

#include "monitor/core/DevTime.h"
#include "platform/FileFaults.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "unitlink/PortNumber.h"

#include <cerrno>

#include <system_error>

namespace marindle {

namespace {
constexpr const char* kTcp = "TCP Config";
constexpr int kValueSize = 30;

// One value of the file; error keeps the first failure of the reads that share it.
std::string Value(const char* section, const char* key, const char* def, const std::filesystem::path& file,
                  int& error) {
    int failed = 0;
    std::string value = platform::GetPrivateProfileString(section, key, def, kValueSize, file, failed);
    if (error == 0)
        error = failed;
    return value;
}

} // namespace

std::string CNetCfg::IpAddress(int& error) const {
    error = 0;
    return Value(kTcp, "IP_ADDR", "0.0.0.0", File(), error);
}

int CNetCfg::Port(int& error) const {
    error = 0;
    int port = 0;
    const std::string text = Value(kTcp, "PORT", "", File(), error);
    return unitlink::ParsePortNumber(platform::Trim(text), port) ? port : kDefaultPort;
}

bool CNetCfg::SetAddress(const std::string& address, int port) const {
    platform::MakeFolders(SavFolder());
    return platform::WritePrivateProfileStrings(kTcp, {{"IP_ADDR", address}, {"PORT", std::to_string(port)}},
                                                File());
}

FrameSettings CNetCfg::FrameFilters(int& error) const {
    error = 0;
    FrameSettings s;
    auto text = [&](const char* key, const char* def) { return Value(kTcp, key, def, File(), error); };
    s.devIpFilter = platform::AtoI(text("IF_DEV_IP", "0"));
    s.deviceIp = ParseIpAddress(text("DEV_IP", "0.0.0.0"));
    s.destIpFilter = platform::AtoI(text("IF_DEST_IP", "0"));
    s.destinationIp = ParseIpAddress(text("DEST_IP", "0.0.0.0"));
    s.devAddrFilter = platform::AtoI(text("IF_DEV_ADDR", "0"));
    s.deviceAddress = static_cast<std::uint16_t>(platform::AtoI(text("DEV_ADDR", "0")));
    return s;
}

bool CNetCfg::SetFrameFilters(const FrameSettings& s) const {
    platform::MakeFolders(SavFolder());
    const auto f = File();
    return platform::WritePrivateProfileStrings(kTcp,
                                                {{"IF_DEV_IP", s.devIpFilter ? "1" : "0"},
                                                 {"IF_DEST_IP", s.destIpFilter ? "1" : "0"},
                                                 {"IF_DEV_ADDR", s.devAddrFilter ? "1" : "0"},
                                                 {"DEV_IP", platform::DottedIPv4(s.deviceIp)},
                                                 {"DEST_IP", platform::DottedIPv4(s.destinationIp)},
                                                 {"DEV_ADDR", platform::StrFormat("%u", s.deviceAddress)}},
                                                f);
}

bool CNetCfg::TelecontrolPermitted(int& error) const {
    error = 0;
    return platform::AtoI(Value("System Config", "YK_PERMIT", "0", File(), error)) != 0;
}

bool CNetCfg::TellUnreadable(int error) const {
    if (error == 0)
        return false;
    platform::MessageBox(platform::SettingsUnreadText(File(), error), {}, platform::Icon::Warning);
    return true;
}

std::uint16_t ParseLoginKey(std::string_view commandLine) {
    if (commandLine.empty())
        return 30517;
    return static_cast<std::uint16_t>(platform::AtoLL(std::string(commandLine)));
}

bool MakeSavFolders(const std::filesystem::path& programFolder) {
    return platform::MakeFolders(programFolder / "sav" / "Stat") == 0;
}

} // namespace marindle
