#include "samples/host/CommandLine.h"

namespace SornHost {

void CommandLine::Apply(Kel::Sorn::TranslationOptions& options) const
{
    std::string ignored;
    for (const auto& [setting, value] : settings)
        setting->Set(options, value, ignored);
}

bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error)
{
    Kel::Sorn::TranslationOptions scratch; // checks each value as the translator's record will take it
    std::vector<std::string> folders;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            line.help = true;
            continue;
        }
        if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
            folders.push_back(argument);
            continue;
        }
        std::string flag = argument.substr(2);
        std::string value;
        const std::size_t equals = flag.find('=');
        const bool hasValue = equals != std::string::npos;
        if (hasValue) {
            value = flag.substr(equals + 1);
            flag.erase(equals);
        }
        if (flag == "no-backdrop" && !hasValue) {
            line.backdrop = false;
            continue;
        }

        const Setting* setting = FindSetting(flag);
        if (!setting && flag.rfind("no-", 0) == 0 && !hasValue) {
            setting = FindSetting(flag.substr(3));
            if (setting && setting->IsSwitch())
                value = "off";
            else
                setting = nullptr;
        } else if (setting && setting->IsSwitch() && !hasValue) {
            value = "on";
        } else if (setting && !hasValue) {
            if (index + 1 >= argc) {
                error = "--" + flag + " needs a value (" + setting->Values() + ")";
                return false;
            }
            value = argv[++index];
        }
        if (!setting) {
            error = "unknown flag " + argument + " (see --help)";
            return false;
        }
        std::string why;
        if (!setting->Set(scratch, value, why)) {
            error = "--" + std::string(setting->Flag()) + ": " + why;
            return false;
        }
        line.settings.emplace_back(setting, value);
    }
    if (folders.size() > 2) {
        error = "more than two folders given: " + folders[2] + " (see --help)";
        return false;
    }
    if (!folders.empty())
        line.libraryFolder = folders[0];
    if (folders.size() > 1)
        line.moduleFolder = folders[1];
    return true;
}

std::string Usage()
{
    std::string text =
        "Usage: sorn-host [flags] [asset-library-folder [module-folder]]\n"
        "\n"
        "Translates every asset of an asset library with the translation module in\n"
        "module-folder (KelMirel-2_7.dll) and reports what the device holds after each\n"
        "translation, or why it yielded nothing. Without folders: the sample library\n"
        "and the sample module that come with the host.\n"
        "\n"
        "Translation settings (each flag is the setting's name; switches take\n"
        "--no-<flag> to turn them off, values may also follow '='):\n";
    const Kel::Sorn::TranslationOptions defaults;
    for (const auto& setting : Settings()) {
        std::string flag = "  --" + std::string(setting->Flag());
        if (!setting->IsSwitch())
            flag += " " + std::string(setting->Values());
        flag.resize(std::max<std::size_t>(flag.size() + 1, 52), ' ');
        text += flag + setting->Name() + ", default " + setting->Show(defaults) + "\n";
    }
    text +=
        "\n"
        "Other flags:\n"
        "  --no-backdrop                                   environments light the scene but show no backdrop\n"
        "  --help                                          this text\n"
        "\n"
        "Exit status: 0 when every asset was read and reported (translations may fail),\n"
        "1 when the asset library cannot be read, 2 for a wrong command line, 3 when\n"
        "the module folder is missing or the translation module would not load.\n";
    return text;
}

} // namespace SornHost
