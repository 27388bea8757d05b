// std::type_info as the MSVC C++ runtime lays it out: the compiler emits one
// object per type with this layout (vtable pointer, cached undecorated name,
// decorated name), so the members reach the names through the helpers that
// vcruntime140.dll exports. The vtable and the destructor come from the
// runtime support library built beside these headers.
#pragma once

#include <corecrt.h>

extern "C" {
struct __std_type_info_data {
    const char* _UndecoratedName;
    const char _DecoratedName[1];
};
struct __type_info_node;
_ACRTIMP int __cdecl __std_type_info_compare(const __std_type_info_data* lhs, const __std_type_info_data* rhs);
_ACRTIMP size_t __cdecl __std_type_info_hash(const __std_type_info_data* data);
_ACRTIMP const char* __cdecl __std_type_info_name(__std_type_info_data* data, __type_info_node* root);
}

class type_info {
public:
    type_info(const type_info&) = delete;
    type_info& operator=(const type_info&) = delete;
    virtual ~type_info() noexcept;

    size_t hash_code() const noexcept { return __std_type_info_hash(&_Data); }
    bool operator==(const type_info& other) const noexcept
    {
        return __std_type_info_compare(&_Data, &other._Data) == 0;
    }
    bool operator!=(const type_info& other) const noexcept { return !(*this == other); }
    bool before(const type_info& other) const noexcept
    {
        return __std_type_info_compare(&_Data, &other._Data) < 0;
    }
    /// The undecorated name, computed once and cached in the object.
    const char* name() const noexcept { return __std_type_info_name(&_Data, nullptr); }
    const char* raw_name() const noexcept { return _Data._DecoratedName; }

private:
    // The compiler builds every type_info object itself. This constructor is
    // defined once, in the runtime support library, for the vtable to be
    // emitted there; nothing calls it.
    type_info() noexcept;

    mutable __std_type_info_data _Data;
};

namespace std {

using ::type_info;

class bad_cast : public exception {
public:
    bad_cast() noexcept : exception("bad cast", 1) {}
    static bad_cast __construct_from_string_literal(const char* const message) noexcept
    {
        return bad_cast(message, 1);
    }

private:
    bad_cast(const char* const message, int) noexcept : exception(message, 1) {}
};

class bad_typeid : public exception {
public:
    bad_typeid() noexcept : exception("bad typeid", 1) {}
};

} // namespace std
