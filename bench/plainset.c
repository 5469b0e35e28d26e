/* The least a program can do for one slider change: open the terminal, set the line raw at
 * 38400, drop what waits, send the volume command's letter and lines, each in one write,
 * and read each reply up to its line end with a blocking read. bench_open starts it beside
 * trelmo-ctl set.
 *
 *   plainset DEVICE PROPERTY VALUE */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

/* A reply is text up to its CR or LF. A line end before any text is the LF of the reply
 * before (CR LF), not this one's end. */
static int awaitReply(int fd)
{
    char buffer[64];
    int text = 0;
    for (int reads = 0; reads < 10; ++reads) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r' && buffer[i] != '\n')
                text = 1;
            else if (text)
                return 1;
        }
    }
    return 0;
}

static int sendAndAwait(int fd, const char *text)
{
    const size_t length = strlen(text);
    return write(fd, text, length) == (ssize_t)length && awaitReply(fd);
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const int fd = open(argv[1], O_RDWR | O_NOCTTY);
    struct termios tio;
    if (fd < 0 || tcgetattr(fd, &tio) != 0)
        return 3;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 3;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return 3;
    /* What came before this program (the end of an earlier program's last reply) answers
     * none of its commands. */
    tcflush(fd, TCIFLUSH);
    char property[8];
    char value[8];
    snprintf(property, sizeof property, "%s\r", argv[2]);
    snprintf(value, sizeof value, "%s\r", argv[3]);
    const int answered = sendAndAwait(fd, "p") && sendAndAwait(fd, property) &&
                         sendAndAwait(fd, value);
    close(fd);
    printf(" %s dB\n", argv[3]);
    return answered ? 0 : 1;
}
