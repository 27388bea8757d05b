# Answers for libxml2's checks under the MSVC-ABI toolchain, given before its
# configure runs (cmake -C). Its checks link a call by the bare name; the C
# runtime's headers define these as inline functions over the exports that
# ucrtbase.dll has (vsnprintf over __stdio_common_vsprintf, stat over _stat64,
# time over _time64, isascii over __isascii, putenv over _putenv), so the link
# fails while every call libxml2 makes compiles and binds. The answers are the
# ones the mingw-w64 build of the same sources finds.
foreach(function FPRINTF PRINTF SNPRINTF SPRINTF SSCANF VFPRINTF VSNPRINTF VSPRINTF STAT LOCALTIME TIME ISASCII
                 PUTENV)
  set(HAVE_${function} 1 CACHE INTERNAL "Defined inline by the C runtime's headers")
endforeach()
