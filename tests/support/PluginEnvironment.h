// Test set-up around the real plug-in handler: which test module folder it
// looks in (testplugins/<variant> of the build), and a recording wrapper that
// counts what was asked of it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "KelSorn/platform/devices/PluginHandler.h"
#include "KelSorn/platform/objects/UString.h"
#include "standins/devices/PluginFolders.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Probe.h"

namespace SornTest {

/// The folder of a test module variant: complete, nolight, initfails, noinit, nohook.
inline std::string PluginFolder(const std::string& variant) { return InBuildFolder("testplugins", variant); }

/// The path of a variant's module file.
inline std::string PluginPath(const std::string& variant) { return PluginFolder(variant) + "/KelMirel-2_7.dll"; }

/// Forwards to the built-in handler and records every request.
class RecordingPluginHandler final : public Kel::Devices::IPluginHandler {
public:
    RecordingPluginHandler() : mPrevious(Kel::Devices::Sys::SetPluginHandler(this)) {}
    ~RecordingPluginHandler() override { Kel::Devices::Sys::SetPluginHandler(mPrevious); }

    Kel::Devices::PluginHandle LoadPlugin(const Kel::Objects::UString* fileName) override
    {
        loads.push_back(fileName);
        const Kel::Devices::PluginHandle plugin = Kel::Devices::Sys::BuiltInPluginHandler()->LoadPlugin(fileName);
        if (onLoad)
            onLoad();
        return plugin;
    }

    void* GetEntryPoint(Kel::Devices::PluginHandle plugin, const char* name) override
    {
        entryPoints.push_back(name);
        return Kel::Devices::Sys::BuiltInPluginHandler()->GetEntryPoint(plugin, name);
    }

    int Requests() const { return static_cast<int>(loads.size() + entryPoints.size()); }

    std::vector<const Kel::Objects::UString*> loads;
    std::vector<std::string> entryPoints;
    std::function<void()> onLoad; // runs inside LoadPlugin, once the plug-in is loaded

private:
    Kel::Devices::IPluginHandler* mPrevious;
};

/// Points the handler at one module variant and clears the probe.
inline void UseModule(const std::string& variant)
{
    Kel::Devices::Sys::SetPluginFolders({PluginFolder(variant)});
    Probe::Get().Reset();
}

} // namespace SornTest
