// One value of a plain type (a table of numbers, say) whose all-zero bytes are
// its empty state, held in zeroed pages straight from the system: making it
// touches no memory, and clearing it writes only the pages written since it
// was made, so a large table that waits for its first use costs nothing.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "U_Platform.h"

template <typename T>
class TZeroedBlock {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  TZeroedBlock() : FValue(static_cast<T*>(AllocZeroedPages(sizeof(T)))) {}
  ~TZeroedBlock() { FreeZeroedPages(FValue, sizeof(T)); }
  TZeroedBlock(const TZeroedBlock&) = delete;
  TZeroedBlock& operator=(const TZeroedBlock&) = delete;

  T& operator*() { return *FValue; }
  const T& operator*() const { return *FValue; }
  T* operator->() { return FValue; }
  const T* operator->() const { return FValue; }
  T* get() { return FValue; }
  const T* get() const { return FValue; }
  // Element i of a value that is an array.
  decltype(auto) operator[](size_t i) { return (*FValue)[i]; }
  decltype(auto) operator[](size_t i) const { return std::as_const(*FValue)[i]; }

  // Every byte zero again.
  void Clear() { ZeroTouchedPages(FValue, sizeof(T)); }

 private:
  T* FValue;
};
