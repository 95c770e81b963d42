// A library that needs Qt Network at load time, for the check that the programs start without it.
#include <QTcpSocket>

int NetworkUserSocketState() {
    QTcpSocket socket;
    return static_cast<int>(socket.state());
}
