// A temporary folder that tests write their files into; removed with its contents.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace SornTest {

class TempFolder {
public:
    TempFolder()
    {
        namespace fs = std::filesystem;
        std::random_device random;
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        for (int attempt = 0; attempt < 100 && mPath.empty(); ++attempt) {
            const fs::path candidate = base / ("sorn-test-" + std::to_string(random()));
            if (fs::create_directory(candidate, error))
                mPath = candidate.generic_string();
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// The folder's absolute path, with forward slashes.
    const std::string& Path() const { return mPath; }
    std::string Path(const std::string& name) const { return mPath + "/" + name; }
    /// Writes bytes to the named file, replacing it.
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::string mPath;
};

} // namespace SornTest
