#pragma once

#include "serial/SerialPort.h"

#include <memory>
#include <string>

// The port for a device name, chosen by its scheme: a network port (TNetworkPort) for
// "rfc2217://HOST:PORT", "socket://HOST:PORT" and any other SCHEME://... (whose Open then names what
// is wrong with it), a TComm for a local device path. The port is returned closed.
std::unique_ptr<TSerialPort> MakeSerialPort(const std::string& deviceName);
