// sorn-host: translates every asset of an asset library with a translation
// module and reports what came of each.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "samples/host/CommandLine.h"
#include "samples/host/Layout.h"
#include "samples/host/ModuleCheck.h"
#include "samples/host/Report.h"
#include "standins/assets/AssetFolder.h"
#include "standins/devices/PluginFolders.h"
#include "standins/devices/VirtualDevice.h"
#include "translator/KelSorn.h"

namespace {

using norvane::platform::assets::Asset;

enum Exit { kOk = 0, kLibraryError = 1, kUsageError = 2, kModuleError = 3 };

int Fail(int status, const std::string& message)
{
    std::cerr << "sorn-host: " << message << '\n';
    return status;
}

// Materials first, then environments, lights, scenes, anything else; file name within a kind.
int KindOrder(const Asset& asset)
{
    static const char* const kOrder[] = {"material", "environment", "light", "scene"};
    const auto found = std::find(std::begin(kOrder), std::end(kOrder), asset.Kind());
    return static_cast<int>(found - std::begin(kOrder));
}

int Run(int argc, char** argv)
{
    SornHost::CommandLine line;
    std::string error;
    if (!SornHost::ParseCommandLine(argc, argv, line, error))
        return Fail(kUsageError, error);
    if (line.help) {
        std::cout << SornHost::Usage();
        return kOk;
    }

    const std::string libraryFolder =
        line.libraryFolder.empty() ? SornHost::DefaultLibraryFolder() : line.libraryFolder;
    const std::string moduleFolderGiven =
        line.moduleFolder.empty() ? SornHost::DefaultModuleFolder() : line.moduleFolder;
    if (libraryFolder.empty() || moduleFolderGiven.empty())
        return Fail(kUsageError, "cannot tell where sorn-host lives; give the asset library and module folders");

    // Resolved once, as the OS resolves it: the folder checked is the folder loaded from.
    std::error_code failure;
    const std::filesystem::path moduleFolderPath =
        std::filesystem::canonical(std::filesystem::u8path(moduleFolderGiven), failure);
    if (failure || !std::filesystem::is_directory(moduleFolderPath, failure))
        return Fail(kModuleError, "no module folder '" + moduleFolderGiven + "'");
    const std::string moduleFolder = moduleFolderPath.u8string();

    std::vector<std::unique_ptr<Asset>> assets;
    if (!norvane::platform::assets::Library::Open(libraryFolder, assets, error))
        return Fail(kLibraryError, error);
    if (assets.empty())
        return Fail(kLibraryError, "no asset descriptions (*.asset) in '" + libraryFolder + "'");
    std::stable_sort(assets.begin(), assets.end(),
                     [](const auto& a, const auto& b) { return KindOrder(*a) < KindOrder(*b); });

    Kel::Devices::Sys::SetPluginFolders({moduleFolder});
    Kel::Devices::VirtualDevice device;
    Kel::Sorn::SornAssetTranslator translator(device);
    line.Apply(translator.Options());

    std::cout << "Asset library  " << norvane::platform::assets::Library::Root() << " (" << assets.size()
              << " assets)\n"
              << "Module folder  " << moduleFolder << '\n'
              << "Options        " << SornHost::DescribeChanges(translator.Options()) << '\n';

    SornHost::ModuleCheck module(moduleFolder);
    SornHost::Report report(std::cout, device, translator, module, line.backdrop);
    for (const auto& asset : assets)
        report.Translate(*asset);
    report.PrintSummary();
    std::cout.flush();

    if (report.Counts().failed > 0 && !module.LoadFailure().empty())
        return Fail(kModuleError, "the translation module would not load: " + module.LoadFailure());
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& exception) {
        return Fail(kLibraryError, exception.what());
    } catch (...) {
        return Fail(kLibraryError, "unexpected failure");
    }
}
