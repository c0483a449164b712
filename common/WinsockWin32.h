#pragma once

// Starts Windows Sockets once for the process (left running until it ends); 0, or the error
// WSAStartup answered, the same on every later call.
int WinsockStartError();
