/*
 * Answers start-up questions from the environment, the kernel command line and a lock file, using
 * only the standard library and system calls. A display name is first normalised, then built into
 * the claim file's path, and that path is probed with flock. Session.cpp goes through the same
 * path and boot-mode functions, so a change to either moves both sides together.
 */
#include "services/session/StartChecks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {

std::string NormalisedDisplayName(const std::string& display) {
    // The last colon splits host from number, so a host that itself contains colons stays whole.
    // "localhost:00.1" loses its screen, then its host, then the extra zero, and ends as ":0".
    const std::string::size_type colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    std::string host = display.substr(0, colon);
    for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string number = display.substr(colon + 1);
    const std::string::size_type dot = number.find('.');
    if (dot != std::string::npos) number.resize(dot);
    if (host == "unix" || host == "localhost" || host == "127.0.0.1") host.clear();
    // A number is written without leading zeros; anything else stays as it is.
    bool digits = !number.empty() && number.size() <= 9;
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    return host + ':' + (digits ? std::to_string(std::strtoul(number.c_str(), nullptr, 10)) : number);
}

int BootModeOf(const std::string& kernelCommandLine) {
    static const char* const rescue[] = {"single",
                                         "s",
                                         "S",
                                         "1",
                                         "-s",
                                         "emergency",
                                         "rescue",
                                         "-b",
                                         "systemd.unit=rescue.target",
                                         "systemd.unit=emergency.target",
                                         "systemd.unit=runlevel1.target"};
    // Words are compared whole: "single" matches, "single=1" does not. Splitting on whitespace
    // also drops a newline at the end of the line.
    std::istringstream words(kernelCommandLine);
    for (std::string word; words >> word;)
        for (const char* r : rescue)
            if (word == r) return 1;
    return 0;
}

std::string ClaimFileIn(const std::string& runtimeFolder, unsigned uid, const std::string& display) {
    std::string name = NormalisedDisplayName(display);
    // A slash in the display name would otherwise change the folder. Runtime folder
    // "/run/user/1000/", uid 1000 and display ":0.1" give "/run/user/1000/ktvr-1000-_0.lock".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    std::string folder = runtimeFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/ktvr-" + std::to_string(uid) + "-" + name + ".lock";
}

// Must run before this process takes the claim through previousInstanceRunning(): flock treats a
// second open of the file as a rival, even within one process.
bool ClaimHeldElsewhere() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    const char* display = std::getenv("DISPLAY");
    const std::string path = ClaimFileIn(runtime, ::getuid(), display ? display : "none");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // no claim file: no copy has run here
    // Tried and let go at once: the program takes the claim itself later.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool RescueStart() {
    std::ifstream f("/proc/cmdline");
    // If the file cannot be opened the text is empty, which counts as a normal boot.
    const std::string line((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return BootModeOf(line) != 0;
}

std::string DescriptorShortfall(std::uint64_t limit) {
    // The limit itself is enough: 64 gives the empty text, 63 the message.
    if (limit >= kLockDescriptors) return {};
    return "no lock can be taken: only " + std::to_string(limit) +
           " files may be open at once (the hard limit, ulimit -Hn), and a lock needs " +
           std::to_string(kLockDescriptors);
}

}  // namespace platform
