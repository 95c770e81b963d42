#pragma once
// Section "TCP Config" of the debugger's settings files, read and written here only: in
// "CFG_TOOL.INI" the unit's address (IP_ADDR); in "NetCfg.ini" of the "sav" folder the unit's and
// the destination's addresses the network port monitor last used, read when its dialog opens and
// written when it is accepted.
#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvex {

// The reads below give their defaults for a file that is there but cannot be read, and then set
// error to its errno (else 0; ENOENT, a file not there, is no failure); the caller tells it
// (TellUnreadSettings), so that the defaults do not pass for what the file holds.
// IP_ADDR of "CFG_TOOL.INI": the unit the link connects to (at most 31 bytes), or the default.
std::string ReadUnitAddress(const std::filesystem::path& settingsFile, const std::string& defaultAddress,
                            int& error);
// Tells error (when not 0) with the warning of an unreadable settings file; true when it told one.
bool TellUnreadSettings(const std::filesystem::path& settingsFile, int error);
// False when the file could not be written (it is then as it was).
bool WriteUnitAddress(const std::filesystem::path& settingsFile, const std::string& address);

class CNetCfg {
public:
    static constexpr const char* kDefaultUnitIp = "192.168.1.100";
    static constexpr const char* kDefaultDestIp = "192.168.1.200";

    explicit CNetCfg(std::filesystem::path file) : file_(std::move(file)) {}

    // The addresses as the file holds them ([TCP Config] MAST_IP and DEST_IP), or the defaults.
    std::string UnitIpText(int& error) const;
    std::string DestIpText(int& error) const;
    const std::filesystem::path& File() const { return file_; }
    // Writes both addresses in dotted form; false when the file could not be written.
    bool Save(std::uint32_t unitIp, std::uint32_t destIp) const;

private:
    std::filesystem::path file_;
};

// "a.b.c.d" into the bytes from most to least significant, each part read as the C runtime reads
// a number and cut to a byte; missing parts are 0.
std::uint32_t ParseDottedAddress(const std::string& text);

} // namespace quorvex
