// The cameras of the last enumeration and the display names the host knows
// them by. A network camera's connection text ends in "@<host address>"; its
// display name carries the address after "@ETH", so that two cameras of the
// same friendly name on different adapters can be told apart.
#include "device/DeviceList.h"

#include <cstring>

namespace {

// The SDK terminates its texts, but a record is read only within its fields.
std::string BoundedText(const char *field, size_t size) {
  return std::string(field, strnlen(field, size));
}

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string GetDeviceFriendlyName(const TbDeviceInfo &device) {
  std::string name = BoundedText(device.acFriendlyName, sizeof device.acFriendlyName);
  const std::string connection = BoundedText(device.acPortType, sizeof device.acPortType);

  const size_t at = connection.rfind('@');
  if (at == std::string::npos) return name;

  size_t address = at + 1;
  while (address < connection.size() && !IsDecimalDigit(connection[address])) ++address;
  name += "@ETH";
  name.append(connection, address, std::string::npos);
  return name;
}
