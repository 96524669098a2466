/*
 * Zeroes memory through sodium_memzero; the string forms first stretch the size to the capacity,
 * so leftovers past the end go too.
 */
#include "core/Wipe.h"

#include <sodium.h>

namespace core {

void Wipe(void* data, std::size_t size) {
    if (data && size) sodium_memzero(data, size);
}

void Wipe(std::string& bytes) {
    bytes.resize(bytes.capacity());
    Wipe(bytes.data(), bytes.size());
    bytes.clear();
}

void Wipe(std::u16string& text) {
    text.resize(text.capacity());
    Wipe(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

}  // namespace core
