// The translation settings as the host's command line names them: one flag per
// setting, spelled after the setting (UseTarvo: --use-tarvo).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "KelSorn/options/TranslationOptions.h"

namespace SornHost {

/// One setting of TranslationOptions, read and written through its accessors.
class Setting {
public:
    Setting(const char* flag, const char* name) : mFlag(flag), mName(name) {}
    virtual ~Setting() = default;

    /// The flag without its dashes: "use-tarvo".
    const char* Flag() const noexcept { return mFlag; }
    /// The setting's name: "UseTarvo".
    const char* Name() const noexcept { return mName; }
    /// Whether the flag stands alone (on; "no-" before it: off) instead of taking a value.
    virtual bool IsSwitch() const noexcept { return false; }
    /// Stores text into options. False, with why and options unchanged, when
    /// text is not a value of the setting or the setting's rule drops it.
    virtual bool Set(Kel::Sorn::TranslationOptions& options, const std::string& text, std::string& why) const = 0;
    /// The setting's value in options, as the command line would write it.
    virtual std::string Show(const Kel::Sorn::TranslationOptions& options) const = 0;
    /// What values the flag takes, with the range the setting's rule keeps, for the help text.
    virtual std::string Values() const = 0;

private:
    const char* mFlag;
    const char* mName;
};

/// Every setting that has accessors, in the record's order.
const std::vector<std::unique_ptr<Setting>>& Settings();

/// The setting of a flag (without dashes), or null.
const Setting* FindSetting(const std::string& flag);

/// "Name value" for each setting whose value in options differs from its default;
/// "defaults" when none does.
std::string DescribeChanges(const Kel::Sorn::TranslationOptions& options);

/// A number as the command line writes it: 1, 0.25.
std::string NumberText(float value);

/// The symbol of a scene unit: mm, cm, m, in, ft, unitless (else its number).
std::string UnitName(qor::IDesignPropertyUnits::teType unit);

} // namespace SornHost
