#include "ZEMT_ServerRoute.h"

#include <QHostInfo>

TServerRoute::TServerRoute()
{
    ZemtIdTCPClient.ConnectTimeout = 20000;
    ZemtIdTCPClient.Port = 50000;
    ZemtIdTCPClient.ReadTimeout = 20;
    ZemtIdTCPClient.Host = QHostInfo::localHostName();
}

TServerRoute& ServerRoute()
{
    // Never destroyed: the connection may be in use until the very end of the program.
    static TServerRoute* route = new TServerRoute;
    return *route;
}
