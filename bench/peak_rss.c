/* peak_rss PROGRAM [ARGS...]: runs the program and prints its peak resident memory in KiB,
   read from /proc at the moment it exits. Unlike a rusage figure taken by a forking parent,
   the pages of the parent before exec are not counted. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static long high_water(pid_t pid) {
    char path[64];
    char line[256];
    long kib = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    if (status == NULL) return -1;
    while (fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) kib = strtol(line + 6, NULL, 10);
    }
    fclose(status);
    return kib;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: peak_rss PROGRAM [ARGS...]\n");
        return 2;
    }
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    long kib = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return 1; /* stopped at exec */
    ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, NULL, NULL);
    while (waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        int forwarded = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kib = high_water(pid);
        } else if (WIFSTOPPED(status)) {
            forwarded = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, NULL, (void*)(long)forwarded);
    }
    if (kib < 0) return 1;
    printf("%ld\n", kib);
    return 0;
}
