// libc++'s thread support includes this header for the fiber-local storage
// functions, which Wine declares in <winbase.h>.
#pragma once

#include <windows.h>
