#pragma once
// A throwaway assets folder for one test, made the current one through
// STAMPEDE_ASSETS (restored afterwards), with a Runtime that loads from it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/JsonSceneSource.h"

namespace datatest {

class AssetFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("stampede-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_);
        if (const char* old = std::getenv("STAMPEDE_ASSETS")) saved_ = old, hadSaved_ = true;
        ::setenv("STAMPEDE_ASSETS", root_.c_str(), 1);
        rt_ = std::make_unique<engine::Runtime>();
        engine::JsonSceneSource::Install(*rt_);
    }
    void TearDown() override {
        rt_.reset();
        if (hadSaved_)
            ::setenv("STAMPEDE_ASSETS", saved_.c_str(), 1);
        else
            ::unsetenv("STAMPEDE_ASSETS");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void Write(const std::string& relative, const std::string& text) {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A PNG header of the given size (the loader reads no further).
    void WritePng(const std::string& relative, uint32_t w, uint32_t h) {
        std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        for (uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8) png += static_cast<char>((v >> s) & 0xff);
        png += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
        Write(relative, png);
    }
    engine::Runtime& rt() { return *rt_; }
    std::string Root() const { return root_.string(); }

    // Every error logged so far, one per line.
    std::string Errors() const {
        std::string all;
        for (const std::string& e : log_.Errors()) all += e + "\n";
        return all;
    }

    engine::LogCapture log_;

private:
    std::filesystem::path root_;
    std::string saved_;
    bool hadSaved_ = false;
    std::unique_ptr<engine::Runtime> rt_;
};

}  // namespace datatest
