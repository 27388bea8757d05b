// Opening a generated asset library of 1 000 to 100 000 descriptions, against
// the floor of listing the folder and reading every file whole: the time per
// description must not grow with the library (no step quadratic in it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "standins/assets/AssetFolder.h"

namespace SornBench {

namespace {

namespace fs = std::filesystem;

// Generated libraries by size, made on first use and removed at exit.
class Libraries {
public:
    ~Libraries()
    {
        std::error_code ignored;
        for (const auto& [size, folder] : mFolders)
            fs::remove_all(folder, ignored);
    }

    /// A library of size descriptions: one material in four, naming one of 100 textures.
    const std::string& Folder(int size)
    {
        std::string& folder = mFolders[size];
        if (!folder.empty())
            return folder;
        folder = (fs::temp_directory_path() /
                  ("sorn-bench-library-" + std::to_string(size) + "-" + std::to_string(std::random_device()())))
                     .string();
        fs::create_directories(fs::path(folder) / "textures");
        for (int texture = 0; texture < 100; ++texture)
            std::ofstream(folder + "/textures/t" + std::to_string(texture) + ".asset")
                << "kind: texture\nname: T\nkeyword: pattern = bricks\nkeyword: size = 256\n";
        for (int index = 0; index < size; ++index) {
            std::ofstream out(folder + "/a" + std::to_string(index) + ".asset");
            if (index % 4 == 0)
                out << "kind: material\nname: M" << index << "\nimplementation: ImplementationKel = bindings/basic.xml\n"
                    << "texture: textures/t" << index % 100 << ".asset\n";
            else
                out << "kind: light\nname: L" << index << "\ntype: Spot\nkeyword: intensity = 2\n";
        }
        return folder;
    }

private:
    std::map<int, std::string> mFolders;
};

Libraries gLibraries;

void Open(benchmark::State& state)
{
    const std::string& folder = gLibraries.Folder(static_cast<int>(state.range(0)));
    const std::string root = norvane::platform::assets::Library::Root(); // the other benchmarks' bindings
    for (auto _ : state) {
        std::vector<std::unique_ptr<norvane::platform::assets::Asset>> assets;
        std::vector<norvane::platform::assets::Library::Problem> problems;
        std::string error;
        if (!norvane::platform::assets::Library::Open(folder, {}, assets, problems, error) || !problems.empty())
            state.SkipWithError("the generated library did not open cleanly");
        benchmark::DoNotOptimize(assets.data());
    }
    norvane::platform::assets::Library::SetRoot(root);
    state.counters["ns/asset"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Listing the folder and reading each description whole, nothing checked or parsed.
void ReadFloor(benchmark::State& state)
{
    const std::string& folder = gLibraries.Folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".asset")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            bytes += text.str().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

BENCHMARK(Open)->Name("Library/Open")->ArgName("assets")->Arg(1000)->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFloor)->Name("Library/ReadFloor")->ArgName("assets")->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace SornBench
