#include "keeper/StoredPassword.h"

namespace keeper {

StoredPassword ReadStoredPassword(const char*) { return {}; }

bool PasswordMatches(const StoredPassword&, const char*, std::size_t) { return false; }

}  // namespace keeper
