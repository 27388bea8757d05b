// The translator library's public interface.
#pragma once
#include "KelSorn/options/TranslationOptions.h"
#include "KelSorn/translator/Implementation.h"
#include "KelSorn/translator/SornAssetTranslator.h"
#include "KelSorn/translator/Version.h"
