// libc++ declares some of its templates `extern template` for the
// specialisations its compiled library provides: std::basic_string's
// out-of-line members and std::sort of the arithmetic types. libc++ is used
// header-only here, so this file provides them instead, for the module that
// links it.
#include <algorithm>
#include <string>

_LIBCPP_BEGIN_NAMESPACE_STD

#define SORN_INSTANTIATE(...) template __VA_ARGS__;
#ifdef _LIBCPP_ABI_STRING_OPTIMIZED_EXTERNAL_INSTANTIATION
_LIBCPP_STRING_UNSTABLE_EXTERN_TEMPLATE_LIST(SORN_INSTANTIATE, char)
_LIBCPP_STRING_UNSTABLE_EXTERN_TEMPLATE_LIST(SORN_INSTANTIATE, wchar_t)
#else
_LIBCPP_STRING_V1_EXTERN_TEMPLATE_LIST(SORN_INSTANTIATE, char)
_LIBCPP_STRING_V1_EXTERN_TEMPLATE_LIST(SORN_INSTANTIATE, wchar_t)
#endif
#undef SORN_INSTANTIATE

#define SORN_INSTANTIATE_SORT(T) \
    template void __sort<__less<T>&, T*>(T*, T*, __less<T>&); \
    template bool __insertion_sort_incomplete<__less<T>&, T*>(T*, T*, __less<T>&);
SORN_INSTANTIATE_SORT(char)
SORN_INSTANTIATE_SORT(wchar_t)
SORN_INSTANTIATE_SORT(signed char)
SORN_INSTANTIATE_SORT(unsigned char)
SORN_INSTANTIATE_SORT(short)
SORN_INSTANTIATE_SORT(unsigned short)
SORN_INSTANTIATE_SORT(int)
SORN_INSTANTIATE_SORT(unsigned)
SORN_INSTANTIATE_SORT(long)
SORN_INSTANTIATE_SORT(unsigned long)
SORN_INSTANTIATE_SORT(long long)
SORN_INSTANTIATE_SORT(unsigned long long)
SORN_INSTANTIATE_SORT(float)
SORN_INSTANTIATE_SORT(double)
SORN_INSTANTIATE_SORT(long double)
#undef SORN_INSTANTIATE_SORT
template unsigned __sort5<__less<long double>&, long double*>(long double*, long double*, long double*, long double*,
                                                            long double*, __less<long double>&);

_LIBCPP_END_NAMESPACE_STD
