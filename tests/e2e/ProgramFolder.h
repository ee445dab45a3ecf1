#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/FileText.h"

// A test that runs the real program in a folder of its own in the build tree, named
// after the test and emptied before it starts.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(E2E_WORK_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

    // Starts the program in the test's folder with `args`, its output in out.txt and
    // err.txt, and returns at once with its process id; the caller waits for it.
    pid_t start(const std::string& args) const {
        const std::string cmd = "cd '" + dir_.string() + "' && exec '" + std::string(HIDDEN_TEN_EXE) + "' " + args +
                                " > out.txt 2> err.txt < /dev/null";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    std::filesystem::path dir_;
};
