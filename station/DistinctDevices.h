#pragma once

#include <string>
#include <utility>
#include <vector>

// The device a path leads to, links followed, as a text equal for every name of one device: its
// device number for a device node, its file system and inode for another file (the platform's file);
// empty when the path leads nowhere.
std::string DeviceNumber(const std::string& path);

// The device behind a name as it stands now: the device number, and what tells a device made anew
// from the one before it under the same number (the node's inode, a link's own inode and change
// time: udev makes the node again for an adapter plugged in again, a simulator its link); empty
// where nothing can be told (the platform's file).
std::string DeviceIdentity(const std::string& path);

// The paths that lead to distinct devices: of several paths to one device (/dev/ttyUSB0 and its link
// in /dev/serial/by-id/) the one that is the device itself is kept, else the first. Two updates of
// one device would only lock each other out. The order is that of each device's first path. Each
// path left out that is not a repetition of a kept one goes into same with the path kept for it.
std::vector<std::string> DistinctDevices(const std::vector<std::string>& paths,
                                         std::vector<std::pair<std::string, std::string>>* same = nullptr);
