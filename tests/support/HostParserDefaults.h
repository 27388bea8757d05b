// libxml2's process-wide parser defaults as a host may have set them: entity
// substitution, external DTD loading and validation on. A bindings lookup must
// read documents the same whatever the host set.
#pragma once
#include <libxml/globals.h>
#include <libxml/parser.h>

namespace SornTest {

/// Sets the host's defaults while it lives (when set is true), then puts back what was there.
class HostParserDefaults {
public:
    explicit HostParserDefaults(bool set)
        : mSubstitute(xmlSubstituteEntitiesDefaultValue),
          mLoadExternal(xmlLoadExtDtdDefaultValue),
          mValidate(xmlDoValidityCheckingDefaultValue)
    {
        if (!set)
            return;
        xmlSubstituteEntitiesDefaultValue = 1;
        xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
        xmlDoValidityCheckingDefaultValue = 1;
    }
    ~HostParserDefaults()
    {
        xmlSubstituteEntitiesDefaultValue = mSubstitute;
        xmlLoadExtDtdDefaultValue = mLoadExternal;
        xmlDoValidityCheckingDefaultValue = mValidate;
    }
    HostParserDefaults(const HostParserDefaults&) = delete;
    HostParserDefaults& operator=(const HostParserDefaults&) = delete;

private:
    int mSubstitute;
    int mLoadExternal;
    int mValidate;
};

} // namespace SornTest
