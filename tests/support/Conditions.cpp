#include "Conditions.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// glibc keeps the search path LOCPATH names in a block newlocale never frees:
// LeakSanitizer is told not to count it.
locale_t openLocale(const std::string& name) {
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();
#endif
    locale_t l = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    return l;
}

bool hasDecimalComma(locale_t l) { return l != nullptr && std::strcmp(nl_langinfo_l(RADIXCHAR, l), ",") == 0; }

}  // namespace

bool mountSmallDisk(const std::string& folder, long bytes, std::string& why) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // Not root: a user namespace of our own makes us root inside it.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = std::string("no mount namespace: ") + std::strerror(errno);
            return false;
        }
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            why = "can't map the user into its namespace";
            return false;
        }
    }
    // Mounts made here must not reach the rest of the machine.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("can't make the mounts private: ") + std::strerror(errno);
        return false;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("hidden-ten-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::string("can't mount a tmpfs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

locale_t decimalCommaLocale(std::string& name, std::string& why) {
    name = "de_DE.UTF-8";
    if (locale_t l = openLocale(name); hasDecimalComma(l)) return l;
    // Not installed: made from the system's locale sources, once per process, in a
    // folder that lives as long as the process needs it.
    static const std::string folder = [] {
        const std::string dir =
            std::filesystem::temp_directory_path() / ("hidden-ten-locales-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return std::string();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("hidden-ten-locales-" + std::to_string(::getpid())), ec);
        });
        return dir;
    }();
    if (folder.empty()) {
        why = "de_DE.UTF-8 is not installed and localedef could not make it (are the locale sources installed?)";
        return nullptr;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (locale_t l = openLocale(name); hasDecimalComma(l)) return l;
    why = "localedef made de_DE.UTF-8, but it has no decimal comma";
    return nullptr;
}
