// A fresh folder under the system's temporary folder for one test, removed
// afterwards, and whole-file reads and writes inside it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fx::testing {

class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> nNext{0};
        // The process id separates test programs running at once, the counter separates folders
        // within one.
        path_ = std::filesystem::temp_directory_path() /
                ("fx-util-" + std::to_string(::getpid()) + "-" + std::to_string(nNext++));
        // A process that ended early may have left a folder under a reused id.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder twice.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode keeps "\r\n" as given; existing content is replaced.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace fx::testing
