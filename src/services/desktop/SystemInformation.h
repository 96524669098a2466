#pragma once
// A small registry of named values under keys, as the About box reads it to
// find the system information program. Linux keeps no such registry: the real
// service answers the one entry the program asks for from the programs
// installed on this desktop.
#include <QString>

namespace platform {

using HKEY = quintptr;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

// Value types.
enum RegType : quint32 { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4 };
// Results.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_MORE_DATA = 234;
// Query value, set value, create sub-key, enumerate sub-keys, notify, create
// link and read control.
inline constexpr quint32 KEY_QUERY_AND_CHANGE = 0x2003F;

class RegistryService {
public:
    virtual ~RegistryService() = default;
    virtual long RegOpenKeyEx(HKEY root, const QString& subKey, quint32 options, quint32 access, HKEY* key) = 0;
    // Copies the value's data into `data`, which holds `*length` bytes, and
    // reports its type and its length (ERROR_MORE_DATA when it does not fit).
    virtual long RegQueryValueEx(HKEY key, const QString& valueName, quint32* type, char* data, quint32* length) = 0;
    virtual long RegCloseKey(HKEY key) = 0;
};

RegistryService& registry();
void setRegistry(RegistryService* service);  // nullptr restores the real one

// The desktop's system information program, as a full file name, or empty:
// the first of `candidates` found on the PATH.
QString FindSystemInformationProgram(const QStringList& candidates);

}  // namespace platform
