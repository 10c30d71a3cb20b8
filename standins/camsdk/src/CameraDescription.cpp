#include "CameraDescription.h"

namespace tbsim {

std::vector<CameraDescription> BuiltInCameras() {
  CameraDescription usb;
  usb.friendly_name = "TB-U130C";
  usb.product_name = "TB-U130C-USB3";
  usb.sensor_type = "SIM-CMOS-1.3M";
  usb.serial = "TB0001300001";
  usb.connection = "USB3";
  usb.width = 1280;
  usb.height = 1024;
  usb.mono = false;
  usb.bit_depths = {8, 12};
  usb.trigger_modes = 3;
  usb.fps = 60.0;

  CameraDescription gige;
  gige.friendly_name = "TB-G500M";
  gige.product_name = "TB-G500M-GE";
  gige.sensor_type = "SIM-CMOS-5.0M";
  gige.serial = "TB0005000001";
  gige.connection = "NET-1000M-192.168.1.10@192.168.1.100";
  gige.width = 2448;
  gige.height = 2048;
  gige.mono = true;
  gige.bit_depths = {8, 10, 12};
  gige.trigger_modes = 3;
  gige.fps = 25.0;
  gige.gain_step = 0.1f;
  gige.gain_min = 10;
  gige.gain_max = 160;
  return {usb, gige};
}

}  // namespace tbsim
