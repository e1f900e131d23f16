#pragma once
// Runs a shell command and keeps what it printed on its standard output (append 2>&1 to keep its
// errors too) and its wait status.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace apptest {

struct CommandResult {
    int status = -1; // as from pclose: WIFEXITED, WEXITSTATUS apply
    std::string out;
};

inline CommandResult runCommand(const std::string& cmd) {
    CommandResult r;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) r.out.append(buf.data(), n);
    r.status = pclose(pipe.release());
    return r;
}

} // namespace apptest
