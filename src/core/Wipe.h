#pragma once
// Overwrites memory that held a secret (a password, the settings file) in a
// way the compiler may not leave out, however dead the memory looks after.
#include <cstddef>
#include <string>

namespace core {

void Wipe(void* data, std::size_t size);

// A string's whole storage, its spare capacity included; the string is left
// empty.
void Wipe(std::string& bytes);
void Wipe(std::u16string& text);

}  // namespace core
