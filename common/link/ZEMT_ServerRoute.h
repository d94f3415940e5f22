#pragma once
// The route to an instrument server: the TCP client of the one server connection a program keeps, and
// how long each read of an instrument exchange over it waits. The instrument link keeps this state
// itself, so that it needs no window; the communication window shows the client under its own name.

#include "TcpClient.h"

class TServerRoute {
public:
    // The client as it stands before anything connects: connect time-out 20000 ms, port 50000, read
    // time-out 20 ms, the local computer as host.
    TServerRoute();
    TServerRoute(const TServerRoute&) = delete;
    TServerRoute& operator=(const TServerRoute&) = delete;

    TcpClient ZemtIdTCPClient;
    // How long each read of an instrument exchange over the route waits (tests shorten it).
    int TransferReadTimeout = 32000;
};

// The program's one route, created on first use and kept until the program ends.
TServerRoute& ServerRoute();
