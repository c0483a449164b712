#include "serial/PortFactory.h"

#include "serial/CommPort.h"
#include "serial/NetworkPort.h"
#include "serial/PortName.h"

std::unique_ptr<TSerialPort> MakeSerialPort(const std::string& deviceName) {
    if (IsNetworkPortName(deviceName))
        return std::make_unique<TNetworkPort>();
    return std::make_unique<TComm>();
}
