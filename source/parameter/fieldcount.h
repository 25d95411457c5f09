// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <utility>

namespace Steinberg {
namespace Synth {

namespace fieldcountdetail {

// Stands in for a member of any type in an aggregate initialiser; only ever
// used unevaluated.
struct AnyField {
  template <typename T> constexpr operator T() const;
};

template <typename T, typename... Fields>
constexpr auto bracesTake(int) -> decltype(T {std::declval<Fields>()...}, true)
{
  return true;
}

template <typename T, typename...> constexpr bool bracesTake(...) { return false; }

template <typename T, size_t... I> constexpr bool bracesTakeCount(std::index_sequence<I...>)
{
  return bracesTake<T, decltype((void)I, AnyField {})...>(0);
}

template <typename T, size_t N> constexpr size_t countFrom()
{
  if constexpr (bracesTakeCount<T>(std::make_index_sequence<N + 1> {}))
    return countFrom<T, N + 1>();
  else
    return N;
}

} // namespace fieldcountdetail

// The number of members of an aggregate without bases: the most values a
// brace initialiser of it takes.
template <typename T> constexpr size_t fieldCount() { return fieldcountdetail::countFrom<T, 0>(); }

} // namespace Synth
} // namespace Steinberg
