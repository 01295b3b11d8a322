// The number of fields of a plain record, for the checks that keep the
// network checksum in step with the records it hashes.
#pragma once

namespace fieldcount {

// Stands for any one field's value in a brace list that is never evaluated.
struct AnyField {
  template <typename T>
  operator T() const;
};

// How many initializers the record takes: one a field (an array field, one
// an element). A field added to the record changes it.
template <typename T, typename... Given>
consteval int of(Given... given) {
  if constexpr (requires { T{given..., AnyField{}}; })
    return of<T>(given..., AnyField{});
  else
    return int(sizeof...(Given));
}

}  // namespace fieldcount
