#include <typeinfo>

// Microsoft's compiler emits a vtable where a constructor is defined, so this
// constructor, which nothing calls, emits the vtable (??_7type_info@@6B@)
// that every type descriptor points at.
type_info::type_info() noexcept : _Data{nullptr, {}} {}

type_info::~type_info() noexcept {}
