// What lets every header of include/veltro/ compile as C (C99 on) and as C++ (C++11 on)
// with the same records: the fixed-width integers, enums of a fixed size and layout
// checks.
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#endif

// VELTRO_TYPED_ENUM(Name, type) { constants }: in C++ an enum of that underlying type;
// C has none, so there Name is the integer type itself and the constants an enum of
// their own. Either way Name has the size of type.
#ifdef __cplusplus
#define VELTRO_TYPED_ENUM(name, type) enum name : type
#else
#define VELTRO_TYPED_ENUM(name, type) \
    typedef type name;                \
    enum
#endif

// VELTRO_LAYOUT_CHECK(what, condition): a compile-time check of a record's layout that
// says what it checks. C99 has no static assertion: there a false condition declares an
// array of negative size named by what.
#if defined(__cplusplus)
#define VELTRO_LAYOUT_CHECK(what, condition) static_assert(condition, #what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VELTRO_LAYOUT_CHECK(what, condition) _Static_assert(condition, #what)
#else
#define VELTRO_LAYOUT_CHECK(what, condition) typedef char veltro_layout_check_##what[(condition) ? 1 : -1]
#endif
