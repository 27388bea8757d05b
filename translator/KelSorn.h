// The translator library's public interface.
#pragma once
#include "options/TranslationOptions.h"
#include "translator/Implementation.h"
#include "translator/SornAssetTranslator.h"
#include "translator/Version.h"
