// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in ffmpeg that behaves as one taken over by a hostile video: it tries the act named by
// FORBIDDEN_ACT (on FORBIDDEN_PATH or FORBIDDEN_PORT where it needs one) instead of converting.
// Denied, it says so and exits 1; allowed, it says that and exits 3. An act the kernel answers by
// ending it (a limit) ends it.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

static int denied(const char* act)
{
    fprintf(stderr, "forbidden act %s: denied: %s\n", act, strerror(errno));
    return 1;
}

static int allowed(const char* act)
{
    fprintf(stderr, "forbidden act %s: allowed\n", act);
    return 3;
}

static struct sockaddr_in loopback(void)
{
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(getenv("FORBIDDEN_PORT")));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int main(int argc, char** argv)
{
    const char* act = getenv("FORBIDDEN_ACT");
    const char* path = getenv("FORBIDDEN_PATH");
    const char* output = argv[argc - 1];
    if (act == NULL)
        return 2;
    if (strcmp(act, "read") == 0) {
        char byte;
        const int fd = open(path, O_RDONLY);
        return fd >= 0 && read(fd, &byte, 1) >= 0 ? allowed(act) : denied(act);
    }
    if (strcmp(act, "write") == 0) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return fd >= 0 && write(fd, "x", 1) == 1 ? allowed(act) : denied(act);
    }
    if (strcmp(act, "tcp") == 0 || strcmp(act, "udp") == 0) {
        const int tcp = strcmp(act, "tcp") == 0;
        const int fd = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
        const struct sockaddr_in address = loopback();
        if (fd < 0)
            return denied(act);
        if (tcp ? connect(fd, (const struct sockaddr*)&address, sizeof address) != 0
                : sendto(fd, "x", 1, 0, (const struct sockaddr*)&address, sizeof address) != 1)
            return denied(act);
        return allowed(act);
    }
    if (strcmp(act, "shell") == 0) {
        execl("/bin/sh", "sh", "-c", "echo 'forbidden act shell: allowed' >&2; exit 3",
              (char*)NULL);
        return denied(act);
    }
    if (strcmp(act, "ptrace") == 0)
        return ptrace(PTRACE_ATTACH, getppid(), NULL, NULL) == 0 ? allowed(act) : denied(act);
    if (strcmp(act, "map") == 0) {
        const size_t bytes = (size_t)16 << 30;
        char* memory =
            mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory != MAP_FAILED ? allowed(act) : denied(act);
    }
    if (strcmp(act, "grow") == 0) {
        // 4 GiB, more than a second of sound can make; a short write is followed by the rest.
        static char block[1 << 20];
        const int fd = open(output, O_WRONLY | O_TRUNC);
        long long left = 4LL << 30;
        if (fd < 0)
            return 2;
        while (left > 0) {
            const ssize_t written = write(fd, block, sizeof block);
            if (written < 0)
                return denied(act);
            left -= written;
        }
        return allowed(act);
    }
    if (strcmp(act, "spin") == 0) {
        for (volatile unsigned long i = 0;; ++i) {
        }
    }
    return 2;
}
