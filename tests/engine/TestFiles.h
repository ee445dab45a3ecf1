#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder per test, removed afterwards, for the tiny pictures, fonts and
// property lists a test writes itself.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(::testing::TempDir()) / ("hidden_ten_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // The PNG signature and IHDR chunk: all a size reader needs.
    void writePng(const std::string& name, std::uint32_t w, std::uint32_t h) const {
        std::string b = "\x89PNG\r\n\x1a\n";
        b += std::string("\0\0\0\x0dIHDR", 8);
        for (std::uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xFF);
        b += std::string("\x08\x06\0\0\0", 5);
        b += std::string(4, '\0');  // CRC, unchecked
        write(name, b);
    }

private:
    std::filesystem::path path_;
};
