// The least that an idle program with a blinking caret can cost on this machine: it
// sleeps in poll, wakes twice a second and sends one small request to another process,
// which reads it, as a blink sends the caret's cell to the X server. The session
// benchmark measures it beside w16, the same way.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int main() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 1;
    if (fork() == 0) {
        close(pair[0]);
        char buffer[64];
        while (read(pair[1], buffer, sizeof buffer) > 0) {
        }
        _exit(0);
    }
    close(pair[1]);
    const char request[40] = {};
    for (;;) {
        poll(nullptr, 0, 500);
        if (write(pair[0], request, sizeof request) < 0) return 1;
    }
}
