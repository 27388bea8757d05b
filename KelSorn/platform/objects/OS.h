// Operating-system helpers of the object model.
#pragma once
#include <cstddef>

#include "KelSorn/platform/objects/Export.h"

namespace Kel {
namespace OS {

/// Converts UTF-8 (srcLength bytes of src) to wide text in dst, which holds
/// dstCapacity wide characters. dst always ends with a NUL when dstCapacity > 0;
/// text that does not fit is cut, invalid bytes become U+FFFD. *converted gets
/// the number of wide characters written, NUL excluded. Returns 0, or -1 when
/// the text was cut or dst is null.
KELOBJECTS_API int KEL_CDECL mbstowcs(std::size_t* converted, wchar_t* dst, std::size_t dstCapacity, const char* src,
                                      std::size_t srcLength) noexcept;

} // namespace OS
} // namespace Kel
