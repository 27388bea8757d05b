// The exception classes of the MSVC C++ runtime, declared here because no
// free package ships these declarations. The layout (a message pointer and an
// ownership flag after the vtable pointer) and the copy and destroy helpers
// exported by vcruntime140.dll are the runtime's ABI, so an exception object
// built here is the one a program built with Microsoft's compiler expects.
#pragma once

#include <corecrt.h>

// The runtime's headers say this; libc++ reads it to leave bad_cast and
// bad_typeid to <vcruntime_typeinfo.h>.
#ifndef _HAS_EXCEPTIONS
#define _HAS_EXCEPTIONS 1
#endif

extern "C" {
struct __std_exception_data {
    const char* _What;
    bool _DoFree;
};
_ACRTIMP void __cdecl __std_exception_copy(const __std_exception_data* from, __std_exception_data* to);
_ACRTIMP void __cdecl __std_exception_destroy(__std_exception_data* data);
}

namespace std {

class exception {
public:
    exception() noexcept : _Data() {}
    explicit exception(const char* const message) noexcept : _Data()
    {
        const __std_exception_data init = {message, true};
        __std_exception_copy(&init, &_Data);
    }
    /// Keeps the message pointer as it is, without a copy (a string literal).
    exception(const char* const message, int) noexcept : _Data() { _Data._What = message; }
    exception(const exception& other) noexcept : _Data() { __std_exception_copy(&other._Data, &_Data); }
    exception& operator=(const exception& other) noexcept
    {
        if (this != &other) {
            __std_exception_destroy(&_Data);
            __std_exception_copy(&other._Data, &_Data);
        }
        return *this;
    }
    virtual ~exception() noexcept { __std_exception_destroy(&_Data); }
    virtual const char* what() const noexcept { return _Data._What ? _Data._What : "Unknown exception"; }

private:
    __std_exception_data _Data;
};

class bad_exception : public exception {
public:
    bad_exception() noexcept : exception("bad exception", 1) {}
};

class bad_alloc : public exception {
public:
    bad_alloc() noexcept : exception("bad allocation", 1) {}

private:
    friend class bad_array_new_length;
    explicit bad_alloc(const char* const message) noexcept : exception(message, 1) {}
};

class bad_array_new_length : public bad_alloc {
public:
    bad_array_new_length() noexcept : bad_alloc("bad array new length") {}
};

} // namespace std
