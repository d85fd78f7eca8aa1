#pragma once

// The loopback port the simulator listens on, held by it alone. The HTTP
// library's default sets SO_REUSEPORT, with which a second simulator on a
// port already taken starts without a word and the kernel splits the
// connections between the two.
class ListenPort {
public:
    // Socket options for the listening socket: SO_REUSEADDR only, so that a
    // restart binds at once over the last run's closing connections, while
    // a port another program listens on is refused.
    static void options(int socket);
    // Whether another socket holds 127.0.0.1:port (tried after a failed bind
    // to tell this case from others).
    static bool taken(int port);
};
