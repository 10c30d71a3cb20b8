// The cameras of the last enumeration and the display names the host knows
// them by. A network camera's connection text ends in "@<host address>"; its
// display name carries the address after "@ETH", so that two cameras of the
// same friendly name on different adapters can be told apart.
#include "device/DeviceList.h"

#include "host/HostText.h"
#include "sdk/SdkEntryTable.h"

namespace {

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool EnumerateCameras() {
  giCameraCounts = kTbMaxDevices;
  const TbStatus status = tb::sdk::g_Sdk.CameraEnumerateDevice(g_DeviceList, &giCameraCounts);
  if (giCameraCounts > kTbMaxDevices) giCameraCounts = kTbMaxDevices;  // never more than the list holds
  return status == kTbOk && giCameraCounts > 0;
}

// The SDK terminates its texts, but a record is read only within its fields,
// as the host's are.
std::string GetDeviceFriendlyName(const TbDeviceInfo &device) {
  std::string name(tb::host::FieldText(device.acFriendlyName));
  const std::string connection(tb::host::FieldText(device.acPortType));

  const size_t at = connection.rfind('@');
  if (at == std::string::npos) return name;

  size_t address = at + 1;
  while (address < connection.size() && !IsDecimalDigit(connection[address])) ++address;
  name += "@ETH";
  name.append(connection, address, std::string::npos);
  return name;
}
